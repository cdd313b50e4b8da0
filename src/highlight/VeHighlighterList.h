#pragma once
// The registry of highlighter classes: each language registers its class when
// the program starts. Nothing in the system reads it; it names the classes a
// tool could offer.

#include <QObject>
#include <functional>
#include <vector>

class TVeCustomHighlighter;

// A class reference: its name and how to make one.
struct TVeHighlighterClass
{
    const char *ClassName = nullptr;
    std::function<TVeCustomHighlighter *(QObject *owner)> Create;
};

class TVeHighlighterList
{
public:
    int Count() const { return int(m_classes.size()); }
    const TVeHighlighterClass &Items(int index) const { return m_classes.at(std::size_t(index)); }
    int IndexOf(const char *className) const;
    // Adds the class unless a class of that name is already in the list.
    void Add(const TVeHighlighterClass &highlighterClass);

private:
    std::vector<TVeHighlighterClass> m_classes;
};

// The one list, alive from the first use to the end of the program.
TVeHighlighterList &GetPlaceableHighlighters();
void RegisterPlaceableHighlighter(const TVeHighlighterClass &highlighterClass);

// Registers T (with a static StaticClassName) at program start: one object per language file.
template <class T>
struct TVeHighlighterRegistration
{
    TVeHighlighterRegistration()
    {
        RegisterPlaceableHighlighter({T::StaticClassName, [](QObject *owner) -> TVeCustomHighlighter * {
                                          return new T(owner);
                                      }});
    }
};

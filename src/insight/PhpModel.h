#pragma once
// The small model of a PHP document's structure that the scanner builds and the
// code explorer shows: classes with their members, functions with their
// parameters, class variables and include statements.

#include <QString>
#include <memory>
#include <vector>

// Base of every item.
class TPhp
{
public:
    explicit TPhp(QString name = {}) : Name(std::move(name)) {}
    virtual ~TPhp() = default;
    TPhp(const TPhp &) = delete;
    TPhp &operator=(const TPhp &) = delete;

    QString Name;
};

// An item with a place in the text: 1-based character column and line.
class TPhpCaret : public TPhp
{
public:
    using TPhp::TPhp;

    int Col = 0;
    int Line = 0;
    bool Expanded = false; // whether the item's outline node is open
};

// Ordered list of items; owns them.
class TPhpList
{
public:
    TPhpList() = default;
    virtual ~TPhpList() = default;
    TPhpList(const TPhpList &) = delete;
    TPhpList &operator=(const TPhpList &) = delete;

    int GetCount() const { return int(m_items.size()); }
    // 0-based; an index out of range throws std::out_of_range.
    TPhp *Get(int Index) const;
    // Takes ownership and returns the item.
    TPhp *Add(std::unique_ptr<TPhp> Item);
    // The first item whose Name equals Item's Name exactly, or nullptr.
    TPhp *IndexOf(const TPhp *Item) const;

private:
    std::vector<std::unique_ptr<TPhp>> m_items;
};

class TPhpParameter : public TPhp
{
public:
    TPhpParameter(QString name, QString defaultValue) : TPhp(std::move(name)), Default(std::move(defaultValue)) {}

    QString Default;
};

class TPhpParameterList : public TPhpList
{
public:
    TPhpParameter *Get(int Index) const { return static_cast<TPhpParameter *>(TPhpList::Get(Index)); }
    // "name, name = default, ..."; empty for no parameters.
    QString GetString() const;
};

class TPhpClass : public TPhpCaret
{
public:
    TPhpClass(QString name, QString extends) : TPhpCaret(std::move(name)), Extends(std::move(extends)) {}

    QString Extends;
    TPhpList Members;
};

class TPhpFunction : public TPhpCaret
{
public:
    // ParameterText is the raw text between the parentheses, in which string
    // literals are wrapped in NUL characters so that their commas and "=" are kept.
    TPhpFunction(QString name, const QString &ParameterText);

    TPhpParameterList Parameters;
};

class TPhpVar : public TPhpCaret
{
public:
    using TPhpCaret::TPhpCaret;
};

class TPhpInclude : public TPhpCaret
{
public:
    // Name becomes Text trimmed and unwrapped from one pair each of parentheses,
    // double quotes and single quotes.
    explicit TPhpInclude(const QString &Text);
};

// The result of one scan: the top-level items, and the outline's scroll offset.
class TPhpPage : public TPhpList
{
public:
    int OffsetX = 0;
    int OffsetY = 0;
};

#pragma once
// A code-library file read into plain nodes: the element name, its attributes
// and its children, in document order. The providers and the library window
// read the files through this.

#include <QString>

#include <memory>
#include <utility>
#include <vector>

struct TLibraryNode
{
    QString Name; // element name
    std::vector<std::pair<QString, QString>> Attributes;
    std::vector<std::unique_ptr<TLibraryNode>> Children;

    // The attribute's value; empty when missing.
    QString Attribute(const QString &name) const;
    // The first child element with that name, or null.
    const TLibraryNode *Child(const QString &name) const;
};

// Reads an XML file. Returns the root element, or null with error set (a
// missing file sets no error: it is simply an empty library).
std::unique_ptr<TLibraryNode> LoadCodeLibrary(const QString &fileName, QString &error);
// Reads the file through without keeping it: the error LoadCodeLibrary would
// set, or empty.
QString CheckCodeLibrary(const QString &fileName);

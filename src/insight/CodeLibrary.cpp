/*
 * Reads a code-library XML file into a tree of TLibraryNode elements, each with its element name,
 * its attributes in file order and its child elements, and offers lookups by attribute and by
 * child name. LoadCodeLibrary and CheckCodeLibrary both go through ReadCodeLibrary: the first
 * builds and returns the tree, the second only parses the file and returns the error text.
 */
#include "insight/CodeLibrary.h"

#include <QFile>
#include <QXmlStreamReader>

// A linear search in which the first attribute of that name wins; a missing attribute reads the
// same as an empty value.
QString TLibraryNode::Attribute(const QString &name) const
{
    for (const auto &[key, value] : Attributes)
        if (key == name)
            return value;
    return {};
}

// Returns the first direct child with that element name; the child stays owned by this node.
const TLibraryNode *TLibraryNode::Child(const QString &name) const
{
    for (const auto &child : Children)
        if (child->Name == name)
            return child.get();
    return nullptr;
}

namespace {

// Reads the file through; with build, into nodes under root.
bool ReadCodeLibrary(const QString &fileName, QString &error, bool build, std::unique_ptr<TLibraryNode> &root)
{
    // error is cleared first, so a missing file returns false with error left empty.
    error.clear();
    QFile file(fileName);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(fileName, file.errorString());
        return false;
    }
    QXmlStreamReader reader(&file);
    bool rootSeen = false;
    // stack holds the nodes of the open elements, innermost last. The first start element becomes
    // root, and later ones go under stack.back().
    std::vector<TLibraryNode *> stack;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            rootSeen = true;
            if (!build)
                continue;
            auto node = std::make_unique<TLibraryNode>();
            node->Name = reader.name().toString();
            const QXmlStreamAttributes attributes = reader.attributes();
            node->Attributes.reserve(size_t(attributes.size()));
            for (const QXmlStreamAttribute &a : attributes)
                node->Attributes.emplace_back(a.name().toString(), a.value().toString());
            TLibraryNode *raw = node.get();
            if (stack.empty())
                root = std::move(node);
            else
                stack.back()->Children.push_back(std::move(node));
            stack.push_back(raw);
        } else if (reader.isEndElement() && build) {
            // Guarded by build because nothing is pushed when the file is only being checked.
            stack.pop_back();
        }
    }
    // A parse error, or a file with no element at all, discards any partial tree so that callers
    // see null.
    if (reader.hasError() || !rootSeen) {
        error = QStringLiteral("%1 (line %2): %3")
                    .arg(fileName)
                    .arg(reader.lineNumber())
                    .arg(reader.hasError() ? reader.errorString() : QStringLiteral("no root element"));
        root.reset();
        return false;
    }
    return true;
}

} // namespace

std::unique_ptr<TLibraryNode> LoadCodeLibrary(const QString &fileName, QString &error)
{
    std::unique_ptr<TLibraryNode> root;
    ReadCodeLibrary(fileName, error, true, root);
    return root;
}

QString CheckCodeLibrary(const QString &fileName)
{
    QString error;
    std::unique_ptr<TLibraryNode> none;
    ReadCodeLibrary(fileName, error, false, none);
    return error;
}

/*
 * Turns a list of scanned items into outline nodes. getFormatPHPString picks each caption from the
 * item's dynamic type, and BuildOutline records the item pointer and its Expanded flag, recurses
 * into class members and sorts every level.
 */
#include "insight/PhpOutline.h"

#include <algorithm>

QString getFormatPHPString(const TPhp *item)
{
    if (const auto *f = dynamic_cast<const TPhpFunction *>(item))
        return f->Name + u'(' + f->Parameters.GetString() + u')';
    if (const auto *c = dynamic_cast<const TPhpClass *>(item))
        return c->Extends.isEmpty() ? c->Name : c->Name + QStringLiteral(" extends ") + c->Extends;
    if (dynamic_cast<const TPhpVar *>(item) || dynamic_cast<const TPhpInclude *>(item))
        return item->Name;
    return QStringLiteral("unknown type");
}

std::vector<TOutlineNode> BuildOutline(const TPhpList &items)
{
    std::vector<TOutlineNode> nodes;
    nodes.reserve(size_t(items.GetCount()));
    for (int i = 0; i < items.GetCount(); ++i) {
        // Items that are not TPhpCaret get no node.
        const auto *item = dynamic_cast<const TPhpCaret *>(items.Get(i));
        if (!item)
            continue;
        TOutlineNode node;
        node.Caption = getFormatPHPString(item);
        node.Item = item;
        node.Expanded = item->Expanded;
        // Functions keep the node's default picture, oiFunction.
        if (const auto *c = dynamic_cast<const TPhpClass *>(item)) {
            node.Image = oiClass;
            node.Children = BuildOutline(c->Members);
        } else if (dynamic_cast<const TPhpVar *>(item)) {
            node.Image = oiVariable;
        } else if (dynamic_cast<const TPhpInclude *>(item)) {
            node.Image = oiInclude;
        }
        nodes.push_back(std::move(node));
    }
    // stable_sort keeps items whose captions differ only in case in scan order: captions "b", "A",
    // "a" come out as "A", "a", "b".
    std::stable_sort(nodes.begin(), nodes.end(), [](const TOutlineNode &a, const TOutlineNode &b) {
        return a.Caption.compare(b.Caption, Qt::CaseInsensitive) < 0;
    });
    return nodes;
}

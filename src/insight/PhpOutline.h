#pragma once
// The code explorer's outline of a scanned page: one node per class,
// function, variable and include, with its caption and picture, classes
// holding their members; every level sorted by caption without regard to
// ASCII case. Built off the user-interface thread and applied to the tree there.

#include "insight/PhpModel.h"

#include <QString>

#include <vector>

enum TOutlineImage { oiClass = 0, oiFunction = 1, oiVariable = 2, oiInclude = 3 };

struct TOutlineNode
{
    QString Caption;
    int Image = oiFunction;
    const TPhpCaret *Item = nullptr; // in the page the outline was built from
    bool Expanded = false;
    std::vector<TOutlineNode> Children;
};

// The caption of an item: "f($a, $b = 5)", "A extends B", a variable's or
// include's name, "unknown type" for anything else.
QString getFormatPHPString(const TPhp *item);
// The sorted outline of a page's items.
std::vector<TOutlineNode> BuildOutline(const TPhpList &items);

#pragma once
// The 100,000-line PHP file of the outline benchmarks: classes of ten methods
// and a variable each, and top-level functions with an include, with bodies of
// ordinary statements.

#include <QStringList>

inline QStringList HundredThousandPhpLines()
{
    QStringList lines{QStringLiteral("<?php")};
    int n = 0;
    while (lines.size() < 100000) {
        lines << QStringLiteral("class Model%1 extends Base {").arg(n) << QStringLiteral("    var $items = array();");
        for (int m = 0; m < 10; ++m) {
            lines << QStringLiteral("    function method%1_%2($a, $b = 5) {").arg(n).arg(m)
                  << QStringLiteral("        $x = strlen($a) + %1; // comment").arg(m)
                  << QStringLiteral("        return \"text {$x}\" . 'single';") << QStringLiteral("    }");
        }
        lines << QStringLiteral("}") << QStringLiteral("function helper%1($value) {").arg(n)
              << QStringLiteral("    include_once 'lib/part%1.php';").arg(n) << QStringLiteral("}");
        ++n;
    }
    return lines;
}

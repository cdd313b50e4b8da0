/*
 * Fills a multi-language highlighter from a table of five scheme definitions, pairing each row by
 * position with one of the given highlighters. The schemes are cleared first and then added in
 * table order. That order fixes the scheme indices that the range packing stores.
 */
#include "highlight/PhpHtmlMultiSyn.h"

namespace {

struct TSchemeDef
{
    const char *Name;
    const char16_t *StartExpr;
    const char16_t *EndExpr;
    TColor Background;
    TColor Foreground;
    bool Bold;
};

// A row's position is both its scheme index and its index into schemeHighlighters. The start
// expressions are regular expressions; in the PHP marker, "{0,1}" makes "php" after "<?" optional.
const TSchemeDef kSchemes[] = {
    {"XML Marker", u"<\\?(xml)", u"\\?>", clAqua, clWhite, true},
    {"PHP Marker", u"<\\?(php){0,1}", u"\\?>", TColor(8421631), clWhite, true},
    {"JavaScript Marker", u"<(script)[^>]*>", u"</script>", clMoneyGreen, clWhite, true},
    {"CSS inside <style>...</style> ", u"<(style)[^>]*>", u"</style>", clFuchsia, clWhite, true},
    {"CSS inside \"style\" attribute", u"style=\"", u"\"", TColor(12615935), clBlack, false},
};

} // namespace

void ConfigurePhpHtmlMultiSyn(TVeMultiSyn &multi, const TPhpHtmlHighlighters &highlighters)
{
    multi.setObjectName(QStringLiteral("PHP_HTML_XML_CSS_JS"));
    multi.SetDefaultHighlighter(highlighters.Html);
    multi.SetDefaultFilter(QStringLiteral("*.php;*.php3;*.phtml;*.inc;*.tpl"));
    multi.SetDefaultLanguageName(QStringLiteral("Default"));
    multi.Schemes()->Clear();
    // Css appears twice, once for each CSS scheme; a lookup by highlighter finds the <style>
    // scheme first.
    TVeCustomHighlighter *const schemeHighlighters[] = {highlighters.Xml, highlighters.Php, highlighters.JavaScript,
                                                        highlighters.Css, highlighters.Css};
    for (std::size_t i = 0; i < std::size(kSchemes); ++i) {
        const TSchemeDef &def = kSchemes[i];
        TScheme *scheme = multi.Schemes()->Add();
        scheme->SetSchemeName(QLatin1String(def.Name));
        scheme->SetCaseSensitive(false);
        scheme->SetStartExpr(QString::fromUtf16(def.StartExpr));
        scheme->SetEndExpr(QString::fromUtf16(def.EndExpr));
        scheme->SetHighlighter(schemeHighlighters[i]);
        TVeHighlighterAttributes *marker = scheme->MarkerAttri();
        marker->SetBackground(def.Background);
        marker->SetForeground(def.Foreground);
        // Rows that are not bold get an empty style, replacing any style the marker had.
        marker->SetStyle(def.Bold ? TFontStyles{fsBold} : TFontStyles{});
    }
}

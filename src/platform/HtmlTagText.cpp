/*
 * Builds the HTML text of an image tag and of a whole table from their spec structures, escaping
 * user-supplied attribute text through EscapeHtmlAttribute, which maps each character via
 * HtmlCharacterReference. Each builder appends its optional attributes only when their field is
 * set. As its last step it hands the finished text to ConvertTagCase with the caller's lowerCase
 * flag.
 */
#include "platform/HtmlTagText.h"

#include "platform/Functions.h"

// Returns views of string literals, which live for the whole program, so the result stays valid
// after the call; an empty view means the character is copied as it is.
QStringView HtmlCharacterReference(char16_t c)
{
    switch (c) {
    case u'&':
        return u"&amp;";
    case u'"':
        return u"&quot;";
    case u'<':
        return u"&lt;";
    case u'>':
        return u"&gt;";
    default:
        return {};
    }
}

QString EscapeHtmlAttribute(const QString &value)
{
    QString result;
    // The input length is a lower bound, since escaping only makes the text longer: "a&b" becomes
    // "a&amp;b".
    result.reserve(value.size());
    for (QChar c : value) {
        const QStringView reference = HtmlCharacterReference(c.unicode());
        if (reference.isEmpty())
            result += c;
        else
            result += reference;
    }
    return result;
}

QString ImageTagText(const TImageTagSpec &spec, bool lowerCase)
{
    QString source = spec.Source;
    // Replaced before escaping, so a Windows-style path such as "img\a.png" is written as
    // "img/a.png".
    source.replace(u'\\', u'/');
    QString tag = QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\" border=\"%4\" alt=\"%5\"")
                      .arg(EscapeHtmlAttribute(source))
                      .arg(spec.Width)
                      .arg(spec.Height)
                      .arg(spec.Border)
                      .arg(EscapeHtmlAttribute(spec.Alt));
    // Width, height and border are always written, even as 0; these three attributes only when
    // set.
    if (spec.HSpace > 0)
        tag += QStringLiteral(" hspace=\"%1\"").arg(spec.HSpace);
    if (spec.VSpace > 0)
        tag += QStringLiteral(" vspace=\"%1\"").arg(spec.VSpace);
    if (!spec.Align.isEmpty())
        tag += QStringLiteral(" align=\"%1\"").arg(EscapeHtmlAttribute(spec.Align));
    tag += u'>';
    return ConvertTagCase(tag, lowerCase);
}

QString TableTagText(const TTableTagSpec &spec, bool lowerCase)
{
    const QString lineBreak = QStringLiteral("\r\n");
    QString text = QStringLiteral("<table cellspacing=\"%1\" cellpadding=\"%2\" border=\"%3\"")
                       .arg(spec.CellSpacing)
                       .arg(spec.CellPadding)
                       .arg(spec.Border);
    if (spec.Width > 0)
        text += QStringLiteral(" width=\"%1%2\"").arg(spec.Width).arg(spec.WidthUnit);
    if (spec.Height > 0)
        text += QStringLiteral(" height=\"%1%2\"").arg(spec.Height).arg(spec.HeightUnit);
    // Pairs of attribute name and field, so the three text attributes share one loop and come out
    // in this order.
    const std::pair<const char16_t *, const QString *> choices[] = {
        {u"align", &spec.Align}, {u"frame", &spec.Frame}, {u"rules", &spec.Rules}};
    for (const auto &[name, value] : choices)
        if (!value->isEmpty())
            text += QStringLiteral(" %1=\"%2\"").arg(QString::fromUtf16(name), EscapeHtmlAttribute(*value));
    if (spec.BgColor != clNone)
        text += QStringLiteral(" bgcolor=\"%1\"").arg(ColorToHTMLColor(spec.BgColor));
    if (spec.BorderColor != clNone)
        text += QStringLiteral(" bordercolor=\"%1\"").arg(ColorToHTMLColor(spec.BorderColor));
    text += u'>' + lineBreak;
    // A row with no cells still yields an empty "<tr>" and "</tr>" pair.
    for (const QStringList &row : spec.Cells) {
        text += QStringLiteral("<tr>") + lineBreak;
        for (const QString &cell : row)
            text += QStringLiteral("\t<td>") + cell + QStringLiteral("</td>") + lineBreak;
        text += QStringLiteral("</tr>") + lineBreak;
    }
    text += QStringLiteral("</table>") + lineBreak;
    return ConvertTagCase(text, lowerCase);
}

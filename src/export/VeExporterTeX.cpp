#include "export/VeExporterTeX.h"

#include "export/ExportTexts.h"
#include "highlight/VeHighlighterAttributes.h"

#include <algorithm>
#include <array>

namespace {

// The escapes of the ASCII units; null for a unit written as it stands.
// Control characters other than tab (a form feed ends a paragraph in TeX and
// is refused inside a command's argument) are written as a blank.
const std::array<const char *, 128> kEscapes = [] {
    std::array<const char *, 128> t{};
    for (int c = 0; c < 0x20; ++c)
        t[std::size_t(c)] = "\\SPC ";
    t[0x7F] = "\\SPC ";
    t['<'] = "$<$";
    t['>'] = "$>$";
    t['@'] = "$@$";
    t['%'] = "\\%";
    t['&'] = "\\&";
    t['$'] = "\\$";
    t['#'] = "\\#";
    t['_'] = "\\_";
    t['{'] = "\\{";
    t['}'] = "\\}";
    t['-'] = "\\HYP ";
    t['\t'] = "\\TAB ";
    t[' '] = "\\SPC ";
    t['"'] = "\\QOT ";
    t['~'] = "\\TLD ";
    t['\\'] = "\\BS ";
    t['^'] = "\\CIR ";
    return t;
}();

// The longest escape of a unit ("\\SPC ").
constexpr qsizetype kMaxEscape = 5;

QString Digits(double value, int precision)
{
    // 'g' with the C locale: "." as decimal separator, trailing zeros dropped.
    return QString::number(value, 'g', precision);
}

} // namespace

TVeExporterTeX::TVeExporterTeX()
{
    SetDefaultFilter(QString::fromUtf16(sTeXFilter));
}

QString TVeExporterTeX::ReplaceReservedChar(QChar ch) const
{
    const char16_t c = ch.unicode();
    return c < 0x80 && kEscapes[c] ? QString::fromLatin1(kEscapes[c]) : QString();
}

void TVeExporterTeX::SetTokenAttribute(TVeHighlighterAttributes *attri) { fAttri = attri; }

QByteArrayView TVeExporterTeX::Command()
{
    if (fCommands.IsEmpty()) {
        const auto &names = AttributeNames();
        for (auto it = names.begin(); it != names.end(); ++it)
            fCommands.Insert(it.key(), (QLatin1Char('\\') + MakeValidName(it.value()) + QLatin1Char('{')).toLatin1());
    }
    const QByteArray *command = fCommands.Find(fAttri);
    return command ? QByteArrayView(*command) : QByteArrayView("{");
}

void TVeExporterTeX::OpenCommand()
{
    const QByteArrayView command = Command();
    AddAscii(command.data(), command.size());
}

void TVeExporterTeX::FormatToken(QStringView token)
{
    OpenCommand();
    AddData(token);
    AddLiteral("}");
}

bool TVeExporterTeX::PutTokenDirect(const char16_t *p, qsizetype n)
{
    if (Encoding() != seUTF8)
        return false;
    const QByteArrayView command = Command();
    char *out = Reserve(command.size() + n * kMaxEscape + 1);
    for (const char c : command)
        *out++ = c;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80) {
            const char *escape = kEscapes[c];
            if (!escape) {
                *out++ = char(c);
                continue;
            }
            for (; *escape; ++escape)
                *out++ = *escape;
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            return false; // a surrogate: the writer pairs it up
        } else {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    *out++ = '}';
    Commit(out);
    return true;
}

void TVeExporterTeX::FormatRawToken(QStringView token)
{
    const char16_t *p = token.utf16();
    const qsizetype n = token.size();
    if (PutTokenDirect(p, n))
        return;
    OpenCommand();
    qsizetype run = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c >= 0x80 || !kEscapes[c])
            continue;
        AddData(QStringView(p + run, i - run));
        AddAscii(kEscapes[c]);
        run = i + 1;
    }
    AddData(QStringView(p + run, n - run));
    AddLiteral("}");
}

QString TVeExporterTeX::ColorToTeX(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return Digits(GetRValue(rgb) / 255.0, 2) + QLatin1Char(',') + Digits(GetGValue(rgb) / 255.0, 2) +
           QLatin1Char(',') + Digits(GetBValue(rgb) / 255.0, 2);
}

QString TVeExporterTeX::MakeValidName(const QString &name)
{
    QString result;
    result.reserve(name.size());
    for (QChar ch : name) {
        const char16_t c = ch.unicode();
        if (c >= '1' && c <= '9')
            result += QChar(char16_t('A' + (c - '1')));
        else if (c == '0')
            result += QLatin1Char('Z');
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            result += ch;
    }
    return result;
}

QString TVeExporterTeX::AttriToCommand(const TVeHighlighterAttributes &attri, const QString &uniqueName) const
{
    QString open;
    int braces = 0;
    const TFontStyles style = attri.Style();
    if (style.Contains(fsBold)) {
        open += QStringLiteral("\\textbf{");
        ++braces;
    }
    if (style.Contains(fsItalic)) {
        open += QStringLiteral("\\textit{");
        ++braces;
    }
    if (style.Contains(fsUnderline)) {
        open += QStringLiteral("\\uln{");
        ++braces;
    }
    if (attri.Foreground() != clBlack && attri.Foreground() != clNone) {
        open += QStringLiteral("\\textcolor[rgb]{%1}{").arg(ColorToTeX(attri.Foreground()));
        ++braces;
    }
    if (UseBackground() && attri.Background() != clNone) {
        open += QStringLiteral("\\colorbox[rgb]{%1}{").arg(ColorToTeX(attri.Background()));
        ++braces;
    }
    return QStringLiteral("\\newcommand{\\%1}[1]{%2#1%3}")
        .arg(MakeValidName(uniqueName), open, QString(braces, QLatin1Char('}')));
}

QString TVeExporterTeX::GetNewCommands() const
{
    const QString crlf = QStringLiteral("\r\n");
    QString s;
    s += QStringLiteral("% Special Characters") + crlf;
    s += QStringLiteral("\\newcommand\\SPC{\\hspace*{0.6em}}") + crlf;
    s += QStringLiteral("\\newcommand\\TAB{\\hspace*{%1em}}").arg(Digits(fTabWidth * 0.6, 1)) + crlf;
    s += QStringLiteral("\\newcommand\\BS{\\mbox{\\char 92}}") + crlf;
    s += QStringLiteral("\\newcommand\\TLD{\\mbox{\\char 126}}") + crlf;
    s += QStringLiteral("\\newcommand\\CIR{\\mbox{\\char 94}}") + crlf;
    s += QStringLiteral("\\newcommand\\HYP{\\mbox{\\char 45}}") + crlf;
    s += QStringLiteral("\\newcommand\\QOT{\\mbox{\\char 34}}") + crlf;
    s += QStringLiteral("\\newcommand{\\uln}[1]{\\bgroup \\markoverwith{\\hbox{\\_}}\\ULon{{#1}}}") + crlf;
    s += QStringLiteral("% Highlighter Attributes") + crlf;
    EnumUniqueAttributes([&](TVeHighlighterAttributes *attri, const QString &name) {
        s += AttriToCommand(*attri, name) + crlf;
    });
    return s;
}

QString TVeExporterTeX::GetHeader()
{
    const QString crlf = QStringLiteral("\r\n");
    QString h;
    if (!fCreateTeXFragment) {
        h += QStringLiteral("\\documentclass[a4paper, %1pt]{article}").arg(Font().Size) + crlf;
        h += QStringLiteral("\\usepackage[a4paper, margin=%1cm]{geometry}").arg(fMargin) + crlf;
        h += QStringLiteral("\\usepackage[T1]{fontenc}") + crlf;
        h += QStringLiteral("\\usepackage{color}") + crlf;
        h += QStringLiteral("\\usepackage{alltt}") + crlf;
        h += QStringLiteral("\\usepackage{times}") + crlf;
        h += QStringLiteral("\\usepackage{ulem}") + crlf;
        h += QStringLiteral("\\usepackage[utf8]{inputenc}") + crlf;
        h += GetNewCommands() + crlf + crlf + crlf;
        h += QStringLiteral("\\title{") + ReplaceReservedChars(Title()) + QLatin1Char('}') + crlf;
        h += QStringLiteral("%% Generated by VeEdit TeX exporter") + crlf + crlf;
        h += QStringLiteral("\\begin{document}") + crlf;
        if (fPageStyleEmpty)
            h += crlf + QStringLiteral("\\pagestyle{empty}");
    }
    h += QStringLiteral("\\begin{ttfamily}") + crlf + QStringLiteral("\\noindent") + crlf;
    return h;
}

QString TVeExporterTeX::GetFooter()
{
    QString f = QStringLiteral("\r\n\\end{ttfamily}");
    if (!fCreateTeXFragment)
        f += QStringLiteral("\r\n\\end{document}");
    return f;
}

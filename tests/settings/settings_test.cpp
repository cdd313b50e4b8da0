/*
 * Tests the settings layer against real files in a temporary folder. It covers colour and font
 * text forms, editor defaults and their stored section, search histories and recent files, code
 * insight switches, interpreter paths, temporary files and message boxes. Most tests write a
 * settings file with WriteAll, build the object under test and check the file again with ReadAll
 * or a fresh TIniFileEx. TConfiguration tests close a scope before checking the file, because the
 * stored values appear after the object is destroyed. While a TConfiguration lives, the globals
 * SettingsIni, KeymapIni and Environment point at its state, so the fixture resets Environment
 * before each test.
 */
#include "settings/ColorText.h"
#include "settings/Configuration.h"
#include "settings/EditorConfiguration.h"
#include "settings/IniFileEx.h"
#include "settings/MessageBoxes.h"
#include "platform/Paths.h"
#include "platform/VeAssert.h"
#include "platform/VeError.h"

#include "common/QtPrint.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace settings_test {

namespace {

// A file that cannot be opened gives an empty array, so a missing file reads the same as an empty
// one.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates any earlier content. A failed open returns only from this helper and the calling test
// goes on. No folders are created, so the parent folder must already exist.
void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Returns the permission bits of the path, or -1 when stat fails.
int ModeOf(const QString &path)
{
    struct stat st;
    // The 07777 mask drops the file type bits and keeps the permission and special bits, so a
    // private regular file gives 0600.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

// Each written case must convert to its text and parse back to the same colour. Named colours are
// written as names and all others as '$' plus eight hex digits. RGBColor(1, 2, 3) becomes
// $00030201, with red in the lowest byte.
TEST(ColorText, NamesAndNumbers)
{
    struct Case {
        TColor color;
        const char *text;
    };
    const Case written[] = {
        {clBlue, "clBlue"},
        {clHighlight, "clHighlight"},
        {clHighlightText, "clHighlightText"},
        {clWindow, "clWindow"},
        {clNone, "clNone"},
        {clSkyBlue, "$00F0CAA6"}, // light blue has no name of its own
        {RGBColor(1, 2, 3), "$00030201"},
        {ColorFromBits(0xFF000063), "$FF000063"}, // a system colour without a name
    };
    // back starts as clBlack, which is in neither table, so a parse that leaves it untouched
    // cannot pass.
    for (const Case &c : written) {
        EXPECT_EQ(ColorToString(c.color), QString::fromLatin1(c.text));
        TColor back = clBlack;
        EXPECT_TRUE(StringToColor(QString::fromLatin1(c.text), back)) << c.text;
        EXPECT_EQ(back, c.color) << c.text;
    }

    // Other spellings that read as colours.
    const Case read[] = {
        {clBlue, "$00FF0000"},    {clBlue, "16711680"},    {clBlue, "CLBLUE"},
        {clWindow, " clwindow "}, {clWindow, "$FF000005"}, {clBlue, "0xFF0000"},
    };
    // Names are read ignoring case and surrounding spaces. Plain decimal and 0x hex also parse:
    // 16711680 is 0xFF0000, the same value as $00FF0000 and clBlue.
    for (const Case &c : read) {
        TColor back = clBlack;
        EXPECT_TRUE(StringToColor(QString::fromLatin1(c.text), back)) << c.text;
        EXPECT_EQ(back, c.color) << c.text;
    }

    // Each bad text must fail and leave the output at clRed. "$1FFFFFFFF" has nine hex digits, one
    // more than a colour holds.
    for (const char *bad : {"", "clBlu", "blue", "$", "$GG", "12x", "$1FFFFFFFF"}) {
        TColor back = clRed;
        EXPECT_FALSE(StringToColor(QString::fromLatin1(bad), back)) << bad;
        EXPECT_EQ(back, clRed);
    }
}

// The text form is name, size, charset, four style digits and the colour as eight hex digits
// without '$'. The style digits are read in the order bold, italic, underline and strikeout, so
// bold with strikeout gives 1001.
TEST(IniFileEx, FontTextForm)
{
    TFontData font;
    font.Name = QStringLiteral("Courier New");
    font.Size = 11;
    font.Charset = 1;
    font.Style = fsBold | fsStrikeOut;
    font.Color = clWindowText;
    EXPECT_EQ(TIniFileEx::FontToString(font), QStringLiteral("Courier New,11,1,1001,FF000008"));

    // back starts from defaults, so the round trip also compares the untouched fields.
    TFontData back;
    TIniFileEx::StringToFont(QStringLiteral("Courier New,11,1,1001,FF000008"), back);
    EXPECT_EQ(back, font);
    // The style is cleared before the digits are read; only "1" switches on.
    TIniFileEx::StringToFont(QStringLiteral("Mono Sans,8,0,0x1y,00F0CAA6"), back);
    EXPECT_EQ(back.Name, QStringLiteral("Mono Sans"));
    EXPECT_EQ(back.Size, 8);
    EXPECT_EQ(back.Charset, 0);
    EXPECT_EQ(back.Style, TFontStyles(fsUnderline));
    EXPECT_EQ(back.Color, clSkyBlue);
}

// StringToFont assigns the fields in text order and throws at the first bad or missing one. Fields
// already read stay set: "Arial,12" sets the name but not the size, and "Arial" alone sets
// nothing.
TEST(IniFileEx, FontParsingFailuresKeepWhatWasSet)
{
    struct Case {
        const char *text;
        const char *message; // empty: the integer conversion message
        const char *nameAfter;
        int sizeAfter;
    };
    // Style digits other than exactly four fail. A bad colour shows in the message with the '$'
    // that is put in front of it before integer conversion.
    const Case cases[] = {
        {"Arial", "Invalid string to font conversion", "Old", 9},
        {"Arial,12", "Invalid string to font conversion", "Arial", 9},
        {"Arial,12,0", "Invalid string to font conversion", "Arial", 12},
        {"Arial,12,0,10,00000000", "Invalid string to font conversion", "Arial", 12}, // two style digits
        {"Arial,12,0,10000,00000000", "Invalid string to font conversion", "Arial", 12},
        {"Arial,big,0,1000,00000000", "'big' is not a valid integer value", "Arial", 9},
        {"Arial,12,0,1000,blue", "'$blue' is not a valid integer value", "Arial", 12},
        {"Arial,12,0,1000,", "'$' is not a valid integer value", "Arial", 12},
    };
    for (const Case &c : cases) {
        TFontData font;
        font.Name = QStringLiteral("Old");
        font.Size = 9;
        try {
            TIniFileEx::StringToFont(QString::fromLatin1(c.text), font);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message)) << c.text;
        }
        EXPECT_EQ(font.Name, QString::fromLatin1(c.nameAfter)) << c.text;
        EXPECT_EQ(font.Size, c.sizeAfter) << c.text;
    }
}

// ReadColor returns the given default for a missing key and for text that does not parse.
TEST(IniFileEx, ReadAndWriteColoursAndFonts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.dat");
    WriteAll(path, "[S]\nName=clBlue\nHex=$00FF0000\nBad=bluish\n"
                   "Font=Lucida Console,14,0,0100,000000FF\nShortFont=Lucida,14,0,01,000000FF\n");
    TIniFileEx ini(path);
    EXPECT_EQ(ini.ReadColor("S", "Name", clRed), clBlue);
    EXPECT_EQ(ini.ReadColor("S", "Hex", clRed), clBlue);
    EXPECT_EQ(ini.ReadColor("S", "Bad", clRed), clRed);
    EXPECT_EQ(ini.ReadColor("S", "Missing", clGreen), clGreen);

    TFontData font;
    font.Name = QStringLiteral("Courier New");
    font.Size = 11;
    const TFontData original = font;
    // StringToFont would have set the name before failing on the two style digits, yet the whole
    // font stays as it was after ReadFont.
    ini.ReadFont("S", "ShortFont", font);
    EXPECT_EQ(font, original) << "a value that does not parse leaves the font as it was";
    ini.ReadFont("S", "Missing", font);
    EXPECT_EQ(font, original);
    ini.ReadFont("S", "Font", font);
    EXPECT_EQ(font.Name, QStringLiteral("Lucida Console"));
    EXPECT_EQ(font.Size, 14);
    EXPECT_EQ(font.Charset, 0);
    EXPECT_EQ(font.Style, TFontStyles(fsItalic));
    // 000000FF has red in its lowest byte, so the colour reads as clRed.
    EXPECT_EQ(font.Color, clRed);

    // The file is read while ini is still alive, so each write is already on disk.
    ini.WriteColor("T", "A", clSkyBlue);
    ini.WriteColor("T", "B", clWindow);
    ini.WriteFont("T", "F", original);
    // The font fields left unset in original are written as charset 1 and colour FF000008.
    const QByteArray text = ReadAll(path);
    EXPECT_TRUE(text.contains("A=$00F0CAA6\n")) << text.constData();
    EXPECT_TRUE(text.contains("B=clWindow\n"));
    EXPECT_TRUE(text.contains("F=Courier New,11,1,0000,FF000008\n"));
}

TEST(EditorConfiguration, DefaultsAndTheStoredSection)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.dat");
    TEditorConfiguration config(path);
    // Merely constructing the configuration gives all defaults and creates no file.
    EXPECT_EQ(config.StateBits(), 0x3F7FBFFBu);
    EXPECT_FALSE(config.GetStates(TEditorState::eoWordWrap));
    EXPECT_TRUE(config.GetStates(TEditorState::eoUndoAfterSave));
    EXPECT_EQ(config.GetOptions(TEditorOption::eoMaximumUndo), 1024);
    EXPECT_EQ(config.GetColor(TEditorColor::ecMatchedLineBG), ColorFromBits(0xF0CAA6));
    EXPECT_EQ(config.Font().Name, QStringLiteral("Courier New"));
    EXPECT_EQ(config.Font().Size, 11);
    EXPECT_FALSE(QFile::exists(path)) << "reading writes nothing";

    // Every state, option, colour and the font go under [Editor], each in its text form.
    config.StoreToIniFile();
    const QByteArray text = ReadAll(path);
    for (const char *line : {"[Editor]\n", "eoAltSetsColumnMode=1\n", "eoAutoSizeMaxScrollWidth=0\n", "eoWordWrap=0\n",
                             "eoTabWidth=4\n", "eoExtraLineSpacing=0\n", "eoMaximumUndo=1024\n", "eoRightEdge=80\n",
                             "ecSelectionBG=clHighlight\n", "ecSelectionFG=clHighlightText\n", "ecBookmarkBG=clBlue\n",
                             "ecBookmarkFG=clWindow\n", "ecMatchedLineBG=$00F0CAA6\n", "ecMatchedLineFG=clWindow\n",
                             "ecActiveLineBG=clNone\n", "TFont=Courier New,11,1,0000,FF000008\n"})
        EXPECT_TRUE(text.contains(line)) << line;
    // States first, in their order, then options, colours and the font.
    EXPECT_LT(text.indexOf("eoAltSetsColumnMode="), text.indexOf("eoAutoIndent="));
    EXPECT_LT(text.indexOf("eoWordWrap="), text.indexOf("eoTabWidth="));
    EXPECT_LT(text.indexOf("eoRightEdge="), text.indexOf("ecSelectionBG="));
    EXPECT_LT(text.indexOf("ecActiveLineBG="), text.indexOf("TFont="));
}

// The section is written as [editor] in lower case, and its values are still read.
TEST(EditorConfiguration, ReadsStoredValuesAndPrefersAnInstalledFace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.dat");
    WriteAll(path, "[editor]\neoWordWrap=1\neoAutoIndent=0\neoTabWidth=2\neoRightEdge=x\necActiveLineBG=$00E0FFFF\n"
                   "ecSelectionBG=not a colour\nTFont=DejaVu Sans Mono,13,0,1000,00000000\n");
    // The second argument says whether a face is installed. It is asked only about the default
    // face, not the stored one.
    TEditorConfiguration config(path, [](const QString &face) { return face == u"Consolas"; });
    EXPECT_TRUE(config.GetStates(TEditorState::eoWordWrap));
    EXPECT_FALSE(config.GetStates(TEditorState::eoAutoIndent));
    EXPECT_EQ(config.GetOptions(TEditorOption::eoTabWidth), 2);
    // "x" is not a number, so the right edge keeps its default of 80. Likewise the bad selection
    // colour keeps clHighlight.
    EXPECT_EQ(config.GetOptions(TEditorOption::eoRightEdge), 80);
    EXPECT_EQ(config.GetColor(TEditorColor::ecActiveLineBG), ColorFromBits(0xE0FFFF));
    EXPECT_EQ(config.GetColor(TEditorColor::ecSelectionBG), clHighlight);
    EXPECT_EQ(config.Font().Name, QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(config.Font().Style, TFontStyles(fsBold));

    // A font that does not parse leaves the default face.
    WriteAll(path, "[Editor]\nTFont=broken\n");
    // Here the stored font fails to parse, so the default face becomes the installed Consolas. The
    // size stays 11.
    TEditorConfiguration fresh(path, [](const QString &face) { return face == u"Consolas"; });
    EXPECT_EQ(fresh.Font().Name, QStringLiteral("Consolas"));
    EXPECT_EQ(fresh.Font().Size, 11);
}

TEST(EditorConfiguration, ControlSettingsMatchOptionsByName)
{
    QTemporaryDir dir;
    TEditorConfiguration config(dir.filePath("settings.dat"));
    TEditorControlSettings settings = config.ControlSettings();
    // The default switches that name editor options, as the editor's bits.
    EXPECT_EQ(settings.Options, 0x076FC3F3u);
    EXPECT_TRUE(settings.LineNumbers);
    EXPECT_FALSE(settings.WordWrap);
    EXPECT_EQ(settings.TabWidth, 4);
    EXPECT_EQ(settings.MaxUndo, 1024);
    EXPECT_EQ(settings.RightEdge, 80);
    EXPECT_EQ(settings.ActiveLineColor, clNone);
    EXPECT_EQ(settings.SelectionBackground, clHighlight);
    EXPECT_EQ(settings.SelectionForeground, clHighlightText);

    // Every switch that names an editor option reaches exactly that bit.
    const auto &names = EditorControlOptionNames();
    int matched = 0;
    // Each pass switches on just state i. Options must then hold exactly the bit whose position in
    // EditorControlOptionNames has that state's name, or no bit when no name matches.
    for (int i = 0; i < kEditorStateCount; ++i) {
        const auto state = TEditorState(i);
        for (int j = 0; j < kEditorStateCount; ++j)
            config.SetStates(TEditorState(j), j == i);
        const std::uint32_t bits = config.ControlSettings().Options;
        const QString name = EditorStateName(state);
        std::uint32_t want = 0;
        for (std::size_t bit = 0; bit < names.size(); ++bit)
            if (name == QStringView(names[bit]))
                want = 1u << bit;
        EXPECT_EQ(bits, want) << name.toStdString();
        matched += want != 0;
    }
    EXPECT_EQ(matched, 22);
    // eoShowSpecialChars sits at bit 20, so Options is 0x100000. Turning on eoCloseBrace and
    // eoLineNumbers adds nothing.
    config.SetStates(TEditorState::eoShowSpecialChars, true);
    EXPECT_EQ(config.ControlSettings().Options, 0x100000u);
    config.SetStates(TEditorState::eoCloseBrace, true);
    config.SetStates(TEditorState::eoLineNumbers, true);
    EXPECT_EQ(config.ControlSettings().Options, 0x100000u) << "switches that are no editor options stay out";
}

// Makes user and program folders with trailing slashes, so file names can be appended directly.
// Empty php5 and help folders exist for tests to put a bundled interpreter and manual in.
class ConfigurationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_user = m_dir.filePath("user/");
        m_program = m_dir.filePath("program/");
        QDir().mkpath(m_user);
        QDir().mkpath(m_program + "php5");
        QDir().mkpath(m_program + "help");
        // Environment is global and outlives each test, so it is cleared here.
        Environment = {};
    }
    QString SettingsPath() const { return m_user + "settings.dat"; }

    QTemporaryDir m_dir;
    QString m_user;
    QString m_program;
};

TEST_F(ConfigurationTest, HistoriesLoadUpToAGapAndStoreSixteen)
{
    QByteArray find = "[Find]\nPath=/srv/www\nFilter=*.php\n";
    // Writes twenty numbered find entries. Replace has a gap at 2, so only 0 and 1 are loaded and
    // "d" is dropped.
    for (int i = 0; i < 20; ++i)
        find += QByteArray::number(i) + "=text " + QByteArray::number(i) + "\n";
    WriteAll(SettingsPath(), find + "[Replace]\n0=a\n1=b\n3=d\n[RecentFiles]\n0=/x/a.php\n");
    {
        // While config lives, SettingsIni points at its settings file and KeymapIni at
        // keymapping.dat in the user folder.
        TConfiguration config(m_user, m_program);
        EXPECT_EQ(SettingsIni, &config.SettingsIni());
        ASSERT_NE(KeymapIni, nullptr);
        EXPECT_EQ(KeymapIni->FileName(), m_user + "keymapping.dat");
        EXPECT_EQ(config.FindHistory().Items.size(), 20);
        EXPECT_EQ(config.ReplaceHistory().Items, QStringList({"a", "b"}));
        EXPECT_EQ(config.RecentFiles().Items, QStringList({"/x/a.php"}));
        EXPECT_EQ(config.SearchOptions, 8) << "entire scope";
        EXPECT_FALSE(config.RegularExpression);
        EXPECT_TRUE(config.SearchText().isEmpty());

        // Setting the same text twice adds one entry. "Text 5" differs in case and gets its own
        // entry in front.
        config.SetSearchText("text 5");
        config.SetSearchText("text 5");
        config.SetSearchText("Text 5"); // another text: case counts
        config.SetReplaceText("c");
    }
    // Destroying the configuration clears both globals and stores the histories to a file readable
    // only by its owner.
    EXPECT_EQ(SettingsIni, nullptr);
    EXPECT_EQ(KeymapIni, nullptr);
    EXPECT_EQ(ModeOf(SettingsPath()), 0600);

    TIniFileEx ini(SettingsPath());
    // Twenty entries less the moved "text 5", plus two new ones, make 21. Storing keeps the first
    // 16, with the old "text 5" gone from its earlier place.
    const QStringList stored = ini.ReadList("Find");
    ASSERT_EQ(stored.size(), 16);
    EXPECT_EQ(stored[0], "Text 5");
    EXPECT_EQ(stored[1], "text 5");
    EXPECT_EQ(stored[2], "text 0");
    EXPECT_EQ(ini.ReadString("Find", "Path", ""), "/srv/www") << "the find-in-files keys survive";
    EXPECT_EQ(ini.ReadString("Find", "Filter", ""), "*.php");
    EXPECT_FALSE(ini.ValueExists("Find", "16"));
    // The new replace text goes first, and the key 3 left after the gap is removed from the file.
    EXPECT_EQ(ini.ReadList("Replace"), QStringList({"c", "a", "b"}));
    EXPECT_FALSE(ini.ValueExists("Replace", "3")) << "the entry after the gap is gone";
}

TEST_F(ConfigurationTest, RecentFilesMoveToTheFrontAndKeepSixteen)
{
    {
        TConfiguration config(m_user, m_program);
        // Seventeen files with room for sixteen push out f1, leaving f17 first and f2 last.
        for (int i = 1; i <= 17; ++i)
            config.UpdateRecentFilesList(QStringLiteral("/w/f%1.php").arg(i), false);
        ASSERT_EQ(config.RecentFiles().Items.size(), 16);
        EXPECT_EQ(config.RecentFiles().Items.front(), "/w/f17.php");
        EXPECT_EQ(config.RecentFiles().Items.back(), "/w/f2.php") << "the oldest is pushed out";

        // Opening a listed file moves it to the front without a duplicate.
        config.UpdateRecentFilesList("/w/f5.php", false);
        EXPECT_EQ(config.RecentFiles().Items.size(), 16);
        EXPECT_EQ(config.RecentFiles().Items.front(), "/w/f5.php");
        EXPECT_EQ(config.RecentFiles().Items.count("/w/f5.php"), 1);

        // Names that differ only in case are separate entries.
        config.UpdateRecentFilesList("/w/F5.php", false); // another file on this file system
        EXPECT_EQ(config.RecentFiles().Items.mid(0, 2), QStringList({"/w/F5.php", "/w/f5.php"}));

        // Passing true removes the name. f9 goes, bringing the list to 15, and an unlisted name
        // changes nothing.
        config.UpdateRecentFilesList("/w/f9.php", true);
        config.UpdateRecentFilesList("/w/none.php", true);
        EXPECT_FALSE(config.RecentFiles().Items.contains("/w/f9.php"));
        EXPECT_EQ(config.RecentFiles().Items.size(), 15);
    }
    // The list was stored at destruction and reads back in the same order.
    TConfiguration again(m_user, m_program);
    EXPECT_EQ(again.RecentFiles().Items.size(), 15);
    EXPECT_EQ(again.RecentFiles().Items.front(), "/w/F5.php");
}

TEST_F(ConfigurationTest, CodeInsightSwitchesAndGenericValues)
{
    WriteAll(SettingsPath(), "[CodeInsight]\ncioDescriptions=0\ncioCssCompletion=junk\n");
    {
        TConfiguration config(m_user, m_program);
        // "junk" does not parse, so cioCssCompletion keeps its default of on, as
        // cioCodeInsightEnabled does with no key at all.
        EXPECT_FALSE(config.CodeInsightOptions.Contains(cioDescriptions));
        EXPECT_TRUE(config.CodeInsightOptions.Contains(cioCssCompletion));
        EXPECT_TRUE(config.CodeInsightOptions.Contains(cioCodeInsightEnabled));
        config.CodeInsightOptions.Exclude(cioHtmlCompletion);

        // Write and Read work on any section with typed values. A comma in a string is stored as
        // is and true is stored as 1.
        config.Write("General", "TagCase", 1);
        config.Write("General", "Name", "value, with comma");
        config.Write("General", "Flag", true);
        EXPECT_EQ(config.Read("General", "TagCase", 0), 1);
        EXPECT_EQ(config.Read("General", "Name", ""), "value, with comma");
        EXPECT_EQ(config.Read("General", "Missing", "fallback"), "fallback");
        EXPECT_TRUE(config.Read("General", "Flag", false));
    }
    // Each code insight switch is stored as 0 or 1, including the one only excluded in memory.
    const QByteArray text = ReadAll(SettingsPath());
    EXPECT_TRUE(text.contains("cioDescriptions=0\n"));
    EXPECT_TRUE(text.contains("cioHtmlCompletion=0\n"));
    EXPECT_TRUE(text.contains("cioCssCompletion=1\n"));
    EXPECT_TRUE(text.contains("[General]\nTagCase=1\nName=value, with comma\nFlag=1\n"));
    TConfiguration again(m_user, m_program);
    EXPECT_FALSE(again.CodeInsightOptions.Contains(cioHtmlCompletion));
    EXPECT_FALSE(again.CodeInsightOptions.Contains(cioDescriptions));
}

TEST_F(ConfigurationTest, InterpreterPathsFallBackToTheProgramFolders)
{
    const QString bundled = m_program + "php5/php-cgi";
    const QString manual = m_program + "help/php_manual_en.chm";
    const QString stored = m_dir.filePath("elsewhere/php-cgi");

    // Stored path and bundled interpreter both missing: the stored path stays.
    WriteAll(SettingsPath(), QByteArray("[Environment]\nCGI=") + QFile::encodeName(stored) + "\n");
    {
        // The stored interpreter path is missing and no bundled one exists, so the stored path
        // stays. With no manual in the help folder, the documentation path is empty.
        TConfiguration config(m_user, m_program);
        EXPECT_EQ(Environment.CgiPath, stored);
        EXPECT_EQ(Environment.DocumentationPath, "");
    }
    // The bundled interpreter exists: it replaces the missing stored one.
    WriteAll(bundled, "#!/bin/sh\n");
    WriteAll(manual, "manual");
    {
        // Now the bundled interpreter and manual exist, so they replace the missing stored path
        // and the empty documentation path.
        TConfiguration config(m_user, m_program);
        EXPECT_EQ(Environment.CgiPath, bundled);
        EXPECT_EQ(Environment.DocumentationPath, manual);
        // A value put into Environment while the configuration lives is what gets stored at
        // destruction.
        Environment.CgiPath = stored; // what the environment options dialog would do
    }
    EXPECT_EQ(TIniFileEx(SettingsPath()).ReadString("Environment", "CGI", ""), stored);
    // A stored path that exists wins.
    QDir().mkpath(m_dir.filePath("elsewhere"));
    WriteAll(stored, "#!/bin/sh\n");
    // A stored interpreter path that exists is kept over the bundled one.
    TConfiguration config(m_user, m_program);
    EXPECT_EQ(Environment.CgiPath, stored);
}

TEST_F(ConfigurationTest, TemporaryFilesAreDeletedAtTheEndUnlessReplacedSince)
{
    const QString a = m_dir.filePath("index~tmp~.php");
    const QString b = m_dir.filePath("Index~tmp~.php");
    const auto make = [](const QString &name) {
        QString error;
        // CreateOwnedFile takes a name for each attempt, here with one attempt. It writes content
        // through the callback and reports a failure in the error text.
        const TOwnedFile file = CreateOwnedFile([&](int attempt) { return attempt == 0 ? name : QString(); }, 1, -1,
                                                -1, [](QIODevice &out) { return out.write("made") == 4; }, &error);
        EXPECT_TRUE(file.Valid()) << error.toStdString();
        return file;
    };
    {
        // Both names are held at once; they differ only in case.
        TConfiguration config(m_user, m_program);
        config.AddToTemporaryFiles(make(a));
        config.AddToTemporaryFiles(make(b));
        EXPECT_EQ(config.TemporaryFiles(), QStringList({a, b}));
        // A name already held is not taken.
        QString error;
        // With a single attempt there is no other name to try, so taking a held name fails and
        // sets the error text.
        EXPECT_FALSE(CreateOwnedFile([&](int) { return a; }, 1, -1, -1, [](QIODevice &) { return true; }, &error)
                         .Valid());
        EXPECT_FALSE(error.isEmpty());
        // The user's own file put at a copy's name since is theirs.
        ASSERT_TRUE(QFile::remove(b));
        WriteAll(b, "the user's");
    }
    // At destruction a is deleted. b was removed and written again by someone else, so it is left
    // with that content.
    EXPECT_FALSE(QFile::exists(a));
    ASSERT_TRUE(QFile::exists(b));
    QFile kept(b);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the user's"));
}

TEST(MessageBoxes, GoThroughThePresenter)
{
    struct Shown {
        TMessageKind kind;
        QString text, caption;
    };
    std::vector<Shown> shown;
    // SetMessagePresenter returns the presenter it replaces, so it can be restored at the end.
    // This presenter records each message and answers mrYes to questions and mrOk otherwise.
    const TMessagePresenter old =
        SetMessagePresenter([&](TMessageKind kind, const QString &text, const QString &caption) {
            shown.push_back({kind, text, caption});
            return IsQuestion(kind) ? int(mrYes) : int(mrOk);
        });
    // sSaveChanges takes the file name through arg. Messages without a caption get the default
    // one.
    EXPECT_EQ(Question(QString::fromUtf16(sSaveChanges).arg("a.php")), mrYes);
    EXPECT_EQ(Warning("w", "Other"), mrOk);
    EXPECT_EQ(Error("e"), mrOk);
    EXPECT_EQ(Information("i"), mrOk);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].kind, TMessageKind::mkQuestion);
    EXPECT_EQ(shown[0].text, "Save changes to a.php ?");
    EXPECT_EQ(shown[0].caption, "Vantora");
    EXPECT_EQ(shown[1].caption, "Other");
    EXPECT_EQ(shown[2].kind, TMessageKind::mkError);
    EXPECT_EQ(shown[3].kind, TMessageKind::mkInformation);

    // With no presenter set, showing a message throws EVeAssertion.
    SetMessagePresenter({});
    EXPECT_THROW(Information("nobody to show it"), EVeAssertion);
    SetMessagePresenter(old);
}

TEST(IniFileEx, FontNamesWithPercentSignsRoundTrip)
{
    TFontData font;
    font.Name = QStringLiteral("Co N%0w %1");
    font.Size = 1081;
    font.Charset = 10;
    // The percent signs in the face name appear literally in the text and survive the round trip.
    // A multi-digit size and charset also round-trip.
    EXPECT_EQ(TIniFileEx::FontToString(font), QStringLiteral("Co N%0w %1,1081,10,0000,FF000008"));
    TFontData back;
    TIniFileEx::StringToFont(TIniFileEx::FontToString(font), back);
    EXPECT_EQ(back, font);
}

} // namespace settings_test

// Page setup and section "Print": the dialog shows the engine, Apply writes
// every key and the engine, a restart reads them back, units only change the
// view, and the macro buttons follow the active edit.
#include "print/PageSetupForm.h"
#include "print/PrintSettings.h"
#include "print/VeEditPrint.h"

#include "common/QtPrint.h"
#include "settings/IniFileEx.h"
#include "settings/MessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace page_setup_test {

namespace {

const char *const kKeys[] = {"MUnit", "MTop", "MBottom", "MLeft", "MRight", "MGutter", "MHeader", "MFooter", "MMirror",
                             "HLine", "HBox", "HShadow", "HMirrorPosition", "HString", "HLineColor", "HShadedColor",
                             "FLine", "FBox", "FShadow", "FMirrorPosition", "FString", "FLineColor", "FShadedColor",
                             "PNumbersInMargin", "PSyntax", "PWrapped", "PColored", "PLineNumbers"};

} // namespace

TEST(PrintSettings, MissingSectionGivesTheDefaults)
{
    QTemporaryDir dir;
    TIniFileEx ini(dir.filePath(QStringLiteral("settings.dat")));
    TVeEditPrint print;
    print.Header.FrameTypes = 0;
    LoadPrintOptions(ini, print);
    EXPECT_EQ(print.Header.FrameTypes, FrameBit(ftLine));
    EXPECT_TRUE(print.Highlight);
    EXPECT_TRUE(print.Wrap);
    EXPECT_FALSE(print.Colors);
    EXPECT_FALSE(print.LineNumbers);
    EXPECT_DOUBLE_EQ(print.Margins.GetLeft(), 25);
}

TEST(PageSetup, ApplyWritesEveryKeyAndARestartReadsThemBack)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.dat"));
    TIniFileEx ini(file);
    TVeEditPrint print;
    print.Header.Add(QStringLiteral("first"), nullptr, 1, TAlignment::taLeftJustify);
    print.Header.Add(QStringLiteral("second"), nullptr, 2, TAlignment::taLeftJustify);
    TPageSetupForm dialog(print, &ini);
    EXPECT_EQ(dialog.Edits[0]->text(), QStringLiteral("second")); // a later item of the same alignment wins
    dialog.Edits[4]->setText(QStringLiteral("Page $PAGENUM$ of $PAGECOUNT$ – é"));
    dialog.ckbxColorPrint->setChecked(true);
    dialog.FooterChecks[1]->setChecked(true);
    // Chosen as the user chooses it: the margins shown turn into inches.
    dialog.cmbxUnits->setCurrentIndex(usInch);
    emit dialog.cmbxUnits->activated(usInch);
    dialog.spLeft->setValue(1);
    ASSERT_TRUE(dialog.DoApply());

    for (const char *key : kKeys)
        EXPECT_TRUE(ini.ValueExists(QStringLiteral("Print"), QString::fromLatin1(key))) << key;
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Print"), QStringLiteral("MUnit"), -1), 2);
    EXPECT_TRUE(print.Colors);
    EXPECT_EQ(print.Header.Count(), 1);
    EXPECT_DOUBLE_EQ(print.Margins.GetLeft(), 1);

    TIniFileEx reread(file);
    TVeEditPrint restarted;
    LoadPrintOptions(reread, restarted);
    EXPECT_TRUE(restarted.Colors);
    EXPECT_EQ(restarted.Margins.UnitSystem, usInch);
    restarted.Margins.UnitSystem = usMM;
    EXPECT_NEAR(restarted.Margins.GetLeft(), 25.4, 1e-9);
    ASSERT_EQ(restarted.Footer.Count(), 1);
    EXPECT_EQ(restarted.Footer.Get(0).Text, QStringLiteral("Page $PAGENUM$ of $PAGECOUNT$ – é"));
    EXPECT_EQ(restarted.Footer.Get(0).Alignment, TAlignment::taCenter);
    EXPECT_EQ(restarted.Footer.FrameTypes, FrameBit(ftLine) | FrameBit(ftBox));
    EXPECT_EQ(restarted.Header.Get(0).Text, QStringLiteral("second"));
}

TEST(PageSetup, MarginsThatLeaveNoRoomForTextAreRefusedBeforeAnythingIsStored)
{
    QStringList said;
    const TMessagePresenter previous = SetMessagePresenter([&](TMessageKind, const QString &text, const QString &) {
        said.append(text);
        return int(mrOk);
    });
    const struct {
        double top, bottom, left, right, gutter;
        bool room;
    } cases[] = {
        {200, 150, 25, 15, 0, false}, // together taller than the A4 sheet
        {25, 25, 150, 60, 0, false},  // together as wide as it
        {25, 25, 100, 50, 60, false}, // with the gutter
        {140, 140, 25, 15, 0, true},  // a strip of 17 mm is room enough
        {25, 25, 90, 90, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << " " << c.bottom << " " << c.left << " " << c.right << " "
                                        << c.gutter);
        QTemporaryDir dir;
        TIniFileEx ini(dir.filePath(QStringLiteral("settings.dat")));
        TVeEditPrint print;
        print.PrinterInfo().FillDefault();
        const TVeEditPrintMargins before = print.Margins;
        TPageSetupForm dialog(print, &ini);
        dialog.cmbxUnits->setCurrentIndex(usMM);
        dialog.spTop->setValue(c.top);
        dialog.spBottom->setValue(c.bottom);
        dialog.spLeft->setValue(c.left);
        dialog.spRight->setValue(c.right);
        dialog.spGutter->setValue(c.gutter);
        said.clear();
        EXPECT_EQ(dialog.DoApply(), c.room);
        if (c.room) {
            EXPECT_TRUE(said.isEmpty());
            EXPECT_DOUBLE_EQ(print.Margins.GetTop(), c.top);
            EXPECT_NO_THROW(print.GetPageCount());
        } else {
            ASSERT_EQ(said.size(), 1);
            EXPECT_TRUE(said[0].startsWith(QStringLiteral("The margins leave no room for the text")));
            // Neither the print nor the settings took anything.
            EXPECT_TRUE(print.Margins == before);
            EXPECT_FALSE(ini.SectionExists(QStringLiteral("Print")));
        }
    }
    SetMessagePresenter(previous);
}

// The room is what the text keeps: the column of the line numbers (as wide
// as the document's last number) comes off the width, the header and the
// footer off the height; a refusal says which.
TEST(PageSetup, TheRoomLeftCountsTheLineNumbersAndTheHeaderAndFooter)
{
    QStringList said;
    const TMessagePresenter previous = SetMessagePresenter([&](TMessageKind, const QString &text, const QString &) {
        said.append(text);
        return int(mrOk);
    });
    const struct {
        int lines;
        bool numbers, inMargin;
        double top, bottom, left, right, header, footer;
        bool headerText;
        const char *refusal; // empty where the margins are taken
    } cases[] = {
        // 10 mm across: "24776: " needs more, "1: " leaves a column.
        {24776, true, false, 25, 25, 100, 100, 15, 15, false, "the line numbers (up to 24776)"},
        {1, true, false, 25, 25, 100, 100, 15, 15, false, ""},
        {24776, false, false, 25, 25, 100, 100, 15, 15, false, ""},
        {24776, true, true, 25, 25, 100, 100, 15, 15, false, ""},
        // A 37 mm strip between the margins, but the header ends and the
        // footer starts 150 mm from their edges: nothing between them.
        {10, false, false, 130, 130, 25, 15, 150, 150, true, "with the header and the footer"},
        {10, false, false, 130, 130, 25, 15, 150, 150, false, ""},
        // A header that ends at the top edge has no room above it.
        {10, false, false, 25, 25, 25, 15, 0, 15, true, "with the header and the footer"},
        {10, false, false, 25, 25, 25, 15, 15, 15, true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines, numbers " << c.numbers << c.inMargin << ", " << c.top
                                        << "/" << c.bottom << "/" << c.left << "/" << c.right << ", header " << c.header
                                        << " footer " << c.footer << " texts " << c.headerText);
        TVeEditPrint print;
        print.PrinterInfo().FillDefault();
        print.SetLines(QStringList(c.lines, QStringLiteral("echo 'x';")));
        const TVeEditPrintMargins before = print.Margins;
        TPageSetupForm dialog(print, nullptr);
        dialog.cmbxUnits->setCurrentIndex(usMM);
        dialog.spTop->setValue(c.top);
        dialog.spBottom->setValue(c.bottom);
        dialog.spLeft->setValue(c.left);
        dialog.spRight->setValue(c.right);
        dialog.spHeader->setValue(c.header);
        dialog.spFooter->setValue(c.footer);
        dialog.ckbxPrintLineNumbers->setChecked(c.numbers);
        dialog.ckbxNumbersInMargin->setChecked(c.inMargin);
        if (c.headerText) {
            dialog.Edits[1]->setText(QStringLiteral("$TITLE$"));
            dialog.Edits[4]->setText(QStringLiteral("Page $PAGENUM$"));
        }
        said.clear();
        const bool refused = *c.refusal != 0;
        EXPECT_EQ(dialog.DoApply(), !refused);
        if (refused) {
            EXPECT_EQ(said.size(), 1);
            const QString message = said.value(0);
            EXPECT_TRUE(message.startsWith(QStringLiteral("The margins leave no room for the text: ")));
            EXPECT_TRUE(message.contains(QString::fromLatin1(c.refusal))) << message.toStdString();
            EXPECT_TRUE(print.Margins == before);
            EXPECT_EQ(print.Header.Count(), 0);
        } else {
            EXPECT_TRUE(said.isEmpty()) << said.join(u'\n').toStdString();
            // The pages lay out: every line is on them, with at least a column.
            EXPECT_NO_THROW(print.GetPageCount());
            EXPECT_GE(print.MaxCol(), 1);
        }
    }
    SetMessagePresenter(previous);
}

// A top margin smaller than the header's distance from the top edge would
// print the header over the text's rows, a bottom margin smaller than the
// footer's the footer over the last ones: refused, saying which and by how
// much, in the unit shown, while a header or footer prints at all.
TEST(PageSetup, AHeaderOrFooterReachingIntoTheTextIsRefused)
{
    QStringList said;
    const TMessagePresenter previous = SetMessagePresenter([&](TMessageKind, const QString &text, const QString &) {
        said.append(text);
        return int(mrOk);
    });
    const struct {
        TUnitSystem unit;
        double top, bottom, header, footer;
        const char *headerText, *footerText;
        const char *refusal; // empty where the margins are taken
    } cases[] = {
        {usMM, 5, 25, 15, 15, "$TITLE$", "",
         "the top margin (5 mm) is smaller than the header's distance from the top edge (15 mm)"},
        {usMM, 25, 5, 15, 15, "", "$PAGENUM$",
         "the bottom margin (5 mm) is smaller than the footer's distance from the bottom edge (15 mm)"},
        {usCM, 1, 2.5, 1.5, 1.5, "$TITLE$", "$PAGENUM$", "the top margin (1 cm)"},
        {usMM, 15, 15, 15, 15, "$TITLE$", "$PAGENUM$", ""}, // the rows start at the header's line
        {usMM, 5, 5, 15, 15, "", "", ""},                   // no header or footer prints
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << "/" << c.bottom << " header " << c.header << " footer " << c.footer
                                        << " unit " << int(c.unit));
        QTemporaryDir dir;
        TIniFileEx ini(dir.filePath(QStringLiteral("settings.dat")));
        TVeEditPrint print;
        print.PrinterInfo().FillDefault();
        print.SetLines({QStringLiteral("echo 'x';")});
        const TVeEditPrintMargins before = print.Margins;
        TPageSetupForm dialog(print, &ini);
        dialog.cmbxUnits->setCurrentIndex(c.unit);
        emit dialog.cmbxUnits->activated(c.unit);
        dialog.spTop->setValue(c.top);
        dialog.spBottom->setValue(c.bottom);
        dialog.spHeader->setValue(c.header);
        dialog.spFooter->setValue(c.footer);
        dialog.Edits[1]->setText(QString::fromLatin1(c.headerText));
        dialog.Edits[4]->setText(QString::fromLatin1(c.footerText));
        said.clear();
        const bool refused = *c.refusal != 0;
        EXPECT_EQ(dialog.DoApply(), !refused);
        if (refused) {
            ASSERT_EQ(said.size(), 1);
            EXPECT_TRUE(said[0].contains(QString::fromLatin1(c.refusal))) << said[0].toStdString();
            EXPECT_TRUE(print.Margins == before);
            EXPECT_EQ(print.Header.Count() + print.Footer.Count(), 0);
            EXPECT_FALSE(ini.SectionExists(QStringLiteral("Print")));
        } else {
            EXPECT_TRUE(said.isEmpty()) << said.join(u'\n').toStdString();
            EXPECT_DOUBLE_EQ(print.Margins.GetTop(), c.top);
            EXPECT_TRUE(ini.SectionExists(QStringLiteral("Print")));
        }
    }
    SetMessagePresenter(previous);
}

TEST(PageSetup, UnitsChangeTheViewAndCancelChangesNothing)
{
    TVeEditPrint print;
    TPageSetupForm dialog(print, nullptr);
    dialog.spTop->setValue(40); // typed, not applied
    dialog.cmbxUnits->setCurrentIndex(usInch);
    emit dialog.cmbxUnits->activated(usInch);
    EXPECT_NEAR(dialog.spLeft->value(), 25 / 25.4, 0.005);
    EXPECT_NEAR(dialog.spTop->value(), 25 / 25.4, 0.005); // the typed value is replaced
    dialog.reject();
    EXPECT_EQ(print.Margins.UnitSystem, usMM);
    EXPECT_DOUBLE_EQ(print.Margins.GetTop(), 25);
}

TEST(PageSetup, MacroButtonsFollowTheActiveEdit)
{
    TVeEditPrint print;
    TPageSetupForm dialog(print, nullptr);
    EXPECT_EQ(dialog.ActiveEdit(), dialog.Edits[0]);
    dialog.SetActiveEdit(dialog.Edits[4]);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dialog.MacroButtons[std::size_t(i)]->isEnabled(), i == 4) << i;
    dialog.Edits[4]->setText(QStringLiteral("Page "));
    dialog.InsertMacro(QStringLiteral("$PAGENUM$"));
    EXPECT_EQ(dialog.Edits[4]->text(), QStringLiteral("Page $PAGENUM$"));
}

} // namespace page_setup_test

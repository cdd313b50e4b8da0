// The options dialog's Syntax Highlighting page: colours, styles and file
// masks of every highlighter, changed on the shared highlighters at once,
// with a preview.

#include "options/OptionsForm.h"

#include "editor/CustomVeEdit.h"
#include "highlight/VeCustomHighlighter.h"
#include "highlight/VeHighlighterAttributes.h"
#include "highlight/VeMultiSyn.h"
#include "settings/Configuration.h"
#include "controls/ColorButton.h"
#include "shell/EditorModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

// Two distinct values shared by m_colorGuard and m_styleGuard. The change handlers write to an
// attribute only while the guard holds kGuardActive. ElementList_OnClick holds kGuardFilling while
// it loads the controls, so the values it sets are not written back.
constexpr int kGuardActive = 16;
constexpr int kGuardFilling = 17;

// Runs the page's click handling when the preview is clicked.
class TClickFilter : public QObject
{
public:
    TClickFilter(QObject *parent, std::function<void()> onClick) : QObject(parent), m_onClick(std::move(onClick)) {}

protected:
    // Returns false, so the release still reaches the preview viewport and the callback only
    // observes it. Every release runs the callback, whichever button was used.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            m_onClick();
        return false;
    }

private:
    std::function<void()> m_onClick;
};

// Eight upper-case hex digits, zero-padded, of the colour taken as a 32-bit value: 255 gives
// "000000FF". FormatAttribute relies on this fixed width.
QString Digits(TColor color)
{
    return QStringLiteral("%1").arg(std::uint32_t(color), 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QWidget *TOptionsForm::CreateSyntaxHighlightingPage()
{
    auto *page = new QWidget(this);
    SchemeBox = new QComboBox(page);
    SchemeBox->setObjectName(QStringLiteral("SchemeBox"));
    SchemeBox->setMaxVisibleItems(9);
    ExtensionEdit = new QLineEdit(page);
    ExtensionEdit->setObjectName(QStringLiteral("ExtensionEdit"));
    Editor = new TVeEdit(page);
    Editor->setObjectName(QStringLiteral("Editor"));
    // A fixed-pitch preview font; the TypeWriter style hint lets Qt choose another monospace face
    // when Courier New is not installed.
    QFont previewFont(QStringLiteral("Courier New"));
    previewFont.setStyleHint(QFont::TypeWriter);
    previewFont.setPixelSize(13);
    Editor->SetFont(previewFont);
    Editor->setMinimumHeight(120);
    ElementList = new QListWidget(page);
    ElementList->setObjectName(QStringLiteral("ElementList"));

    ColorGroup = new QGroupBox(QStringLiteral("Colors"), page);
    ColorGroup->setObjectName(QStringLiteral("ColorGroup"));
    BgColor = new TColorButton(ColorGroup);
    BgColor->setObjectName(QStringLiteral("BgColor"));
    FgColor = new TColorButton(ColorGroup);
    FgColor->setObjectName(QStringLiteral("FgColor"));
    auto *colors = new QGridLayout(ColorGroup);
    colors->addWidget(new QLabel(QStringLiteral("Background Color"), ColorGroup), 0, 0);
    colors->addWidget(BgColor, 0, 1);
    colors->addWidget(new QLabel(QStringLiteral("Foreground Color"), ColorGroup), 1, 0);
    colors->addWidget(FgColor, 1, 1);

    StyleGroup = new QGroupBox(QStringLiteral("Styles"), page);
    StyleGroup->setObjectName(QStringLiteral("StyleGroup"));
    Bold = new QCheckBox(QStringLiteral("Bold"), StyleGroup);
    Italic = new QCheckBox(QStringLiteral("Italic"), StyleGroup);
    Underline = new QCheckBox(QStringLiteral("Underline"), StyleGroup);
    StrikeOut = new QCheckBox(QStringLiteral("Strike Out"), StyleGroup);
    auto *styles = new QGridLayout(StyleGroup);
    styles->addWidget(Bold, 0, 0);
    styles->addWidget(Italic, 0, 1);
    styles->addWidget(Underline, 1, 0);
    styles->addWidget(StrikeOut, 1, 1);

    auto *top = new QGridLayout;
    top->addWidget(SchemeBox, 0, 0);
    top->addWidget(new QLabel(QStringLiteral("Extension(s)"), page), 0, 1);
    top->addWidget(ExtensionEdit, 0, 2);
    top->setColumnStretch(2, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(ColorGroup);
    right->addWidget(StyleGroup);
    right->addStretch(1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(ElementList, 1);
    bottom->addLayout(right);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(Editor, 1);
    layout->addLayout(bottom, 1);

    // These handlers are reached through signals. The load and select methods block these signals
    // while they fill lists, then call the handlers once themselves.
    connect(SchemeBox, &QComboBox::currentIndexChanged, this, [this] { SchemeBox_OnChange(); });
    connect(ElementList, &QListWidget::currentRowChanged, this, [this] { ElementList_OnClick(); });
    for (QCheckBox *box : {Bold, Italic, Underline, StrikeOut})
        connect(box, &QCheckBox::toggled, this, [this] { FontAttributeChanged(); });
    // The colour buttons report through a callback, not a signal, so ElementList_OnClick relies on
    // the guards rather than a signal blocker to keep them quiet.
    BgColor->OnChange = [this] { ColorAttributeChanged(); };
    FgColor->OnChange = [this] { ColorAttributeChanged(); };
    connect(ExtensionEdit, &QLineEdit::textChanged, this, [this] { ExtensionEdit_OnChange(); });
    // A typed blank is dropped.
    connect(ExtensionEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Example: typing a blank into "a|b" gives "a |b" with the cursor at 2. The blank is
        // removed to give "ab" and the cursor is set to 1, where the blank was typed. setText
        // emits textChanged, so the filter is still updated, but not textEdited, so this handler
        // does not run again.
        if (text.contains(u' ')) {
            const int cursor = ExtensionEdit->cursorPosition();
            ExtensionEdit->setText(QString(text).remove(u' '));
            ExtensionEdit->setCursorPosition(std::max(0, cursor - 1));
        }
    });
    // The filter is parented to the editor and is deleted with it.
    Editor->viewport()->installEventFilter(new TClickFilter(Editor, [this] { EditorClick(); }));
    return page;
}

void TOptionsForm::LoadSyntaxHighlightingPage()
{
    if (!EditorModule)
        return;
    // Blocked so that the first addItem, which makes row 0 current, does not run
    // SchemeBox_OnChange on a half-filled box. It is called once at the end instead.
    const QSignalBlocker block(SchemeBox);
    for (TVeCustomHighlighter *highlighter : EditorModule->Highlighters()) {
        // Items are added in the order of Highlighters(), which SelectedHighlighter relies on to
        // map a row back to its highlighter. The multi-language highlighter is listed under its
        // component name with each '_' turned into '+', so "A_B" becomes "A+B".
        QString text = highlighter == EditorModule->PHP_HTML_XML_CSS_JS
                           ? TEditorModule::ComponentName(highlighter).replace(u'_', u'+')
                           : highlighter->GetFriendlyLanguageName();
        SchemeBox->addItem(text);
    }
    SchemeBox->setCurrentIndex(0);
    SchemeBox_OnChange();
}

TVeCustomHighlighter *TOptionsForm::SelectedHighlighter() const
{
    const int index = SchemeBox->currentIndex();
    // Returns null when there is no module, no current row (-1 on an empty box), or a row past the
    // end of the list.
    if (!EditorModule || index < 0 || std::size_t(index) >= EditorModule->Highlighters().size())
        return nullptr;
    return EditorModule->Highlighters()[std::size_t(index)];
}

void TOptionsForm::SchemeBox_OnChange()
{
    TVeCustomHighlighter *highlighter = SelectedHighlighter();
    if (!highlighter)
        return;
    // Blocked so that clear() and the first addItem do not run ElementList_OnClick on a partial
    // list. The row is set and the handler run once at the end.
    const QSignalBlocker block(ElementList);
    ElementList->clear();
    ExtensionEdit->setText(highlighter->GetDefaultFilter());
    ExtensionEdit_OnChange();
    // The multi-language highlighter's elements are its schemes, each edited through its
    // MarkerAttri. Its preview has no highlighter and no text, so EditorClick returns at once for
    // it.
    if (auto *multi = dynamic_cast<TVeMultiSyn *>(highlighter)) {
        Editor->SetHighlighter(nullptr);
        Editor->SetText(QString());
        for (int i = 0; i < multi->Schemes()->Count(); ++i)
            ElementList->addItem(multi->Schemes()->Items(i)->SchemeName());
    } else {
        Editor->SetHighlighter(highlighter);
        Editor->SetText(highlighter->GetSampleSource());
        for (int i = 0; i < highlighter->GetAttribCount(); ++i)
            ElementList->addItem(highlighter->GetAttribute(i)->Name());
    }
    // On an empty list no row becomes current, and ElementList_OnClick returns without touching
    // the controls.
    ElementList->setCurrentRow(0);
    ElementList_OnClick();
}

TVeHighlighterAttributes *TOptionsForm::SelectedAttribute() const
{
    TVeCustomHighlighter *highlighter = SelectedHighlighter();
    const int row = ElementList->currentRow();
    if (!highlighter || row < 0)
        return nullptr;
    if (auto *multi = dynamic_cast<TVeMultiSyn *>(highlighter))
        return row < multi->Schemes()->Count() ? multi->Schemes()->Items(row)->MarkerAttri() : nullptr;
    return row < highlighter->GetAttribCount() ? highlighter->GetAttribute(row) : nullptr;
}

void TOptionsForm::ElementList_OnClick()
{
    TVeHighlighterAttributes *attribute = SelectedAttribute();
    if (!attribute)
        return;
    // While filling, setChecked emits toggled and the buttons may call OnChange. The guards make
    // FontAttributeChanged and ColorAttributeChanged return, so the displayed values are not
    // written back. The guards are only changed once an attribute has been found.
    m_colorGuard = kGuardFilling;
    m_styleGuard = kGuardFilling;
    const TFontStyles style = attribute->Style();
    Bold->setChecked(style.Contains(fsBold));
    Italic->setChecked(style.Contains(fsItalic));
    Underline->setChecked(style.Contains(fsUnderline));
    StrikeOut->setChecked(style.Contains(fsStrikeOut));
    // clNone is displayed as the window background colour here, and as the window text colour for
    // the foreground on the next line.
    BgColor->SetColor(attribute->Background() == clNone ? clWindow : attribute->Background());
    FgColor->SetColor(attribute->Foreground() == clNone ? clWindowText : attribute->Foreground());
    m_colorGuard = kGuardActive;
    m_styleGuard = kGuardActive;
}

void TOptionsForm::FontAttributeChanged()
{
    TVeHighlighterAttributes *attribute = SelectedAttribute();
    // The full style set is rebuilt from all four boxes rather than one flag being toggled.
    // HighlightingModified is set even when the result equals the stored style.
    if (!attribute || m_styleGuard != kGuardActive)
        return;
    HighlightingModified = true;
    TFontStyles style;
    if (Bold->isChecked())
        style.Include(fsBold);
    if (Italic->isChecked())
        style.Include(fsItalic);
    if (Underline->isChecked())
        style.Include(fsUnderline);
    if (StrikeOut->isChecked())
        style.Include(fsStrikeOut);
    if (style != attribute->Style())
        attribute->SetStyle(style);
}

void TOptionsForm::ColorAttributeChanged()
{
    TVeHighlighterAttributes *attribute = SelectedAttribute();
    if (!attribute || m_colorGuard != kGuardActive)
        return;
    HighlightingModified = true;
    // Both buttons are compared on every change. So a colour displayed in place of clNone is
    // stored as clWindow or clWindowText once either button changes.
    if (FgColor->Color() != attribute->Foreground())
        attribute->SetForeground(FgColor->Color());
    if (BgColor->Color() != attribute->Background())
        attribute->SetBackground(BgColor->Color());
}

void TOptionsForm::ExtensionEdit_OnChange()
{
    TVeCustomHighlighter *highlighter = SelectedHighlighter();
    if (!highlighter)
        return;
    // Written straight to the shared highlighter, so the new masks take effect before the page is
    // stored.
    if (highlighter->GetDefaultFilter() != ExtensionEdit->text())
        highlighter->SetDefaultFilter(ExtensionEdit->text());
    HighlightingModified = true;
}

void TOptionsForm::EditorClick()
{
    QString token;
    TVeHighlighterAttributes *attribute = nullptr;
    // Uses the caret position. The attribute is matched back to its row by exact name, and the
    // first match wins. With the multi-language highlighter the preview has no highlighter, so
    // nothing happens.
    if (!Editor->Highlighter() || !Editor->GetHighlighterAttriAtRowCol(Editor->CaretXY(), token, attribute) ||
        !attribute)
        return;
    const QList<QListWidgetItem *> found = ElementList->findItems(attribute->Name(), Qt::MatchExactly);
    if (found.isEmpty())
        return;
    ElementList->setCurrentItem(found.first());
    ElementList_OnClick();
}

QString TOptionsForm::FormatAttribute(const TVeHighlighterAttributes &attribute)
{
    const TFontStyles style = attribute.Style();
    // Twenty characters: background and foreground as 8 hex digits each, then one 0 or 1 digit
    // each for bold, italic, underline and strike-out. For example, a bold-only attribute ends in
    // "1000".
    return Digits(attribute.Background()) + Digits(attribute.Foreground()) +
           QString::number(style.Contains(fsBold) ? 1 : 0) + QString::number(style.Contains(fsItalic) ? 1 : 0) +
           QString::number(style.Contains(fsUnderline) ? 1 : 0) + QString::number(style.Contains(fsStrikeOut) ? 1 : 0);
}

void TOptionsForm::StoreSyntaxHighlightingPage()
{
    if (!EditorModule)
        return;
    const QString filterKey = QStringLiteral("Filter");
    for (TVeCustomHighlighter *highlighter : EditorModule->Highlighters()) {
        // Each highlighter writes to a section named after its component, with a "Filter" key plus
        // one key per element.
        const QString section = TEditorModule::ComponentName(highlighter);
        // The multi-language highlighter's masks are stored as well: they
        // pick the highlighter of PHP files.
        Configuration->Write(section, filterKey, highlighter->GetDefaultFilter());
        if (auto *multi = dynamic_cast<TVeMultiSyn *>(highlighter)) {
            for (int i = 0; i < multi->Schemes()->Count(); ++i) {
                const TScheme *scheme = multi->Schemes()->Items(i);
                // Scheme names are trimmed to form keys, while attribute names below are written
                // as they are. The continue skips the attribute loop for this highlighter.
                Configuration->Write(section, scheme->SchemeName().trimmed(), FormatAttribute(*scheme->MarkerAttri()));
            }
            continue;
        }
        for (int i = 0; i < highlighter->GetAttribCount(); ++i) {
            const TVeHighlighterAttributes *attribute = highlighter->GetAttribute(i);
            Configuration->Write(section, attribute->Name(), FormatAttribute(*attribute));
        }
    }
}

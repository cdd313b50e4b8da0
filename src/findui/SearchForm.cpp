/*
 * Builds the Find Text dialog and, by subclassing, the Replace Text dialog. The constructor fills
 * the options from Configuration->SearchOptions and RegularExpression, and puts the word at the
 * editor's caret into the search box. The pattern menus append regular-expression snippets through
 * DoRegex and DoReplaceRegex, each ticking Regular Expressions. On Find, done calls the virtual
 * FormClose, which packs the boxes back into option bits and stores the texts. TReplaceForm
 * extends the grid with a replacement row, and its FormClose adds the replacement text.
 */
#include "findui/SearchForm.h"

#include "editor/CustomVeEdit.h"
#include "findui/HistoryCombo.h"
#include "settings/Configuration.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The pattern menu: caption and the text it appends; an empty caption is a
// separator, a null one starts the second column.
struct TPatternItem {
    const char16_t *Caption;
    const char16_t *Text;
};

// Each entry with a null Text becomes a separator in the constructor's loop; the others become
// menu actions that append Text verbatim.
const TPatternItem kPatterns[] = {
    {u". Any Single Character", u"."},
    {u"* 0 or More Matches", u"*"},
    {u"+ 1 or More Matches", u"+"},
    {u"", nullptr},
    {u"^ Beginning of Line", u"^"},
    {u"$ End of Line", u"$"},
    {u"", nullptr},
    {u"[ ] Character in Range", u"[]"},
    {u"[^ ] Character Not in Range", u"[^]"},
    {u"| Or", u"|"},
    {u"\\ Escape Special Character", u"\\"},
    {u"( ) Subexpression", u"()"},
    {u"{ } Tag Expression", u"{}"},
    {u"", nullptr},
    {u"\\w Alphanumeric Character", u"\\w"},
    {u"\\W Nonalphanumeric Character", u"\\W"},
    {u"\\d Numeric Character", u"\\d"},
    {u"\\D Non-numeric Character", u"\\D"},
    {u"", nullptr},
    {u"Find URL", u"(http|https|ftp|news):\\/\\/[\\w]+(\\.[\\w]+)+([\\w\\-\\.,@?^=%&:/~\\+#]*[\\w\\-\\@?^=%&/~\\+#])?"},
    {u"Find Tag", u"<[^>]+>"},
    {u"Find Opening Tag", u"<[^/][^>]+>"},
    {u"Find Closing Tag", u"</[^>]+>"},
    {u"", nullptr},
    {u"Find String in \" \"", u"\"((\\\\\")|[^\"(\\\\\")])+\""},
    {u"Find String in ( )", u"\\(((\\\\\")|[^\"(\\\\\")])+\\)"},
    {u"Find String in { }", u"{((\\\\\")|[^\"(\\\\\")])+}"},
    {u"Find String in [ ]", u"\\[((\\\\\")|[^\"(\\\\\")])+\\]"},
};

QComboBox *HistoryCombo(QWidget *parent, const QStringList &items)
{
    QComboBox *combo = NewHistoryCombo(parent, items);
    // A fixed floor in pixels, on top of the character-based width that NewHistoryCombo sets.
    combo->setMinimumWidth(260);
    return combo;
}

QToolButton *MenuButton(QWidget *parent, QMenu *menu)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setArrowType(Qt::RightArrow);
    // InstantPopup opens the menu on any click, since the button has no action of its own.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(menu);
    return button;
}

} // namespace

TSearchForm::TSearchForm(TCustomVeEdit *editor, QWidget *parent) : TDialogForm(parent)
{
    setWindowTitle(QStringLiteral("Find Text"));
    setWindowFlag(Qt::WindowStaysOnTopHint);

    PatternMenu = new QMenu(this);
    for (const TPatternItem &item : kPatterns) {
        // Only Text is tested, so a separator's caption is never shown.
        if (!item.Text) {
            PatternMenu->addSeparator();
            continue;
        }
        const QString text = QString::fromUtf16(item.Text);
        // Doubling '&' keeps it literal in the menu instead of marking a shortcut; the lambda
        // holds its own copy of text.
        PatternMenu->addAction(QString::fromUtf16(item.Caption).replace(u'&', QStringLiteral("&&")), this,
                               [this, text] { DoRegex(text); });
    }
    cmbSearchText = HistoryCombo(this, Configuration ? Configuration->FindHistory().Items : QStringList());
    cmbSearchText->setObjectName(QStringLiteral("cmbSearchText"));
    PatternButton = MenuButton(this, PatternMenu);
    auto *searchLabel = new QLabel(QStringLiteral("&Search for:"), this);
    searchLabel->setBuddy(cmbSearchText);

    TextGrid = new QGridLayout;
    TextGrid->addWidget(searchLabel, 0, 0);
    TextGrid->addWidget(cmbSearchText, 0, 1);
    TextGrid->addWidget(PatternButton, 0, 2);

    auto *options = new QGroupBox(QStringLiteral("Options"), this);
    cbCaseSensitive = new QCheckBox(QStringLiteral("C&ase sensitivity"), options);
    cbWholeWords = new QCheckBox(QStringLiteral("&Whole words only"), options);
    cbFromCaret = new QCheckBox(QStringLiteral("&Search from caret"), options);
    cbSelectedOnly = new QCheckBox(QStringLiteral("&Selected text only"), options);
    cbRegExp = new QCheckBox(QStringLiteral("&Regular Expressions"), options);
    auto *optionsLayout = new QVBoxLayout(options);
    for (QCheckBox *box : {cbCaseSensitive, cbWholeWords, cbFromCaret, cbSelectedOnly, cbRegExp})
        optionsLayout->addWidget(box);

    auto *direction = new QGroupBox(QStringLiteral("Direction"), this);
    rbUp = new QRadioButton(QStringLiteral("&Up"), direction);
    rbDown = new QRadioButton(QStringLiteral("&Down"), direction);
    auto *directionLayout = new QVBoxLayout(direction);
    directionLayout->addWidget(rbUp);
    directionLayout->addWidget(rbDown);
    directionLayout->addStretch();

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *find = buttons->addButton(QStringLiteral("Find"), QDialogButtonBox::AcceptRole);
    find->setDefault(true);
    buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    QPushButton *help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    connect(help, &QPushButton::clicked, this, [this] {
        if (OnHelp)
            OnHelp();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *groups = new QHBoxLayout;
    groups->addWidget(options, 2);
    groups->addWidget(direction, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(TextGrid);
    layout->addLayout(groups);
    layout->addWidget(buttons);

    // FormCreate: the options of the last search.
    const TVeSearchOptions searchOptions =
        TVeSearchOptions::FromBits(Configuration ? Configuration->SearchOptions : kEntireScopeSearchBits);
    cbCaseSensitive->setChecked(searchOptions.Contains(soMatchCase));
    cbWholeWords->setChecked(searchOptions.Contains(soWholeWord));
    cbSelectedOnly->setChecked(searchOptions.Contains(soSelectedOnly));
    // Search from caret is the inverse of soEntireScope: stored bits with soEntireScope leave the
    // box unticked, and FormClose maps it back the same way.
    cbFromCaret->setChecked(!searchOptions.Contains(soEntireScope));
    cbRegExp->setChecked(Configuration && Configuration->RegularExpression);
    (searchOptions.Contains(soBackwards) ? rbUp : rbDown)->setChecked(true);
    // The word at the caret becomes the search text at once.
    const QString word = editor ? editor->WordAtCursor() : QString();
    // The word goes into Configuration at once, so it is the search text even if the dialog is
    // then closed.
    if (!word.isEmpty()) {
        if (Configuration)
            Configuration->SetSearchText(word);
        // setEditText replaces what the box shows without selecting a history item.
        cmbSearchText->setEditText(word);
    }
    cmbSearchText->setFocus();
}

void TSearchForm::DoRegex(const QString &text)
{
    cbRegExp->setChecked(true);
    // Appends at the end of the edit text, not at the cursor: "abc" with \d gives "abc\d".
    cmbSearchText->setEditText(cmbSearchText->currentText() + text);
}

void TSearchForm::done(int result)
{
    // Only Find writes back; Close leaves the settings as they were. FormClose is virtual, so the
    // replace dialog stores its replacement too.
    if (result == QDialog::Accepted)
        FormClose();
    TDialogForm::done(result);
}

void TSearchForm::FormClose()
{
    if (!Configuration)
        return;
    // Starts empty, so each unticked box leaves its flag out of the stored bits.
    TVeSearchOptions options;
    if (cbCaseSensitive->isChecked())
        options.Include(soMatchCase);
    if (cbWholeWords->isChecked())
        options.Include(soWholeWord);
    if (rbUp->isChecked())
        options.Include(soBackwards);
    if (!cbFromCaret->isChecked())
        options.Include(soEntireScope);
    if (cbSelectedOnly->isChecked())
        options.Include(soSelectedOnly);
    Configuration->SearchOptions = options.ToBits();
    Configuration->RegularExpression = cbRegExp->isChecked();
    // The text stays Unicode; an empty box keeps the previous search text.
    const QString text = cmbSearchText->currentText();
    if (!text.isEmpty())
        Configuration->SetSearchText(text);
}

// The base constructor has already filled row 0 of TextGrid and the options; this adds the
// replacement in row 1.
TReplaceForm::TReplaceForm(TCustomVeEdit *editor, QWidget *parent) : TSearchForm(editor, parent)
{
    setWindowTitle(QStringLiteral("Replace Text"));
    ReplacePatternMenu = new QMenu(this);
    // Its one item appends $0 through DoReplaceRegex.
    ReplacePatternMenu->addAction(QStringLiteral("$n Tagged Expression"), this, [this] { DoReplaceRegex(); });
    // The replacement box lists Configuration's replace history, or nothing without Configuration.
    cmbReplaceText = HistoryCombo(this, Configuration ? Configuration->ReplaceHistory().Items : QStringList());
    cmbReplaceText->setObjectName(QStringLiteral("cmbReplaceText"));
    auto *label = new QLabel(QStringLiteral("Replace with"), this);
    label->setBuddy(cmbReplaceText);
    TextGrid->addWidget(label, 1, 0);
    TextGrid->addWidget(cmbReplaceText, 1, 1);
    QToolButton *replacePatternButton = MenuButton(this, ReplacePatternMenu);
    TextGrid->addWidget(replacePatternButton, 1, 2);
    // Tab goes from the text to search for to its replacement; the two small
    // menu buttons come after the texts.
    setTabOrder(cmbSearchText, cmbReplaceText);
    // The chain runs: search text, replacement, search pattern button, replacement pattern button.
    setTabOrder(cmbReplaceText, PatternButton);
    setTabOrder(PatternButton, replacePatternButton);
}

void TReplaceForm::DoReplaceRegex()
{
    cbRegExp->setChecked(true);
    // Appends "$0" at the end and ticks Regular Expressions, as DoRegex does for the search text.
    cmbReplaceText->setEditText(cmbReplaceText->currentText() + QStringLiteral("$0"));
}

void TReplaceForm::FormClose()
{
    // The base part first stores the options and the search text; the replacement follows.
    TSearchForm::FormClose();
    // An empty box replaces with nothing (ReplaceWith); only a text goes to
    // the history.
    const QString text = cmbReplaceText->currentText();
    if (Configuration && !text.isEmpty())
        Configuration->SetReplaceText(text);
}

QString TReplaceForm::ReplaceWith() const
{
    return cmbReplaceText->currentText();
}

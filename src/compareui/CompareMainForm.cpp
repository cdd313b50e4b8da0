/*
 * Ties two text panes into a side-by-side comparison of two files: it loads each file into a pane,
 * runs the comparison, lays the result out as coloured rows and lets the user step between
 * changes, copy blocks across, edit and save. TCompareMainForm holds the model (m_model), the two
 * TCodeEdit panes and the menus. TOverviewBar draws a strip of change marks and jumps to a row
 * when clicked. m_comparing and m_diffsShown decide which commands run and what the menus allow.
 * Loading a file ends any shown comparison, and only a new compare brings one back.
 */
#include "compareui/CompareMainForm.h"

#include "compareui/CodeEdit.h"
#include "compareui/CompareSelectForm.h"
#include "controls/SaveFileDialog.h"
#include "render/VeQtColor.h"
#include "settings/Configuration.h"
#include "settings/IniFileEx.h"
#include "settings/MessageBoxes.h"
#include "text/VeError.h"
#include "text/VeFileSave.h"
#include "text/VeTextFile.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One section name keeps every option read by LoadOptionsFromIni and written by SaveOptionsToIni
// under the same key group.
const QString kSection = QStringLiteral("Compare");

// An empty name gives an empty folder, so the save dialog then picks its own start folder.
QString DefaultFolder(const QString &fileName)
{
    return fileName.isEmpty() ? QString() : QFileInfo(fileName).absolutePath();
}

} // namespace

// The overview at the window's left: a mark for every changed row of the
// comparison and a line where the middle of the view stands.
class TOverviewBar : public QWidget
{
public:
    // The strip is 25 pixels wide. paintEvent puts the change marks in the left 18 pixels and the
    // view-position marker in the last 7.
    explicit TOverviewBar(TCompareMainForm &owner) : QWidget(&owner), m_owner(owner) { setFixedWidth(25); }

    // The marks are drawn once into a 1-pixel-wide, 1024-pixel-tall image, and paintEvent
    // stretches it to the strip. Call this after the rows change, as DisplayDiffs does.
    void Rebuild()
    {
        const TLines &lines = m_owner.CodeEdit1->Lines();
        const int height = 1024;
        m_image = QImage(1, height, QImage::Format_RGB32);
        m_image.fill(palette().base().color());
        const int n = lines.Count();
        if (n > 0) {
            // Row i starts at i * 1024 / n. With 512 rows the scale is 2, so row 10 covers pixels
            // 20 and 21. With 4096 rows the scale is 0.25, and the two-pixel minimum keeps a
            // single changed row visible.
            const double scale = double(height) / n;
            for (int i = 0; i < n; ++i) {
                const TLineObj &obj = lines.GetLineObj(i);
                if (obj.Kind == rkNormal)
                    continue;
                // At least two pixels, more where a row is taller than that.
                const int y = int(std::lround(i * scale));
                const int end = std::max(y + 2, int(std::lround((i + 1) * scale)));
                const QRgb color = VeQColor(obj.BackClr).rgb();
                // The bound on height keeps the last row's two-pixel minimum inside the image.
                for (int dy = y; dy < end && dy < height; ++dy)
                    m_image.setPixel(0, dy, color);
            }
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The image is scaled to this rectangle, which leaves the 7-pixel column on the right for
        // the position marker.
        const QRect marks(0, 0, width() - 7, height());
        p.fillRect(rect(), palette().base());
        if (!m_image.isNull())
            p.drawImage(marks, m_image);
        const TCodeEdit *pane = m_owner.CodeEdit1;
        const int n = pane->Lines().Count();
        if (n > 0) {
            // This gives the file row at the middle of the view. Example: a 400-pixel viewport
            // with 16-pixel lines shows 25 rows, so the middle is 12 rows below TopOffset.
            const int middle = pane->viewport()->height() / pane->LineHeight() / 2 + pane->TopOffset();
            // The row maps to y by the same row-to-height proportion as the marks. The min keeps
            // the 2-pixel marker inside the strip at the last row.
            const int y = std::min(height() - 2, int(qint64(height()) * middle / n));
            p.fillRect(QRect(width() - 7, y, 7, 2), Qt::black);
        }
        p.setPen(palette().mid().color());
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        const int n = m_owner.CodeEdit1->Lines().Count();
        if (n > 0 && height() > 0) {
            // This is the inverse of the marker mapping. Example: a click at y 300 on a 600-pixel
            // strip with 1000 rows gives row 500. The view then puts that row about mid-screen,
            // clamped at the top.
            const int row = int(qint64(event->position().y()) * n / height());
            m_owner.CodeEdit1->SetTopOffset(std::max(0, row - m_owner.CodeEdit1->VisibleLines / 2));
        }
    }

private:
    // A reference to the owning form, which is also the widget's parent, so the form outlives the
    // bar.
    TCompareMainForm &m_owner;
    QImage m_image;
};

// Builds both panes, the overview strip and the status-bar legend, then applies the stored
// options. The order matters: LoadOptionsFromIni needs the menu actions from CreateMenus, and
// UpdateOpenState needs every action and the overview to exist.
TCompareMainForm::TCompareMainForm(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Compare"));
    setAttribute(Qt::WA_DeleteOnClose);
    QFont font(QStringLiteral("Verdana"));
    font.setPointSize(8);
    setFont(font);

    auto *central = new QWidget(this);
    auto *layout = new QHBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    CodeEdit1 = new TCodeEdit;
    CodeEdit2 = new TCodeEdit;
    m_overview = new TOverviewBar(*this);
    // The strip stays hidden until a comparison is shown. UpdateOpenState and ToggleLinkedScroll
    // show it after that.
    m_overview->hide();
    layout->addWidget(m_overview);
    m_splitter = new QSplitter(Qt::Horizontal, central);
    layout->addWidget(m_splitter, 1);

    // Builds one pane's column: a caption bar with Save and Open buttons above the pane. The
    // caption and Save button are passed back through the reference parameters, so
    // ToggleCodeEditModified can tint the bar and enable the button later.
    const auto makePanel = [this](TCodeEdit *pane, QLabel *&caption, QToolButton *&save, int number) {
        auto *panel = new QWidget(m_splitter);
        auto *v = new QVBoxLayout(panel);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        auto *bar = new QWidget(panel);
        bar->setFixedHeight(24);
        // Without an auto-filled background, the Window colour that ToggleCodeEditModified sets on
        // the bar would not be painted.
        bar->setAutoFillBackground(true);
        auto *h = new QHBoxLayout(bar);
        h->setContentsMargins(4, 0, 0, 0);
        caption = new QLabel(bar);
        h->addWidget(caption, 1);
        save = new QToolButton(bar);
        save->setText(QStringLiteral("Save %1").arg(number));
        save->setToolTip(QStringLiteral("Save %1").arg(number));
        // Save starts disabled. Only ToggleCodeEditModified enables it, once the pane's lines are
        // modified.
        save->setEnabled(false);
        auto *open = new QToolButton(bar);
        open->setText(QStringLiteral("Open %1").arg(number));
        h->addWidget(save);
        h->addWidget(open);
        v->addWidget(bar);
        pane->setParent(panel);
        v->addWidget(pane, 1);
        // number is 1 for the left pane and 2 for the right, which matches SaveFile's Pane
        // argument and the acOpenFile1/acOpenFile2 choice.
        connect(save, &QToolButton::clicked, this, [this, number] { SaveFile(number); });
        connect(open, &QToolButton::clicked, this,
                [this, number] { (number == 1 ? acOpenFile1 : acOpenFile2)->trigger(); });
        return panel;
    };
    m_pnlLeft = makePanel(CodeEdit1, m_captionLeft, m_tbSave1, 1);
    m_pnlRight = makePanel(CodeEdit2, m_captionRight, m_tbSave2, 2);
    setCentralWidget(central);

    for (TCodeEdit *pane : {CodeEdit1, CodeEdit2}) {
        pane->SetAutoLineNum(true);
        const bool left = pane == CodeEdit1;
        // Any handler already on the lines is kept and called first, so this wrapper adds the
        // modified tint without replacing it.
        const auto linesChanged = pane->Lines().OnChange;
        pane->Lines().OnChange = [this, pane, left, linesChanged] {
            if (linesChanged)
                linesChanged();
            // The tint and Save button turn on only when the change leaves the lines modified.
            // Turning them off happens in the load, compare and save paths.
            if (pane->Lines().Modified())
                ToggleCodeEditModified(left, true);
        };
        // Only the focused pane updates the copy-block items, because those items depend on which
        // pane is active.
        pane->OnCaretPtChange = [this, pane] {
            if (pane->hasFocus())
                UpdateCopyItems();
        };
        pane->OnPaintLeftMargin = [](TCodeEdit *sender, QPainter &canvas, const QRect &rect, int, int tag) {
            // A tag of 0 gets no number. In a comparison this is a row that has no line of its own
            // in this pane's file.
            if (tag == 0)
                return;
            const QString text = QString::number(tag);
            const QFontMetrics fm(sender->font());
            // The number is right-aligned 4 pixels inside the gutter's right edge, with its
            // baseline one ascent below the row top.
            canvas.drawText(rect.left() + sender->GutterWidth() - 4 - fm.horizontalAdvance(text),
                            rect.top() + fm.ascent(), text);
        };
        pane->OnDropFiles = [this](TCodeEdit *sender, const QString &name, bool &accepted) {
            FileDrop(sender, name, accepted);
        };
        pane->OnEnter = [this](TCodeEdit *sender) {
            // m_lastLine carries the row from the pane just left, so the caret lands on the same
            // comparison row when focus moves across. This only happens with differences shown and
            // a row that was in view.
            m_lastActive = sender;
            if (m_diffsShown && m_lastLine >= 0)
                sender->SetCaretPt(QPoint(0, m_lastLine));
            UpdateCopyItems();
        };
        pane->OnExit = [this](TCodeEdit *sender) {
            const int row = sender->CaretPt().y();
            // The row is remembered only while it was on screen, from TopOffset to TopOffset +
            // VisibleLines. Otherwise -1 stops OnEnter from moving the new pane's caret to a row
            // out of sight.
            m_lastLine = row >= sender->TopOffset() && row <= sender->TopOffset() + sender->VisibleLines ? row : -1;
        };
    }

    CreateMenus();
    // The form filters the panes' key presses so eventFilter can catch Ctrl+Alt+arrow before the
    // pane handles the key.
    CodeEdit1->installEventFilter(this);
    CodeEdit2->installEventFilter(this);
    auto *status = statusBar();
    const char *legend[3] = {"Inserted", "Modified", "Deleted"};
    // The three legend labels follow the order of Colors.Add, Mod and Del, which UpdateLegend
    // paints in the same index order.
    for (int i = 0; i < 3; ++i) {
        m_legend[i] = new QLabel(QString::fromLatin1(legend[i]), status);
        m_legend[i]->setFixedWidth(100);
        m_legend[i]->setAutoFillBackground(true);
        m_legend[i]->setContentsMargins(4, 0, 0, 0);
        status->addWidget(m_legend[i]);
    }
    m_message = new QLabel(status);
    m_message->setMinimumWidth(50);
    status->addWidget(m_message, 1);
    // Options are read after the menus exist, because the horizontal-split setting checks
    // mnuSplitHorizontally and calls SetSplitHorizontally.
    LoadOptionsFromIni();
    UpdateLegend();
    UpdateOpenState();
    resize(1000, 700);
}

TCompareMainForm::~TCompareMainForm()
{
    // Cancelling any running comparison keeps it from reporting progress to a form that is being
    // destroyed.
    m_model.Diff.Cancel();
}

void TCompareMainForm::CreateMenus()
{
    // The helper creates a menu action, sets its shortcut if there is one, and connects its
    // trigger to the given handler.
    const auto add = [this](QMenu *menu, const QString &caption, const QKeySequence &key, auto handler) {
        QAction *action = menu->addAction(caption);
        if (!key.isEmpty())
            action->setShortcut(key);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    QMenu *action = menuBar()->addMenu(QStringLiteral("&Action"));
    mnuNewCompare =
        add(action, QStringLiteral("&New Comparison..."), QKeySequence(), [this] { acNewCompareExecute(); });
    // F9 and Escape are shortcuts, so they only work while UpdateOpenState has these actions
    // enabled.
    mnuCompare = add(action, QStringLiteral("&Compare"), QKeySequence(Qt::Key_F9), [this] { mnuCompareClick(); });
    mnuCancel =
        add(action, QStringLiteral("Cancel C&ompare"), QKeySequence(Qt::Key_Escape), [this] { mnuCancelClick(); });
    action->addSeparator();
    mnuSaveFile1 = add(action, QStringLiteral("Save File&1"), QKeySequence(), [this] { SaveFile(1); });
    mnuSaveFile2 = add(action, QStringLiteral("Save File&2"), QKeySequence(), [this] { SaveFile(2); });
    mnuSaveReport = add(action, QStringLiteral("Save &Report As..."), QKeySequence(), [this] {
        // The report dialog opens in the left file's folder.
        const QString proposed = DefaultFolder(m_model.File[0].FileName);
        const QString name = OnSaveFileName ? OnSaveFileName(proposed)
                                            : GetSaveFileName(this, proposed, QStringLiteral("Text Files (*.txt)"));
        if (!name.isEmpty())
            SaveReport(QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".txt") : name);
    });
    action->addSeparator();
    mnuExit = add(action, QStringLiteral("E&xit"), QKeySequence(), [this] { close(); });

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    // The items show what applies while the menu is open; their keys always
    // reach the commands, which check for themselves.
    connect(edit, &QMenu::aboutToShow, this, [this] { UpdateEditItems(); });
    // The enabled states set in aboutToShow would otherwise block the shortcuts. Re-enabling all
    // five here lets each key reach its command, which checks its own pane.
    connect(edit, &QMenu::aboutToHide, this, [this] {
        for (QAction *item : {mnuUndo, mnuRedo, mnuCut, mnuCopy, mnuPaste})
            item->setEnabled(true);
    });
    mnuUndo = add(edit, QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), [this] {
        if (TCodeEdit *pane = ActivePane())
            pane->Undo();
    });
    mnuRedo = add(edit, QStringLiteral("&Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] {
        if (TCodeEdit *pane = ActivePane())
            pane->Redo();
    });
    edit->addSeparator();
    mnuCut = add(edit, QStringLiteral("C&ut"), QKeySequence(Qt::CTRL | Qt::Key_X), [this] {
        // In a read-only pane, Cut falls back to Copy, so the text still reaches the clipboard and
        // the lines stay unchanged.
        if (TCodeEdit *pane = ActivePane())
            pane->ReadOnly ? pane->CopyToClipboard() : pane->CutToClipboard();
    });
    mnuCopy = add(edit, QStringLiteral("C&opy"), QKeySequence(Qt::CTRL | Qt::Key_C), [this] {
        if (TCodeEdit *pane = ActivePane())
            pane->CopyToClipboard();
    });
    mnuPaste = add(edit, QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), [this] {
        if (TCodeEdit *pane = ActivePane())
            pane->PasteFromClipboard();
    });
    edit->addSeparator();
    mnuCopyRight = add(edit, QStringLiteral("Copy Block &Right"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R),
                       [this] { CopyBlockRight1Click(); });
    mnuCopyLeft = add(edit, QStringLiteral("Copy Block &Left"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L),
                      [this] { CopyBlockLeft1Click(); });
    edit->addSeparator();
    mnuNext = add(edit, QStringLiteral("Goto &Next Difference"), QKeySequence(Qt::CTRL | Qt::Key_N),
                  [this] { mnuNextClick(); });
    mnuPrev = add(edit, QStringLiteral("Goto &Previous Difference"), QKeySequence(Qt::CTRL | Qt::Key_P),
                  [this] { mnuPrevClick(); });

    QMenu *options = menuBar()->addMenu(QStringLiteral("&Options"));
    mnuIgnoreBlanks = options->addAction(QStringLiteral("Ignore &Blanks"));
    mnuIgnoreBlanks->setCheckable(true);
    mnuIgnoreCase = options->addAction(QStringLiteral("Ignore &Case"));
    mnuIgnoreCase->setCheckable(true);
    mnuDiffsOnly = options->addAction(QStringLiteral("Show Differences Only"));
    mnuDiffsOnly->setCheckable(true);
    // A refusal in SetDiffsOnly rolls the check mark back, so the mark always matches the layout
    // on screen.
    connect(mnuDiffsOnly, &QAction::triggered, this, [this](bool checked) { SetDiffsOnly(checked); });
    options->addSeparator();
    mnuSplitHorizontally = options->addAction(QStringLiteral("Split &Horizontally"));
    mnuSplitHorizontally->setCheckable(true);
    mnuSplitHorizontally->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    connect(mnuSplitHorizontally, &QAction::triggered, this, [this](bool checked) { SetSplitHorizontally(checked); });
    options->addSeparator();
    // The dialog starts from the current colour. The chosen colour is packed with red in the low
    // byte and blue in the high byte: pure red (255,0,0) becomes 0x0000FF.
    const auto colorItem = [this, options](const QString &caption, TColor TCompareColors::*field) {
        QAction *item = options->addAction(caption);
        connect(item, &QAction::triggered, this, [this, field] {
            const QColor color = QColorDialog::getColor(VeQColor(Colors.*field), this);
            if (color.isValid()) {
                Colors.*field = TColor(color.blue() << 16 | color.green() << 8 | color.red());
                // Only the legend is repainted. The panes keep their row colours until
                // DisplayDiffs runs again.
                UpdateLegend();
            }
        });
    };
    colorItem(QStringLiteral("Line &Added Color..."), &TCompareColors::Add);
    colorItem(QStringLiteral("Line &Modified Color..."), &TCompareColors::Mod);
    colorItem(QStringLiteral("Line &Deleted Color..."), &TCompareColors::Del);
    options->addSeparator();
    add(options, QStringLiteral("&Font..."), QKeySequence(), [this] {
        bool ok = false;
        // The dialog lists only fixed-pitch fonts, and both panes get the result, so their cells
        // keep one size.
        const QFont font = QFontDialog::getFont(&ok, CodeEdit1->font(), this, QString(), QFontDialog::MonospacedFonts);
        if (ok) {
            CodeEdit1->SetFont(font);
            CodeEdit2->SetFont(font);
        }
    });

    acOpenFile1 = new QAction(QStringLiteral("Open 1"), this);
    acOpenFile2 = new QAction(QStringLiteral("Open 2"), this);
    for (QAction *open : {acOpenFile1, acOpenFile2}) {
        const bool left = open == acOpenFile1;
        connect(open, &QAction::triggered, this, [this, left] {
            // The file dialog starts at the pane's current file name.
            const QString current = m_model.File[left ? 0 : 1].FileName;
            const QString name =
                OnOpenFileName ? OnOpenFileName(current) : QFileDialog::getOpenFileName(this, QString(), current);
            if (!name.isEmpty())
                DoOpenFile(name, left);
        });
    }

    QToolBar *tools = addToolBar(QStringLiteral("Compare"));
    tools->setObjectName(QStringLiteral("ToolBar1"));
    // The toolbar reuses the menu actions, so each button follows the same enabled state as its
    // menu item.
    const auto tool = [tools](QAction *action, const QString &hint, QStyle::StandardPixmap icon) {
        action->setIcon(QApplication::style()->standardIcon(icon));
        action->setToolTip(hint);
        tools->addAction(action);
    };
    tool(mnuCompare, QStringLiteral("Compare"), QStyle::SP_MediaPlay);
    tool(mnuCancel, QStringLiteral("Cancel Compare"), QStyle::SP_MediaStop);
    tool(mnuNext, QStringLiteral("Next Different"), QStyle::SP_ArrowDown);
    tool(mnuPrev, QStringLiteral("Prev Different"), QStyle::SP_ArrowUp);
    QAction *rotate =
        tools->addAction(QApplication::style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("Rotate"));
    // Triggering the checkable action toggles its check mark and calls SetSplitHorizontally with
    // the new state, so the menu and the layout stay in step.
    connect(rotate, &QAction::triggered, this, [this] { mnuSplitHorizontally->trigger(); });

    // These stay disabled until UpdateOpenState, UpdateCopyItems or ToggleCodeEditModified find
    // that their conditions hold.
    for (QAction *item : {mnuCompare, mnuCancel, mnuSaveFile1, mnuSaveFile2, mnuSaveReport, mnuCopyRight, mnuCopyLeft,
                          mnuNext, mnuPrev})
        item->setEnabled(false);
}

void TCompareMainForm::LoadOptionsFromIni()
{
    // With no settings file, the defaults from the constructor stay in place.
    if (!SettingsIni)
        return;
    Colors.Add = SettingsIni->ReadColor(kSection, QStringLiteral("AddColor"), Colors.Add);
    Colors.Mod = SettingsIni->ReadColor(kSection, QStringLiteral("ModColor"), Colors.Mod);
    Colors.Del = SettingsIni->ReadColor(kSection, QStringLiteral("DelColor"), Colors.Del);
    TFontData data;
    data.Name = CodeEdit1->font().family();
    data.Size = CodeEdit1->font().pointSize();
    SettingsIni->ReadFont(kSection, QStringLiteral("Font"), data);
    QFont font(data.Name);
    // A stored size of zero or less falls back to 10 points.
    font.setPointSize(data.Size > 0 ? data.Size : 10);
    CodeEdit1->SetFont(font);
    CodeEdit2->SetFont(font);
    if (SettingsIni->ReadBool(kSection, QStringLiteral("Horizontal"), false)) {
        mnuSplitHorizontally->setChecked(true);
        SetSplitHorizontally(true);
    }
    // Only the names are restored, not the lines. Compare stays disabled until both files are
    // loaded again, and the names serve as the start points of the open dialogs.
    m_model.File[0].FileName = SettingsIni->ReadString(kSection, QStringLiteral("File1"), QString());
    m_model.File[1].FileName = SettingsIni->ReadString(kSection, QStringLiteral("File2"), QString());
}

void TCompareMainForm::SaveOptionsToIni()
{
    if (!SettingsIni)
        return;
    SettingsIni->WriteColor(kSection, QStringLiteral("AddColor"), Colors.Add);
    SettingsIni->WriteColor(kSection, QStringLiteral("ModColor"), Colors.Mod);
    SettingsIni->WriteColor(kSection, QStringLiteral("DelColor"), Colors.Del);
    TFontData data;
    data.Name = CodeEdit1->font().family();
    data.Size = CodeEdit1->font().pointSize();
    // The font is read from the left pane only, since both panes are always given the same font.
    SettingsIni->WriteFont(kSection, QStringLiteral("Font"), data);
    SettingsIni->WriteBool(kSection, QStringLiteral("Horizontal"), mnuSplitHorizontally->isChecked());
    SettingsIni->WriteString(kSection, QStringLiteral("File1"), m_model.File[0].FileName);
    SettingsIni->WriteString(kSection, QStringLiteral("File2"), m_model.File[1].FileName);
}

void TCompareMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_firstShow) {
        m_firstShow = false;
        // Queued so the selection dialog opens after the window has appeared. It runs only on the
        // first show, and only if nothing is loaded or comparing by then.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_model.File[0].Lines.isEmpty() && m_model.File[1].Lines.isEmpty() && !m_comparing)
                    acNewCompareExecute();
            },
            Qt::QueuedConnection);
    }
}

void TCompareMainForm::acNewCompareExecute()
{
    if (m_comparing)
        return;
    QString file1, file2;
    // Set on both branches below before it is read.
    bool accepted;
    if (OnSelectFiles) {
        accepted = OnSelectFiles(file1, file2);
    } else {
        TCompareSelectForm dialog(this);
        accepted = dialog.exec() == QDialog::Accepted;
        file1 = dialog.File1->text();
        file2 = dialog.File2->text();
    }
    if (!accepted)
        return;
    // An empty or unreadable name makes DoOpenFile return false. mnuCompareClick then refuses on
    // its own if either file has no lines.
    DoOpenFile(file1, true);
    DoOpenFile(file2, false);
    mnuCompareClick();
}

bool TCompareMainForm::ConfirmDiscard(TCodeEdit *Pane)
{
    // An unmodified pane needs no question. Otherwise only a Yes allows its edits to be dropped.
    if (!Pane->Lines().Modified())
        return true;
    return QuestionDefaultNo(QStringLiteral("The changes in %1 are not saved.\nDiscard them?")
                                 .arg(m_model.File[Pane == CodeEdit1 ? 0 : 1].FileName)) == mrYes;
}

bool TCompareMainForm::DoOpenFile(const QString &FileName, bool IsLeft)
{
    // What is no regular file (a named pipe, a device, a folder, also behind
    // a link) is refused by the load, which says why; nothing waits on it.
    if (m_comparing || FileName.isEmpty())
        return false;
    // With a comparison shown, both panes are refilled from their files, so both must agree to
    // lose their edits. Otherwise only the target pane is asked.
    TCodeEdit *pane = IsLeft ? CodeEdit1 : CodeEdit2;
    // The other pane's edits sit on rows of the comparison that is about to end.
    if (m_diffsShown ? !ConfirmDiscard(CodeEdit1) || !ConfirmDiscard(CodeEdit2) : !ConfirmDiscard(pane))
        return false;
    QString error;
    if (!m_model.Load(IsLeft ? 0 : 1, FileName, &error)) {
        Error(QStringLiteral("Unable to read file \"%1\": %2").arg(FileName, error));
        return false;
    }
    // The flag is cleared before the panes are refilled, so later checks see plain file views and
    // not comparison rows.
    const bool wasShown = m_diffsShown;
    m_diffsShown = false;
    // Ending linked scrolling removes both OnScroll handlers and hides the overview strip.
    ToggleLinkedScroll(false);
    m_model.FillPane(IsLeft ? 0 : 1, *pane);
    if (wasShown) {
        // The other pane leaves the comparison too: its own file, as loaded.
        TCodeEdit *other = IsLeft ? CodeEdit2 : CodeEdit1;
        m_model.FillPane(IsLeft ? 1 : 0, *other);
        other->SetAutoLineNum(true);
        other->ReadOnly = false;
        ToggleCodeEditModified(!IsLeft, false);
    }
    pane->ReadOnly = false;
    (IsLeft ? m_captionLeft : m_captionRight)->setText(QStringLiteral("  ") + m_model.File[IsLeft ? 0 : 1].FileName);
    pane->SetAutoLineNum(true);
    ToggleCodeEditModified(IsLeft, false);
    pane->setFocus();
    // Clears the change count or progress text left over from an earlier compare.
    SetMessage(QString());
    UpdateOpenState();
    return true;
}

void TCompareMainForm::FileDrop(TCodeEdit *Sender, const QString &FileName, bool &DropAccepted)
{
    if (m_comparing)
        return;
    // DropAccepted reports back to the pane whether the file was loaded.
    DropAccepted = DoOpenFile(FileName, Sender == CodeEdit1);
    if (DropAccepted)
        activateWindow();
}

void TCompareMainForm::UpdateOpenState()
{
    // Compare needs both files to have lines, and no other compare running.
    const bool ready = !m_model.File[0].Lines.isEmpty() && !m_model.File[1].Lines.isEmpty();
    mnuCompare->setEnabled(ready && !m_comparing);
    mnuCancel->setEnabled(m_comparing);
    mnuNewCompare->setEnabled(!m_comparing);
    acOpenFile1->setEnabled(!m_comparing);
    acOpenFile2->setEnabled(!m_comparing);
    mnuExit->setEnabled(!m_comparing);
    // Stepping between changes and saving a report need a finished comparison on screen.
    for (QAction *item : {mnuNext, mnuPrev, mnuSaveReport})
        item->setEnabled(m_diffsShown && !m_comparing);
    m_overview->setVisible(m_diffsShown);
    // Copy-block items are turned on only by UpdateCopyItems. Without a comparison they are forced
    // off here.
    if (!m_diffsShown) {
        mnuCopyLeft->setEnabled(false);
        mnuCopyRight->setEnabled(false);
    }
}

bool TCompareMainForm::mnuCompareClick()
{
    if (m_comparing || m_model.File[0].Lines.isEmpty() || m_model.File[1].Lines.isEmpty())
        return false;
    // A compare rebuilds both panes from their files, so unsaved edits in either one need a Yes
    // first.
    if ((CodeEdit1->Lines().Modified() || CodeEdit2->Lines().Modified()) &&
        QuestionDefaultNo(QStringLiteral("Changes will be lost if you proceed with this compare.\nContinue? ...")) !=
            mrYes)
        return false;
    CodeEdit1->SetColor(clWindow);
    CodeEdit2->SetColor(clWindow);
    QString options;
    if (mnuIgnoreCase->isChecked())
        options = QStringLiteral("Case Ignored");
    // With both options checked, the suffix becomes "  (Case Ignored, Blanks Ignored)".
    if (mnuIgnoreBlanks->isChecked())
        options += options.isEmpty() ? QStringLiteral("Blanks Ignored") : QStringLiteral(", Blanks Ignored");
    if (!options.isEmpty())
        options = QStringLiteral("  (") + options + u')';
    // While this is set, load, drop, save, close and new-compare all return early, and
    // UpdateOpenState leaves only Cancel enabled.
    m_comparing = true;
    UpdateOpenState();
    // Set before each compare. The handler shows the percentage and also passes it to OnProgress
    // when one is set.
    m_model.Diff.OnProgress = [this](TDiff *, qint32 percent) {
        SetMessage(QStringLiteral("Approx. %1% complete").arg(percent));
        if (OnProgress)
            OnProgress(percent);
    };
    const bool ok = m_model.Compare(mnuIgnoreCase->isChecked(), mnuIgnoreBlanks->isChecked());
    // Cleared before the result is checked, so a failed or cancelled compare leaves the form ready
    // for a new one.
    m_comparing = false;
    if (!ok) {
        UpdateOpenState();
        return false;
    }
    m_diffsShown = true;
    DisplayDiffs();
    // Example: 12 changes with case ignored gives "  Changes: 12   (Case Ignored)".
    SetMessage(QStringLiteral("  Changes: %1 %2").arg(m_model.Changes().size()).arg(options));
    ToggleLinkedScroll(true);
    // Filling the panes can mark their lines as changed. Clearing both tints after that marks the
    // fresh comparison as the unedited state.
    ToggleCodeEditModified(true, false);
    ToggleCodeEditModified(false, false);
    UpdateOpenState();
    CodeEdit1->setFocus();
    return true;
}

void TCompareMainForm::mnuCancelClick()
{
    if (!m_comparing)
        return;
    m_model.Diff.Cancel();
    SetMessage(QStringLiteral("Compare cancelled."));
}

void TCompareMainForm::DisplayDiffs()
{
    const bool diffsOnly = mnuDiffsOnly->isChecked();
    // diffsOnly is taken from the menu each time, so SetDiffsOnly only has to set the check mark
    // and call this.
    m_model.DisplayDiffs(*CodeEdit1, *CodeEdit2, diffsOnly, Colors);
    for (int side = 0; side < 2; ++side) {
        TCodeEdit *pane = side == 0 ? CodeEdit1 : CodeEdit2;
        pane->SetAutoLineNum(false);
        int digits = 1;
        // Counts the digits of the file's line count: 1234 lines gives 4. The gutter is then 5
        // cells wide, with one cell left as room for the 4-pixel gap in the number painter.
        for (qsizetype n = m_model.File[side].Lines.size(); n >= 10; n /= 10)
            ++digits;
        // The width uses the left and right file's own line counts, so the two gutters can differ.
        pane->SetGutterWidth((digits + 1) * pane->CharWidth());
        // The rows keep the unchanged lines hidden between them, so the panes
        // are edited and saved in this view as in the full one.
        pane->ReadOnly = false;
        pane->SetCaretPt(QPoint(0, 0));
    }
    // The strip's marks are built from the left pane's rows.
    m_overview->Rebuild();
}

void TCompareMainForm::SetDiffsOnly(bool Value)
{
    // When called from the menu, the mark is already set. Any other caller gets the mark set here
    // as well.
    if (mnuDiffsOnly->isChecked() != Value)
        mnuDiffsOnly->setChecked(Value);
    // Without a comparison, only the option is stored, and the next DisplayDiffs uses it.
    if (!m_diffsShown)
        return;
    if ((CodeEdit1->Lines().Modified() || CodeEdit2->Lines().Modified()) &&
        QuestionDefaultNo(QStringLiteral("Changes will be lost if you proceed with this compare.\nContinue? ...")) !=
            mrYes) {
        mnuDiffsOnly->setChecked(!Value);
        return;
    }
    DisplayDiffs();
    ToggleCodeEditModified(true, false);
    ToggleCodeEditModified(false, false);
}

void TCompareMainForm::ToggleLinkedScroll(bool On)
{
    // OnScroll is set on both panes or cleared on both, so scrolling is linked only while a
    // comparison is shown.
    for (TCodeEdit *pane : {CodeEdit1, CodeEdit2})
        pane->OnScroll = On ? std::function<void(TCodeEdit *)>([this](TCodeEdit *sender) { SyncScroll(sender); })
                            : std::function<void(TCodeEdit *)>();
    // Brings the right pane in line with the left one as soon as the link starts.
    if (On)
        SyncScroll(CodeEdit1);
    m_overview->setVisible(On);
}

void TCompareMainForm::SyncScroll(TCodeEdit *Sender)
{
    // If setting the other pane's offset reports a scroll back through its OnScroll, this flag
    // stops the bounce.
    if (m_syncing)
        return;
    m_syncing = true;
    (Sender == CodeEdit1 ? CodeEdit2 : CodeEdit1)->SetTopOffset(Sender->TopOffset());
    m_syncing = false;
    // The overview's position marker follows the left pane's TopOffset, so it is repainted after
    // every linked scroll.
    m_overview->update();
}

void TCompareMainForm::ToggleCodeEditModified(bool IsLeft, bool Modified)
{
    QLabel *caption = IsLeft ? m_captionLeft : m_captionRight;
    QWidget *bar = caption->parentWidget();
    QPalette pal = bar->palette();
    // A modified pane's caption bar gets a fixed tint. An unmodified one returns to the form's
    // Button colour.
    pal.setColor(QPalette::Window, Modified ? VeQColor(TColor(0xCCE0E0)) : palette().color(QPalette::Button));
    bar->setPalette(pal);
    (IsLeft ? mnuSaveFile1 : mnuSaveFile2)->setEnabled(Modified);
    (IsLeft ? m_tbSave1 : m_tbSave2)->setEnabled(Modified);
}

TCodeEdit *TCompareMainForm::ActivePane() const
{
    if (CodeEdit1->hasFocus())
        return CodeEdit1;
    if (CodeEdit2->hasFocus())
        return CodeEdit2;
    // With neither pane focused, this is the last pane that was entered. It can be null, and every
    // caller checks for that.
    return m_lastActive;
}

bool TCompareMainForm::CaretInClrBlk(TCodeEdit *Pane) const
{
    const int row = Pane->CaretPt().y();
    // Only with a comparison shown, and only for an in-range caret row whose kind is not rkNormal.
    return m_diffsShown && row >= 0 && row < Pane->Lines().Count() && Pane->Lines().GetLineObj(row).Kind != rkNormal;
}

void TCompareMainForm::UpdateCopyItems()
{
    TCodeEdit *pane = ActivePane();
    // Each copy direction needs the caret in a coloured block of its source pane, focus on that
    // pane, and a target pane that is not read-only.
    mnuCopyRight->setEnabled(m_diffsShown && pane == CodeEdit1 && CaretInClrBlk(CodeEdit1) && !CodeEdit2->ReadOnly);
    mnuCopyLeft->setEnabled(m_diffsShown && pane == CodeEdit2 && CaretInClrBlk(CodeEdit2) && !CodeEdit1->ReadOnly);
}

void TCompareMainForm::UpdateEditItems()
{
    TCodeEdit *pane = ActivePane();
    // Reads the active pane at the moment the Edit menu opens. aboutToHide turns the five items
    // back on afterwards.
    mnuUndo->setEnabled(pane && pane->CanUndo());
    mnuRedo->setEnabled(pane && pane->CanRedo());
    mnuCut->setEnabled(pane && pane->SelLength() > 0);
    mnuCopy->setEnabled(pane && pane->SelLength() > 0);
    // Paste is offered only when the clipboard holds text.
    mnuPaste->setEnabled(pane && !QApplication::clipboard()->text().isEmpty());
    UpdateCopyItems();
}

void TCompareMainForm::mnuNextClick()
{
    TCodeEdit *pane = ActivePane();
    const int row = GoToDiff(pane, true);
    if (row < 0)
        return;
    int first, last;
    // Gets the first and last row of the block the caret just moved to.
    TCompareModel::BlockAt(pane->Lines(), row, first, last);
    // If the block runs to or past the last visible row, the view scrolls so the block starts at
    // the top. Example: top 100 with 30 visible rows and a block ending at 135 gives 136 >= 130,
    // so row becomes the top.
    if (last + 1 >= pane->TopOffset() + pane->VisibleLines)
        pane->SetTopOffset(row);
}

void TCompareMainForm::mnuPrevClick()
{
    GoToDiff(ActivePane(), false);
}

int TCompareMainForm::GoToDiff(TCodeEdit *pane, bool next)
{
    // This also covers a null active pane.
    if (!pane || !m_diffsShown)
        return -1;
    const int caretRow = pane->CaretPt().y();
    const int row =
        next ? TCompareModel::NextDiff(pane->Lines(), caretRow) : TCompareModel::PrevDiff(pane->Lines(), caretRow);
    if (row < 0) {
        // Beeps and leaves the caret where it is when there is no further change in that
        // direction.
        QApplication::beep();
        return -1;
    }
    // The caret goes to column 0 of the change's first row. mnuNextClick then decides whether to
    // scroll.
    pane->SetCaretPt(QPoint(0, row));
    return row;
}

void TCompareMainForm::CopyBlockRight1Click()
{
    // The item is turned off first. UpdateCopyItems turns it back on when the caret next changes
    // and still sits in a block.
    mnuCopyRight->setEnabled(false);
    if (ActivePane() == CodeEdit1 && CaretInClrBlk(CodeEdit1))
        TCompareModel::CopyBlock(*CodeEdit1, *CodeEdit2, CodeEdit1->CaretPt().y());
}

void TCompareMainForm::CopyBlockLeft1Click()
{
    mnuCopyLeft->setEnabled(false);
    if (ActivePane() == CodeEdit2 && CaretInClrBlk(CodeEdit2))
        TCompareModel::CopyBlock(*CodeEdit2, *CodeEdit1, CodeEdit2->CaretPt().y());
}

namespace {

// Writes the bytes through the program's one save path; says why when it
// cannot, and the old file is then whole.
bool WriteThroughSavePath(const QString &FileName, const std::function<QByteArray()> &Bytes)
{
    // SaveFile reports success only if the callback wrote every byte. The bytes are built inside
    // the callback, so a save that fails before writing never builds them.
    try {
        return SaveFile(FileName, [&Bytes](QIODevice &out) {
            const QByteArray bytes = Bytes();
            return out.write(bytes) == bytes.size();
        });
    } catch (const EVeClassError &error) {
        // Only this error type is caught and shown as a message, and the result is then false.
        Error(error.Message());
    }
    return false;
}

} // namespace

bool TCompareMainForm::SaveFile(int Pane, const QString &FileName)
{
    TCodeEdit *pane = Pane == 1 ? CodeEdit1 : CodeEdit2;
    TCompareFile &form = m_model.File[Pane - 1];
    // Only a pane with unsaved edits is saved, and never during a compare.
    if (!pane->Lines().Modified() || m_comparing)
        return false;
    QString name = FileName;
    if (name.isEmpty())
        name = OnSaveFileName ? OnSaveFileName(form.FileName)
                              : GetSaveFileName(this, form.FileName);
    if (name.isEmpty())
        return false;
    // The questions a document window asks before the same save.
    const QFileInfo target(name);
    // This warns when saving over the loaded file if the copy on disk has changed since it was
    // loaded, by comparing the time recorded in form.Age.
    if (target.absoluteFilePath() == form.FileName && target.exists() && target.lastModified() != form.Age &&
        QuestionDefaultNo(OverwriteChangedQuestion(name)) != mrYes)
        return false;
    if (IsReadOnlyFile(name) && QuestionDefaultNo(OverwriteReadOnlyQuestion(name)) != mrYes)
        return false;
    // A copy of the file record, so switching to UTF-8 applies to this save and leaves the model's
    // record unchanged.
    TCompareFile saved = form;
    // When the pane's text does not fit the file's encoding, an ANSI file can be saved as UTF-8
    // (Yes), saved as ANSI anyway (No), or the save is cancelled. Any other encoding is saved only
    // on Yes.
    if (!TCompareModel::PaneFits(form, pane->Lines())) {
        const bool ansi = form.Encoding == ceAnsi;
        const int answer = QuestionCancel(ansi ? LossySaveQuestion(seAnsi, QStringLiteral("ANSI (windows-1252)"))
                                               : LossySaveQuestion(seUTF8));
        if (ansi && answer == mrYes) {
            // No mark: PHP would send it before any header.
            saved.Encoding = ceUtf8;
            saved.WithBOM = false;
        } else if (answer != (ansi ? mrNo : mrYes)) {
            return false;
        }
    }
    if (!WriteThroughSavePath(name, [&] { return TCompareModel::PaneBytes(saved, pane->Lines()); }))
        return false;
    // Modified is cleared only after the bytes are written, so a failed save keeps the edits
    // marked.
    pane->Lines().SetModified(false);
    ToggleCodeEditModified(Pane == 1, false);
    // Reloads the saved file into its pane, so the pane shows what is on disk. With a comparison
    // shown, this ends it the way any load does.
    DoOpenFile(name, Pane == 1);
    return true;
}

bool TCompareMainForm::SaveReport(const QString &FileName)
{
    // The report is built from both panes' current rows and the current time.
    const QStringList lines = m_model.Report(CodeEdit1->Lines(), CodeEdit2->Lines(), QDateTime::currentDateTime());
    return WriteThroughSavePath(FileName,
                                [&] { return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8(); });
}

void TCompareMainForm::SetSplitHorizontally(bool Value)
{
    // "Horizontally" means the split line runs across, so the panes are stacked, which is the
    // splitter's Vertical orientation.
    m_splitter->setOrientation(Value ? Qt::Vertical : Qt::Horizontal);
    mnuCopyRight->setText(Value ? QStringLiteral("Copy Block &Down") : QStringLiteral("Copy Block &Right"));
    // The copy commands take Down/Up names and Ctrl+Alt+D/U in the stacked layout. eventFilter
    // still accepts Ctrl+Alt+Right/Left in both layouts.
    mnuCopyRight->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | (Value ? Qt::Key_D : Qt::Key_R)));
    mnuCopyLeft->setText(Value ? QStringLiteral("Copy Block &Up") : QStringLiteral("Copy Block &Left"));
    mnuCopyLeft->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | (Value ? Qt::Key_U : Qt::Key_L)));
    // Splits the space evenly along the new orientation.
    const int half = (Value ? m_splitter->height() : m_splitter->width()) / 2;
    m_splitter->setSizes({half, half});
    if (TCodeEdit *pane = ActivePane())
        pane->SetCaretPt(pane->CaretPt());
}

void TCompareMainForm::SetMessage(const QString &Text)
{
    m_message->setText(Text);
    // repaint draws the label at once, where update would wait, so progress text can appear while
    // mnuCompareClick is still inside the compare.
    m_message->repaint();
}

QString TCompareMainForm::StatusText() const
{
    return m_message->text();
}

void TCompareMainForm::UpdateLegend()
{
    // The same index order as the labels created in the constructor.
    const TColor colors[3] = {Colors.Add, Colors.Mod, Colors.Del};
    for (int i = 0; i < 3; ++i) {
        QPalette pal = m_legend[i]->palette();
        pal.setColor(QPalette::Window, VeQColor(colors[i]));
        pal.setColor(QPalette::WindowText, Qt::black);
        m_legend[i]->setPalette(pal);
    }
}

bool TCompareMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+Alt with the Right or Left arrow copies the block at the caret, in
    // either layout; the key then still reaches the pane.
    if (event->type() == QEvent::KeyPress && (watched == CodeEdit1 || watched == CodeEdit2) && m_diffsShown) {
        // Only key presses on either pane reach this cast, and only while a comparison is shown.
        const auto *key = static_cast<QKeyEvent *>(event);
        const auto mods = key->modifiers();
        if ((mods & Qt::ControlModifier) && (mods & Qt::AltModifier)) {
            // The copy commands check the active pane themselves, so a block is copied only from
            // the pane that has focus.
            if (key->key() == Qt::Key_Right && CaretInClrBlk(CodeEdit1))
                CopyBlockRight1Click();
            else if (key->key() == Qt::Key_Left && CaretInClrBlk(CodeEdit2))
                CopyBlockLeft1Click();
        }
    }
    // Returning the base result lets the key go on to the pane after any copy.
    return QMainWindow::eventFilter(watched, event);
}

bool TCompareMainForm::QueryClose()
{
    // A running compare blocks closing.
    if (m_comparing)
        return false;
    for (int side = 1; side <= 2; ++side) {
        TCodeEdit *pane = side == 1 ? CodeEdit1 : CodeEdit2;
        if (!pane->Lines().Modified())
            continue;
        const int answer =
            QuestionCancel(QStringLiteral("Save the changes to %1?").arg(m_model.File[side - 1].FileName));
        // Yes saves, and a failed or refused save stops the close. No skips this pane. Any other
        // answer cancels the close.
        if (answer == mrYes ? !SaveFile(side) : answer != mrNo)
            return false;
    }
    // Tells closeEvent that the questions were already answered, so a close after a call from
    // outside does not ask again.
    m_closeAgreed = true;
    return true;
}

void TCompareMainForm::closeEvent(QCloseEvent *event)
{
    // Close asks its questions once, unless QueryClose already agreed.
    if (!m_closeAgreed && !QueryClose()) {
        event->ignore();
        return;
    }
    // Options are saved only when the close goes ahead.
    SaveOptionsToIni();
    event->accept();
}

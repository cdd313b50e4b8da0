#include "shell/EditorForm.h"

#include "editcore/VeEditKbdHandler.h"
#include "editcore/VeTypingAids.h"
#include "editor/CustomVeEdit.h"
#include "highlight/VeMultiSyn.h"
#include "http/PreviewUrl.h"
#include "platform/Functions.h"
#include "settings/Configuration.h"
#include "settings/EditorConfiguration.h"
#include "settings/MessageBoxes.h"
#include "shell/EditorModule.h"
#include "shell/FileReplace.h"
#include "platform/OwnedFile.h"
#include "platform/SameFile.h"
#include "shell/MdiTabControl.h"
#include "text/VeAnsiCodec.h"
#include "text/VeBackgroundRead.h"
#include "text/VeError.h"
#include "text/VeFileSave.h"
#include "shell/LongWork.h"
#include "text/VeTextFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <optional>
#include <utility>

namespace {

const QString kGeneral = QStringLiteral("General");
const QString kBackup = QStringLiteral("Backup");
const QString kReloadQuestion = QStringLiteral("Reload File and Lose Changes ?");

// The questions before a save go through the message boxes' question whose
// default is Cancel and which no typed letter answers.
int DefaultSaveQuestion(const QString &text, const QString &caption)
{
    return QuestionCancel(text, caption);
}

TEditorForm::TSaveQuestion &SaveQuestion()
{
    static TEditorForm::TSaveQuestion question = DefaultSaveQuestion;
    return question;
}

// A setting, or its default while there are no settings.
template <class T> T ReadSetting(const QString &section, const QString &key, const T &defaultValue)
{
    return Configuration ? Configuration->Read(section, key, defaultValue) : defaultValue;
}

bool FileExists(const QString &name)
{
    return !name.isEmpty() && QFileInfo(name).isFile();
}

QFont DefaultEditorFont()
{
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

QFont FontOf(const TFontData &data)
{
    QFont font(data.Name, data.Size);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setBold(data.Style.Contains(fsBold));
    font.setItalic(data.Style.Contains(fsItalic));
    font.setUnderline(data.Style.Contains(fsUnderline));
    font.setStrikeOut(data.Style.Contains(fsStrikeOut));
    return font;
}

// The encoding of settings "General" "Encoding" (0: as found, else the
// encoding n - 1).
void ApplyDefaultEncoding(TVeEditStringList &lines)
{
    const int encoding = ReadSetting(QStringLiteral("General"), QStringLiteral("Encoding"), 0);
    if (encoding >= 1 && encoding <= 4)
        lines.SetEncoding(TVeEncoding(encoding - 1));
}

qint64 &BackgroundLoadSize()
{
    static qint64 size = qint64(4) << 20;
    return size;
}

// A file being read before a window asked for it, and the file as it was
// when the read began.
struct TPreRead {
    QString Name; // as the window will be named
    std::optional<TFileId> File;
    QDateTime Modified;
    qint64 Size = 0;
    std::unique_ptr<TVeBackgroundRead> Read;
};

std::vector<TPreRead> &PreReads()
{
    static std::vector<TPreRead> reads;
    return reads;
}

// A transfer of the document for the time of a scope: counted, and long
// work, like a save. It runs the event loop until the server is done; what
// arrives meanwhile (a request to end the program, a hand-over, the timed
// save) waits for its end, and then finds the document saved or not.
class TTransferCount
{
public:
    explicit TTransferCount(int &count) : m_count(count) { ++m_count; }
    ~TTransferCount() { --m_count; }
    TTransferCount(const TTransferCount &) = delete;
    TTransferCount &operator=(const TTransferCount &) = delete;

private:
    int &m_count;
    const TLongWork m_work;
};

} // namespace

TEditorForm::TSaveQuestion TEditorForm::SetSaveQuestion(TSaveQuestion question)
{
    TSaveQuestion old = SaveQuestion();
    SaveQuestion() = question ? std::move(question) : TSaveQuestion(DefaultSaveQuestion);
    return old;
}

qint64 TEditorForm::SetBackgroundLoadSize(qint64 bytes)
{
    return std::exchange(BackgroundLoadSize(), bytes);
}

void TEditorForm::PreRead(const QString &fileName)
{
    // A thread a file: a long list of names reads the rest as they are loaded.
    constexpr size_t kMaxPreReads = 8;
    const QFileInfo info(fileName);
    if (!info.isFile() || PreReads().size() >= kMaxPreReads)
        return;
    const QString name = DocumentFileName(fileName);
    for (const TPreRead &read : PreReads())
        if (read.Name == name)
            return;
    PreReads().push_back(
        {name, FileIdOf(name), info.lastModified(), info.size(), std::make_unique<TVeBackgroundRead>(name)});
}

void TEditorForm::DropPreReads()
{
    PreReads().clear();
}

std::unique_ptr<TVeBackgroundRead> TEditorForm::TakePreRead(const QString &fileName)
{
    std::vector<TPreRead> &reads = PreReads();
    const QString name = DocumentFileName(fileName);
    for (auto it = reads.begin(); it != reads.end(); ++it)
        if (it->Name == name) {
            std::unique_ptr<TVeBackgroundRead> read = std::move(it->Read);
            const QFileInfo now(name);
            const bool unchanged = it->File && FileIdOf(name) == it->File && now.lastModified() == it->Modified &&
                                   now.size() == it->Size;
            reads.erase(it);
            // A file written to since the read began is read again, and so
            // is a name that leads to another file now.
            return unchanged ? std::move(read) : nullptr;
        }
    return nullptr;
}

// ---------------------------------------------------------------- creation

TEditorForm::TEditorForm(TDocumentHost &host, QWidget *parent) : QWidget(parent), m_host(host)
{
    QFont formFont(QStringLiteral("Verdana"), 8);
    setFont(formFont);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Editor = new TVeEdit(this);
    m_typingAids = std::make_unique<TVeTypingAids>(*Editor);
    layout->addWidget(Editor);
    setFocusProxy(Editor);

    Editor->SetFont(DefaultEditorFont());
    Editor->Gutter()->SetAutoSize(true);
    Editor->Gutter()->SetWidth(24);
    Editor->Gutter()->SetGradient(true);
    Editor->BookMarkOptions()->SetGlyphsVisible(false);
    Editor->SetScrollHintFormat(shfTopToBottom);
    Editor->SetWantTabs(true);
    Editor->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(Editor, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (QMenu *menu = m_host.TextEditorPopup())
            menu->popup(Editor->mapToGlobal(at));
    });
    Editor->OnChange = [this](TVeEditCore *) {
        // An edit ends the mark of the line that Go To Line went to.
        ClearMatchedLine();
        DoEditorChange();
    };
    Editor->viewport()->installEventFilter(this);
    Editor->OnStatusChange = [this](TVeEditCore *, TVeStatusChanges changes) {
        const bool all = changes & scAll;
        // Reports may come after the key that moved the caret is done: what
        // counts is where the caret stands now.
        if (all)
            m_typingAids->Clear();
        else if (changes & (scCaretX | scCaretY))
            m_typingAids->CaretMoved();
        if (all || (changes & (scCaretX | scCaretY))) {
            UpdateStatusPanel(0, QString::asprintf("%6d:%3d", Editor->CaretY(), Editor->CaretX()));
            // So does moving the caret on from where Go To Line put it.
            if (MatchedLine > 0 && Editor->CaretXY() != m_matchedCaret)
                ClearMatchedLine();
        }
        if (all || (changes & scInsertMode))
            UpdateStatusPanel(3, Editor->InsertMode() ? QStringLiteral("Insert") : QStringLiteral("Overwrite"));
        if (all || (changes & (scModified | scSelection)))
            DoEditorChange();
    };
    Editor->OnSpecialLineColors = [this](TCustomVeEdit *, int line, bool &special, TColor &foreground,
                                         TColor &background) {
        if (MatchedLine > 0 && line == MatchedLine) {
            special = true;
            foreground = MatchedLineFG;
            background = MatchedLineBG;
        }
        // A bookmark's colours win over the marked line's.
        if (EditorConfiguration && LineHasBookmark(line)) {
            special = true;
            foreground = EditorConfiguration->GetColor(TEditorColor::ecBookmarkFG);
            background = EditorConfiguration->GetColor(TEditorColor::ecBookmarkBG);
        }
    };
    Editor->OnKeyPress = [this](TVeEditCore *, QChar &key) { DoEditorKeyPress(key); };
    Editor->OnPaintTransient = [this](TCustomVeEdit *, QPainter &canvas, TTransientType transientType) {
        DoEditorPaintTransient(canvas, transientType);
    };
    Editor->KbdHandler()->AddKeyDownHandler(TVeKeyDownHandler(
        this, [this](QObject *, TVirtualKey &key, TShiftState shift) { DoEditorKeyDown(key, shift); }));
    Editor->OnReplaceText = [this](TVeEditCore *, const QString &search, const QString &replace, int line, int column,
                                   TVeReplaceAction &action) {
        action = DoEditorReplaceText(search, replace, line, column);
    };

    // A new document is UTF-8 without a mark (PHP would send a mark before
    // any header) until a file says otherwise.
    Editor->Lines()->SetEncoding(seUTF8);
    Editor->Lines()->SetWithBOM(false);

    LoadEditorOptions();
    setWindowTitle(QString());
    m_host.UpdateUserInterface(dcOpened);
    DoEditorChange();
}

TEditorForm::~TEditorForm()
{
    // A read still running is cancelled, not waited for: its thread touches
    // nothing of this window.
    m_read.reset();
    if (EditorModule && EditorModule->Editor() == Editor)
        EditorModule->SetEditor(nullptr);
    // The editor goes with this window's children, after this object's own
    // members and, when the host is closing, after the host's: what it reports
    // while it is taken down must reach neither.
    Editor->viewport()->removeEventFilter(this);
    Editor->OnChange = nullptr;
    Editor->OnStatusChange = nullptr;
    Editor->OnSpecialLineColors = nullptr;
    Editor->OnKeyPress = nullptr;
    Editor->OnPaintTransient = nullptr;
    Editor->OnReplaceText = nullptr;
}

void TEditorForm::LoadEditorOptions()
{
    if (!EditorConfiguration)
        return;
    const TEditorControlSettings settings = EditorConfiguration->ControlSettings();
    Editor->SetOptions(settings.Options);
    Editor->SetWordWrap(settings.WordWrap);
    Editor->Gutter()->SetShowLineNumbers(settings.LineNumbers);
    Editor->SetMaxUndo(settings.MaxUndo);
    Editor->SetExtraLineSpacing(settings.ExtraLineSpacing);
    Editor->SetTabWidth(settings.TabWidth);
    Editor->SetRightEdge(settings.RightEdge);
    Editor->SetActiveLineColor(settings.ActiveLineColor);
    Editor->SelectedColor()->SetBackground(settings.SelectionBackground);
    Editor->SelectedColor()->SetForeground(settings.SelectionForeground);
    if (!settings.Font.Name.isEmpty())
        Editor->SetFont(FontOf(settings.Font));
}

// ---------------------------------------------------------------- names

void TEditorForm::SetLocalFile(const QString &name)
{
    m_localFile = name;
    UpdateCaption();
}

void TEditorForm::SetNewDocument(const QString &name)
{
    m_newDocument = true;
    ApplyDefaultEncoding(*Editor->Lines());
    m_session = TFtpSession();
    m_remoteFile.clear();
    m_lastWriteDateTime = QDateTime();
    SetLocalFile(name);
}

bool TEditorForm::HasLocalFile() const
{
    return IsLocalFile() && !m_newDocument && FileExists(m_localFile);
}

void TEditorForm::SetRemoteFile(const QString &path)
{
    m_remoteFile = path;
    UpdateCaption();
}

void TEditorForm::SetSession(const TFtpSession &session)
{
    m_session = session;
    UpdateCaption();
}

QString TEditorForm::DocumentName() const
{
    return IsLocalFile() ? m_localFile : QStringLiteral("{%1}%2").arg(m_host.AccountHostName(m_session), m_remoteFile);
}

void TEditorForm::UpdateCaption()
{
    QString caption = DocumentName();
    if (!caption.isEmpty() && Editor->Modified())
        caption += u'*';
    setWindowTitle(caption);
    if (TMdiTabControl *tabs = m_host.FileTabs())
        tabs->UpdateTab(this);
}

void TEditorForm::DoEditorChange()
{
    TDocumentState state;
    state.CanUndo = Editor->CanUndo();
    state.CanRedo = Editor->CanRedo();
    state.Selection = Editor->SelAvail();
    state.Modified = Editor->Modified();
    m_host.UpdateDocumentState(this, state);
    UpdateStatusPanel(4, Editor->Modified() ? QStringLiteral("Modified") : QString());
    QString caption = windowTitle();
    if (!caption.isEmpty()) {
        caption.remove(u'*');
        if (Editor->Modified())
            caption += u'*';
        if (caption != windowTitle()) {
            setWindowTitle(caption);
            if (TMdiTabControl *tabs = m_host.FileTabs())
                tabs->UpdateTab(this);
        }
    }
}

// ---------------------------------------------------------------- encoding and line breaks

const TVeStoredForm &TEditorForm::StoredForm() const
{
    return Editor->Lines()->StoredForm();
}

void TEditorForm::SetEncoding(TVeEncoding value)
{
    if (value == Encoding() || !TextComplete())
        return;
    // UTF-16 is written with its mark; a switch to UTF-8 writes none until the
    // user asks for one, as a new document: PHP would send the mark before
    // any header.
    if (value == seUTF16LE || value == seUTF16BE)
        Editor->Lines()->SetWithBOM(true);
    else if (value == seUTF8)
        Editor->Lines()->SetWithBOM(false);
    Editor->Lines()->SetEncoding(value);
    Editor->SetModified(true);
    UpdateStatusBar();
}

void TEditorForm::SetWithBOM(bool value)
{
    if (value == WithBOM() || !TextComplete())
        return;
    const bool wrote = StoredForm().WritesBOM();
    Editor->Lines()->SetWithBOM(value);
    // A mark added or dropped is a change the user can save.
    if (StoredForm().WritesBOM() != wrote) {
        Editor->SetModified(true);
        UpdateStatusBar();
    }
}

void TEditorForm::SetLineEndings(TVeEditFileFormat value)
{
    if (value == GetLineEndings() || !TextComplete())
        return;
    Editor->Lines()->SetFileFormat(value);
    Editor->SetModified(true);
    UpdateStatusBar();
}

// ---------------------------------------------------------------- file times

QDateTime TEditorForm::GetLastWriteDateTime() const
{
    const QFileInfo info(m_localFile);
    return info.exists() ? info.lastModified().toUTC() : QDateTime();
}

bool TEditorForm::IsModifiedExternally() const
{
    if (!HasLocalFile())
        return false;
    if (GetLastWriteDateTime() != m_lastWriteDateTime)
        return true;
    // A file replaced within the same second, or written without a new time.
    struct stat st {
    };
    return m_lastWriteDateTime.isValid() && ::stat(QFile::encodeName(m_localFile).constData(), &st) == 0 &&
           (qint64(st.st_size) != m_diskSize || quint64(st.st_ino) != m_diskInode ||
            qint64(st.st_mtim.tv_nsec) != m_diskTimeNs);
}

TEditorForm::TDiskStamp TEditorForm::ReadDiskStamp() const
{
    TDiskStamp stamp;
    struct stat st {
    };
    if (HasLocalFile() && ::stat(QFile::encodeName(m_localFile).constData(), &st) == 0) {
        stamp.Time = GetLastWriteDateTime();
        stamp.Size = st.st_size;
        stamp.Inode = st.st_ino;
        stamp.TimeNs = st.st_mtim.tv_nsec;
    }
    return stamp;
}

void TEditorForm::DeclineDiskChange()
{
    m_declinedDisk = ReadDiskStamp();
}

bool TEditorForm::DiskChangeDeclined() const
{
    return m_declinedDisk.Time.isValid() && ReadDiskStamp() == m_declinedDisk;
}

TEditorForm::TDiskStamp TEditorForm::LoadedDiskStamp() const
{
    return TDiskStamp{m_lastWriteDateTime, m_diskSize, m_diskInode, m_diskTimeNs};
}

void TEditorForm::SetLoadedDiskStamp(const TDiskStamp &stamp)
{
    m_lastWriteDateTime = stamp.Time;
    m_diskSize = stamp.Size;
    m_diskInode = stamp.Inode;
    m_diskTimeNs = stamp.TimeNs;
}

void TEditorForm::RememberDiskState()
{
    m_declinedDisk = TDiskStamp();
    m_lastWriteDateTime = HasLocalFile() ? GetLastWriteDateTime() : QDateTime();
    struct stat st {
    };
    if (m_lastWriteDateTime.isValid() && ::stat(QFile::encodeName(m_localFile).constData(), &st) == 0) {
        m_diskSize = st.st_size;
        m_diskInode = st.st_ino;
        m_diskTimeNs = st.st_mtim.tv_nsec;
    } else {
        m_diskSize = -1;
        m_diskInode = 0;
        m_diskTimeNs = 0;
    }
}

// ---------------------------------------------------------------- loading

void TEditorForm::LoadFromFileIn(const QString &fileName)
{
    // A file read ahead (named on the command line) is taken as it was read;
    // where that read failed, the file is read again here, and a failure
    // here says why as any other does.
    bool taken = false;
    if (const std::unique_ptr<TVeBackgroundRead> read = TakePreRead(fileName)) {
        try {
            TVeTextRead text = read->Take();
            text.Apply(*Editor->Lines());
            taken = true;
        } catch (const std::exception &) {
        }
    }
    if (!taken) {
        bool withBOM = false;
        // The buffer is replaced only once the whole file was read; it keeps
        // the encoding and mark it found.
        ::LoadFromFile(*Editor->Lines(), fileName, withBOM);
    }
    ApplyLoadSettings();
}

void TEditorForm::ApplyLoadSettings()
{
    const int lineEnding = ReadSetting(kGeneral, QStringLiteral("LineEnding"), 0);
    if (lineEnding >= 1 && lineEnding <= 4 && Editor->Lines()->FileFormat() != TVeEditFileFormat(lineEnding - 1))
        Editor->Lines()->SetFileFormat(TVeEditFileFormat(lineEnding - 1));
    // The default encoding is for new documents; a file keeps the one it was
    // found in (a PHP file forced to UTF-16 would no longer run).
    if (m_newDocument)
        ApplyDefaultEncoding(*Editor->Lines());
}

void TEditorForm::LoadFromFile(const QString &fileName, const TBufferCoord &position)
{
    TVeCustomHighlighter *old = Editor->Highlighter();
    Editor->SetHighlighter(nullptr);
    try {
        LoadFromFileIn(fileName);
    } catch (...) {
        Editor->SetHighlighter(old);
        throw;
    }
    RememberDiskState();
    LoadFinished(fileName, position);
}

void TEditorForm::LoadFinished(const QString &fileName, const TBufferCoord &position)
{
    Editor->SetWordWrap(m_host.WordWrapChecked());
    for (int i = 0; i < 10; ++i)
        Editor->ClearBookMark(i);
    Editor->Marks()->Clear();
    Editor->ClearUndo();
    Editor->SetModified(false);
    ChooseHighlighter(fileName);
    GotoLine(position);
    UpdateStatusBar();
    // A file opened behind a full-window view is frozen with the others.
    Editor->SetTextFrozen(m_host.TextFrozen());
}

void TEditorForm::BeginLoadFromFile(const QString &fileName, const TBufferCoord &position)
{
    m_read.reset();
    if (QFileInfo(fileName).size() < BackgroundLoadSize()) {
        LoadFromFile(fileName, position);
        return;
    }
    // Until the text is in, the window is empty and cannot be edited, so that
    // nothing typed could be lost or mixed with the text; a save is refused.
    Editor->SetHighlighter(nullptr);
    Editor->Lines()->Clear();
    Editor->ClearUndo();
    Editor->SetModified(false);
    Editor->SetReadOnly(true);
    m_loadFailed = false;
    m_readName = fileName;
    m_readPosition = position;
    // The file as it is now: a change while it is read counts as another
    // program's.
    RememberDiskState();
    if (!m_loadingLabel) {
        m_loadingLabel = new QLabel(Editor->viewport());
        m_loadingLabel->setMargin(8);
        m_progressTimer = new QTimer(this);
        m_progressTimer->setInterval(100);
        QObject::connect(m_progressTimer, &QTimer::timeout, this, [this] { ShowLoadProgress(); });
    }
    m_read = TakePreRead(fileName);
    if (!m_read)
        m_read = std::make_unique<TVeBackgroundRead>(fileName);
    m_read->SetDone([this] {
        // On the reading thread: the window hears of it through its event
        // loop (a read dropped with its window never calls), once long work
        // (a save, a Replace All) is done.
        QMetaObject::invokeMethod(
            this, [this] { TLongWork::WhenDone(this, [this] { BackgroundReadEnded(); }); }, Qt::QueuedConnection);
    });
    m_progressTimer->start();
    m_shownPercent = -1;
    ShowLoadProgress();
    m_loadingLabel->show();
    UpdateStatusBar();
}

void TEditorForm::ShowLoadProgress()
{
    if (!m_read)
        return;
    // Ten times a second while a large file is read: the label and the status
    // bar are laid out and painted again only when the figure (or the window
    // in front, which shows the status) has changed.
    const int percent = m_read->Percent();
    const QMdiSubWindow *front = m_host.MdiArea() ? m_host.MdiArea()->activeSubWindow() : nullptr;
    if (percent == m_shownPercent && front == m_shownFront)
        return;
    m_shownPercent = percent;
    m_shownFront = front;
    m_loadingLabel->setText(QStringLiteral("Loading... %1%").arg(percent));
    m_loadingLabel->adjustSize();
    m_host.ShowDocumentMessage(this, QStringLiteral("Loading %1... %2%").arg(ExtractFileNameEx(m_readName)).arg(percent),
                               false);
}

void TEditorForm::BackgroundReadEnded()
{
    // A read replaced or cancelled since leaves no news for this window.
    if (!m_read || !m_read->Finished())
        return;
    const std::unique_ptr<TVeBackgroundRead> read = std::move(m_read);
    m_progressTimer->stop();
    m_loadingLabel->hide();
    m_host.ShowDocumentMessage(this, QString(), false);
    try {
        TVeTextRead text = read->Take();
        text.Apply(*Editor->Lines());
    } catch (const std::exception &error) {
        // The window stays empty and read-only and refuses to save: it never
        // held the file. The host takes it away and says why.
        m_loadFailed = true;
        m_host.DocumentLoadFailed(this, LoadFailure(m_readName, error));
        return;
    }
    Editor->SetReadOnly(false);
    ApplyLoadSettings();
    LoadFinished(m_readName, m_readPosition);
}

QString TEditorForm::LoadFailure(const QString &fileName, const std::exception &error)
{
    const QString message = QString::fromUtf8(error.what());
    if (dynamic_cast<const EFOpenError *>(&error))
        return message;
    return QStringLiteral("Cannot read file \"%1\". %2").arg(QFileInfo(fileName).absoluteFilePath(), message);
}

void TEditorForm::ChooseHighlighter(const QString &fileName)
{
    Editor->SetHighlighter(EditorModule ? EditorModule->DetermineHighlighter(fileName) : nullptr);
}

bool TEditorForm::DoLoadFile()
{
    if (!TextComplete())
        return false;
    const TBufferCoord caret = Editor->CaretXY();
    try {
        LoadFromFileIn(m_localFile); // the text stays where the file cannot be read
    } catch (const std::exception &error) {
        Error(LoadFailure(m_localFile, error));
        return false;
    }
    for (int i = 0; i < 10; ++i)
        Editor->ClearBookMark(i);
    Editor->Marks()->Clear();
    Editor->ClearUndo();
    Editor->SetModified(false);
    Editor->SetCaretXY(caret);
    DoEditorChange();
    RememberDiskState();
    UpdateStatusBar();
    return true;
}

bool TEditorForm::DoDownloadFile()
{
    if (Loading())
        return false;
    QByteArray data;
    bool done;
    {
        const TTransferCount transfer(m_transfers);
        done = m_host.DownloadFile(m_session, m_remoteFile, data, m_remoteStamp);
    }
    if (!done)
        return false; // the host has shown the failure; the text stays
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    bool withBOM = false;
    LoadFromStream(*Editor->Lines(), buffer, withBOM);
    for (int i = 0; i < 10; ++i)
        Editor->ClearBookMark(i);
    Editor->Marks()->Clear();
    Editor->ClearUndo();
    Editor->SetModified(false);
    DoEditorChange();
    UpdateStatusBar();
    return true;
}

void TEditorForm::DoReloadFile()
{
    // The edits the reload would lose are kept on Enter.
    const auto ask = [this] {
        return Editor->Modified() ? QuestionDefaultNo(kReloadQuestion) : Question(kReloadQuestion);
    };
    if (!IsLocalFile()) {
        if (ask() == mrYes)
            DoDownloadFile();
    } else if (HasLocalFile()) {
        if (ask() == mrYes)
            DoLoadFile();
    }
}

void TEditorForm::ActivateThis()
{
    TMdiTabControl::ActivateForm(this);
}

bool TEditorForm::AlreadyOpened(const QString &fileName, const QString &remoteFile, const TFtpSession &session)
{
    if (session != m_session)
        return false;
    bool matches;
    if (m_newDocument)
        matches = false; // its name is no file
    else if (session.isNull())
        matches = m_remoteFile.isEmpty() && remoteFile.isEmpty() && SameDocumentFile(m_localFile, fileName);
    else
        matches = m_localFile.compare(fileName, Qt::CaseInsensitive) == 0 &&
                  m_remoteFile.compare(remoteFile, Qt::CaseInsensitive) == 0;
    if (!matches)
        return false;
    // Opening a file again is no request to lose its edits: Enter keeps them.
    // A frozen text (under a full-window view) is not reloaded, and nothing
    // is asked over the view. The question names the document: it comes
    // over whichever window is in front.
    if (Editor->Modified() && !Editor->TextFrozen() &&
        QuestionDefaultNo(QStringLiteral("%1\n%2").arg(IsLocalFile() ? m_localFile : m_remoteFile, kReloadQuestion)) ==
            mrYes) {
        if (IsLocalFile())
            DoLoadFile();
        else
            DoDownloadFile();
    } else {
        ActivateThis();
    }
    return true;
}

// ---------------------------------------------------------------- saving

bool TEditorForm::ConfirmEncoding(TVeLossPolicy &loss)
{
    loss = TVeLossPolicy::Refuse;
    // Only a code page needs the walk of the text first; a save in UTF-8
    // meets what it cannot carry as it writes (ConfirmLoss).
    TVeEditStringList &lines = *Editor->Lines();
    if (!EncodingNeedsCheck(Encoding()) || CanSaveInEncoding(lines, Encoding()))
        return true;
    if (m_unasked) {
        m_unaskedUncarried = true;
        return false;
    }
    const int answer = SaveQuestion()(LossySaveQuestion(seAnsi), QString::fromUtf16(kProductName));
    if (answer == mrYes) {
        // No mark: PHP would send it before any header.
        lines.SetEncoding(seUTF8);
        lines.SetWithBOM(false);
        UpdateStatusBar();
    } else if (answer == mrNo) {
        loss = TVeLossPolicy::Allow;
    } else {
        return false;
    }
    return true;
}

bool TEditorForm::ConfirmLoss()
{
    // Unpaired surrogates, which no UTF-8 text can hold.
    if (m_unasked) {
        m_unaskedUncarried = true;
        return false;
    }
    return SaveQuestion()(LossySaveQuestion(Encoding()), QString::fromUtf16(kProductName)) == mrYes;
}

bool TEditorForm::SaveToFile(const QString &fileName, const std::function<void()> &beforeWrite)
{
    if (!TextComplete() || m_saving)
        return false;
    // A large text takes a while to check and write: the status bar says
    // so on the screen before, and what came of it after. Meanwhile the
    // window repaints and its timers run about every 30 ms, without the
    // user's input (no key reaches the text before the save is done), and
    // the text is held as it is: what is written is one text. Nothing walks
    // the text before the pulse is on.
    const QString name = ExtractFileNameEx(fileName);
    m_host.ShowDocumentMessage(this, QStringLiteral("Saving %1...").arg(name), true);
    m_saving = true;
    const auto saved = qScopeGuard([this] { m_saving = false; });
    const TVeEditStringList::TSaveHold hold(*Editor->Lines());
    const TLongWorkPulse pulse;
    TVeLossPolicy loss;
    if (!ConfirmEncoding(loss)) {
        m_host.ShowDocumentMessage(this, QString(), false);
        return false;
    }
    // The backup copy comes once the text is known to be saved.
    if (beforeWrite)
        beforeWrite();
    try {
        try {
            ::SaveToFile(*Editor->Lines(), fileName, loss);
        } catch (const EVeEncoding &) {
            // The write met a character the encoding cannot carry and
            // stopped: the old file is as it was.
            if (loss == TVeLossPolicy::Allow || !ConfirmLoss()) {
                m_host.ShowDocumentMessage(this, QString(), false);
                return false;
            }
            ::SaveToFile(*Editor->Lines(), fileName, TVeLossPolicy::Allow);
        }
    } catch (const EVeClassError &error) {
        // A full disk, a refused permission, a folder gone: the user's to
        // know, with the system's reason. The old file is whole and the text
        // stays modified. The timed save opens no box: its note goes to the
        // status bar.
        m_host.ShowDocumentMessage(this, QStringLiteral("%1 was not saved").arg(name), false);
        if (m_unasked)
            m_unaskedNote = error.Message();
        else
            TellAfterSave(error.Message());
        return false;
    }
    m_host.ShowDocumentMessage(this, QStringLiteral("Saved %1").arg(name), false);
    return true;
}

void TEditorForm::TellAfterSave(const QString &message)
{
    // The keys typed during the save wait for the text until it is done (and
    // the long work it is part of, Save All or the questions of the end):
    // they reach it first, as after a save that succeeds, and the box comes
    // after them, from the event loop, instead of taking them. The events
    // served here come when no long work is on the stack (WhenDone runs only
    // then), so nothing they bring finds a document held; what arrives while
    // the box is open is served as at any other question.
    QMetaObject::invokeMethod(
        qApp,
        [message] {
            TLongWork::WhenDone(qApp, [message] {
                QCoreApplication::processEvents();
                Error(message);
            });
        },
        Qt::QueuedConnection);
}

bool TEditorForm::SaveToBytes(QByteArray &data)
{
    if (!TextComplete())
        return false;
    // The bytes of a large text take a while to check and make: the window
    // repaints meanwhile, as for a save to a file, the text held.
    const TVeEditStringList::TSaveHold hold(*Editor->Lines());
    const TLongWorkPulse pulse;
    TVeLossPolicy loss;
    if (!ConfirmEncoding(loss))
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    try {
        SaveToStream(*Editor->Lines(), buffer, loss);
    } catch (const EVeEncoding &) {
        if (loss == TVeLossPolicy::Allow || !ConfirmLoss())
            return false;
        buffer.seek(0);
        bytes.clear();
        SaveToStream(*Editor->Lines(), buffer, TVeLossPolicy::Allow);
    }
    data = bytes;
    return true;
}

void TEditorForm::PostSaveFile()
{
    if (IsLocalFile())
        RememberDiskState();
    Editor->SetModified(false);
    if (!EditorConfiguration || !EditorConfiguration->GetStates(TEditorState::eoUndoAfterSave))
        Editor->ClearUndo();
    DoEditorChange();
}

bool TEditorForm::DoSaveFile(bool forceBackup)
{
    if (!Editor->Modified())
        return true;
    if (!IsLocalFile())
        return DoUploadFile();
    if (!HasLocalFile())
        return DoSaveFileAs();
    if (!forceBackup)
        forceBackup = ReadSetting(kBackup, QStringLiteral("BackupLocalFiles"), false);
    // Another program's change, or a file marked read-only, is overwritten
    // only when the user says so.
    if (IsModifiedExternally() && (m_unasked || QuestionDefaultNo(OverwriteChangedQuestion(m_localFile)) != mrYes))
        return false;
    if (IsReadOnlyFile(m_localFile) && (m_unasked || QuestionDefaultNo(OverwriteReadOnlyQuestion(m_localFile)) != mrYes))
        return false;
    // The copy of a large file takes as long as its save, and repaints so:
    // it is made under the save's pulse, once the text is known to be saved.
    QString backupFailure;
    const auto backup = [this, &backupFailure] { backupFailure = BackupFile(); };
    if (!SaveToFile(m_localFile, forceBackup ? std::function<void()>(backup) : std::function<void()>()))
        return false;
    PostSaveFile();
    if (backupFailure.isEmpty()) {
        if (forceBackup)
            m_backupFailureTold = false;
    } else {
        const QString name = ExtractFileNameEx(m_localFile);
        if (m_unasked) {
            m_unaskedNote = QStringLiteral("saved without a backup copy: %1").arg(backupFailure);
        } else if (!m_backupFailureTold) {
            m_backupFailureTold = true;
            Warning(QStringLiteral("%1 was saved, but the backup copy could not be made.\n%2")
                        .arg(m_localFile, backupFailure));
        } else {
            m_host.ShowDocumentMessage(this, QStringLiteral("Saved %1 without a backup copy").arg(name), false);
        }
    }
    return true;
}

bool TEditorForm::CloseAnswered() const
{
    return m_closing || (m_declinedText && *m_declinedText == Editor->Lines()->TextStamp());
}

QString TEditorForm::SaveUnasked()
{
    // It may have been put off (a question, long work) since it was due: it
    // looks again now. A text that has nothing unsaved, or whose close the
    // user answered, is not written.
    if (!Editor->Modified() || CloseAnswered() || TransferRunning() || m_saving)
        return QString();
    const QString name = IsLocalFile() ? m_localFile : m_remoteFile;
    if (!TextComplete())
        return QStringLiteral("%1 is still loading").arg(name);
    if (IsLocalFile()) {
        // A new document would need a name, which is a question.
        if (m_newDocument)
            return QStringLiteral("%1 has no file yet").arg(name);
        if (!HasLocalFile())
            return QStringLiteral("%1 is no longer on disk").arg(name);
        if (IsModifiedExternally())
            return QStringLiteral("%1 has been changed by another program").arg(name);
        if (IsReadOnlyFile(m_localFile))
            return QStringLiteral("%1 is read-only").arg(name);
    }
    // Whether the encoding carries the text is learnt under the save's
    // pulse (a walk of a large text holds the window as long as its write).
    m_unasked = true;
    m_unaskedNote.clear();
    m_unaskedUncarried = false;
    bool saved = false;
    try {
        saved = IsLocalFile() ? DoSaveFile(true) : DoUploadFile();
    } catch (const std::exception &error) {
        m_unaskedNote = QString::fromUtf8(error.what());
    }
    m_unasked = false;
    if (m_unaskedUncarried)
        return QStringLiteral("%1 holds characters that its encoding cannot carry").arg(name);
    if (saved)
        return m_unaskedNote.isEmpty() ? QString() : QStringLiteral("%1 %2").arg(name, m_unaskedNote);
    return m_unaskedNote.isEmpty() ? QStringLiteral("%1 was not saved").arg(name)
                                   : QStringLiteral("%1 was not saved: %2").arg(name, m_unaskedNote);
}

bool TEditorForm::DoSaveFileAs()
{
    const QString folder = HasLocalFile() ? QFileInfo(m_localFile).absolutePath() : m_host.ProjectExplorerLocalPath();
    const QString name = m_host.PromptSaveFileName(ExtractFileNameEx(m_localFile), folder);
    if (name.isEmpty() || !SaveToFile(name))
        return false;
    m_newDocument = false;
    m_session = TFtpSession();
    m_remoteFile.clear();
    m_localFile = name;
    ChooseHighlighter(name);
    PostSaveFile();
    UpdateCaption();
    UpdateStatusBar();
    return true;
}

QString TEditorForm::CopyFileName(const QString &localFile, const QDateTime &time)
{
    const QString name = ExtractFileNameEx(localFile);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    return QStringLiteral("%1-%2%3").arg(base, time.toString(QStringLiteral("yyyyMMdd-HHmmss")), extension);
}

bool TEditorForm::SaveACopy()
{
    const QString name = m_host.PromptSaveFileName(CopyFileName(m_localFile, QDateTime::currentDateTime()),
                                                   QFileInfo(m_localFile).absolutePath());
    return !name.isEmpty() && SaveToFile(name);
}

QString TEditorForm::BackupFileName(const QString &folder, const QString &localFile)
{
    const QString name = ExtractFileNameEx(localFile);
    const qsizetype dot = name.indexOf(u'.');
    const QString base = dot < 0 ? QString() : name.left(dot);
    const QString extension = dot < 0 ? name : name.mid(dot + 1);
    QString path = folder;
    if (!path.endsWith(u'/'))
        path += u'/';
    return QStringLiteral("%1%2.~%3").arg(path, base, extension);
}

QString TEditorForm::SharedBackupFileName(const QString &folder, const QString &localFile)
{
    // Files of one name from different folders each keep their own backup:
    // the name carries a mark of the file's folder.
    const QFileInfo info(localFile);
    const QByteArray mark = QCryptographicHash::hash(QFile::encodeName(info.absolutePath()), QCryptographicHash::Md5)
                                .toHex()
                                .left(8);
    const QString name = info.fileName();
    const qsizetype dot = name.indexOf(u'.');
    const QString base = dot < 0 ? name : name.left(dot);
    const QString rest = dot < 0 ? QString() : name.mid(dot);
    return BackupFileName(folder, QStringLiteral("%1-%2%3").arg(base, QString::fromLatin1(mark), rest));
}

QString TEditorForm::BackupFile()
{
    QString backup;
    if (ReadSetting(kBackup, QStringLiteral("UseBackupPath"), false)) {
        QString folder = ReadSetting(kBackup, QStringLiteral("LocalBackupPath"), QString());
        if (folder.isEmpty())
            folder = QDir::tempPath();
        QDir().mkpath(folder);
        backup = SharedBackupFileName(folder, m_localFile);
    } else {
        backup = BackupFileName(QFileInfo(m_localFile).absolutePath(), m_localFile);
    }
    try {
        ReplaceFileWithCopy(m_localFile, backup);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

bool TEditorForm::DoUploadFile()
{
    // The timed save's upload shows no window, so the user may save while it
    // runs: one upload of a document at a time.
    if (TransferRunning()) {
        m_host.ShowDocumentMessage(
            this, QStringLiteral("%1 is being uploaded; save it again when that is done").arg(m_remoteFile), false);
        return false;
    }
    // The document's own encoding, byte-order mark and line breaks, as a
    // local save writes them.
    QByteArray data;
    if (!SaveToBytes(data))
        return false;
    const std::uint64_t textStamp = Editor->Lines()->TextStamp();
    const TVeStoredForm storedForm = StoredForm();
    bool done;
    {
        const TTransferCount transfer(m_transfers);
        TDocumentHost::TUploadCall call;
        call.Document = this;
        call.Unasked = m_unasked;
        // Another change on the server is overwritten only when the user
        // says so, as for a local file.
        call.AllowChanged = [this] {
            return !m_unasked && QuestionDefaultNo(OverwriteChangedQuestion(m_remoteFile)) == mrYes;
        };
        done = m_host.UploadFile(m_session, m_remoteFile, data, m_remoteStamp, call);
    }
    if (!done)
        return false; // shown by the host; the document stays modified
    // What was typed while the upload ran is not on the server yet.
    if (Editor->Lines()->TextStamp() == textStamp && StoredForm() == storedForm)
        PostSaveFile();
    return true;
}

QString TEditorForm::TemporaryFileName(const QString &fileName, int attempt)
{
    const qsizetype slash = fileName.lastIndexOf(u'/');
    const qsizetype dot = fileName.lastIndexOf(u'.');
    QString result = fileName;
    const QString mark = attempt > 0 ? QStringLiteral("~tmp%1~").arg(attempt) : QStringLiteral("~tmp~");
    result.insert(dot > slash ? dot : fileName.size(), mark);
    return result;
}

QString TEditorForm::SaveToTemporaryFile(const QString &folder)
{
    if (!TextComplete())
        return QString();
    const bool local = HasLocalFile();
    if (local && !Editor->Modified())
        return m_localFile;
    QString base;
    if (local) {
        base = m_localFile;
    } else {
        base = folder;
        if (!base.endsWith(u'/'))
            base += u'/';
        base += ExtractFileNameEx(m_localFile);
    }
    // The copy made last time goes first (where it is still ours), so that
    // its name is free again.
    DropTemporaryCopy();
    // The copy is as private as the document: its permission bits and group.
    int mode = -1, group = -1;
    struct stat document {};
    if (local && ::stat(QFile::encodeName(m_localFile).constData(), &document) == 0) {
        mode = int(document.st_mode & 0777);
        group = int(document.st_gid);
    }
    // A name that someone else holds (a file of the user's, a link) is not
    // touched: the next free one is taken.
    constexpr int kNameAttempts = 100;
    QString reason;
    m_temporaryCopy = CreateOwnedFile([&base](int attempt) { return TemporaryFileName(base, attempt); },
                                      kNameAttempts, mode, group,
                                      [this](QIODevice &out) {
                                          SaveToStream(*Editor->Lines(), out);
                                          return true;
                                      },
                                      &reason);
    if (!m_temporaryCopy.Valid())
        throw EFCreateError(QStringLiteral("No copy of the unsaved text can be made in the folder \"%1\" (as \"%2\"): "
                                           "%3. Save the document first, or make the folder writable.")
                                .arg(QFileInfo(base).absolutePath(), QFileInfo(TemporaryFileName(base)).fileName(),
                                     reason));
    if (Configuration)
        Configuration->AddToTemporaryFiles(m_temporaryCopy);
    return m_temporaryCopy.Path;
}

void TEditorForm::DropTemporaryCopy()
{
    if (!m_temporaryCopy.Valid())
        return;
    if (Configuration)
        Configuration->RemoveTemporaryFile(m_temporaryCopy.Path);
    else
        RemoveOwnedFile(m_temporaryCopy);
    m_temporaryCopy = TOwnedFile();
}

// ---------------------------------------------------------------- preview requests

QString TEditorForm::URLEncode(const QString &text)
{
    // A parameter without "=" is a name; its encoding is the name's alone.
    const QByteArray encoded = EncodeRequestParameters({text});
    return QString::fromLatin1(encoded.left(encoded.size() - 1));
}

QString TEditorForm::GetRequestData() const
{
    const QString text = QString::fromLatin1(EncodeRequestParameters(RequestParameters));
    if (text.isEmpty() || RequestMethod != rmGet)
        return text;
    return u'?' + text;
}

QByteArray TEditorForm::GetPostData() const
{
    // The body bytes as typed: no closing NUL, which PHP would take as part of the last value.
    return EncodeRequestParameters(RequestParameters);
}

// ---------------------------------------------------------------- caret and status

void TEditorForm::GotoLine(const TBufferCoord &position)
{
    // A jump asked for while the text loads is where the load ends up.
    if (Loading()) {
        m_readPosition = position;
        return;
    }
    Editor->SetTopLine(position.Line - Editor->VisibleRows() / 3);
    Editor->SetCaretXY(position);
    if (MatchedLine > 0)
        Editor->InvalidateLine(MatchedLine);
    MatchedLine = position.Line;
    m_matchedCaret = Editor->CaretXY();
    if (EditorConfiguration) {
        MatchedLineBG = EditorConfiguration->GetColor(TEditorColor::ecMatchedLineBG);
        MatchedLineFG = EditorConfiguration->GetColor(TEditorColor::ecMatchedLineFG);
    }
    Editor->InvalidateLine(MatchedLine);
    Editor->EnsureCursorPosVisible();
}

void TEditorForm::ClearMatchedLine()
{
    if (MatchedLine <= 0)
        return;
    const int line = MatchedLine;
    MatchedLine = 0;
    Editor->InvalidateLine(line);
}

bool TEditorForm::eventFilter(QObject *watched, QEvent *event)
{
    // A click in the text ends the marked line.
    if (watched == Editor->viewport() && event->type() == QEvent::MouseButtonPress)
        ClearMatchedLine();
    return QWidget::eventFilter(watched, event);
}

QString TEditorForm::GetSelectedWord() const
{
    const QString word = Editor->SelAvail() ? Editor->SelText() : Editor->WordAtCursor();
    const auto codec = AnsiCodec();
    return codec->Decode(codec->Encode(word));
}

QString TEditorForm::GetHighlighterName() const
{
    TVeCustomHighlighter *highlighter = Editor->Highlighter();
    if (!highlighter)
        return QStringLiteral("--");
    if (dynamic_cast<TVeMultiSyn *>(highlighter))
        return TEditorModule::ComponentName(highlighter).replace(u'_', u'+');
    return highlighter->GetLanguageName();
}

void TEditorForm::UpdateStatusPanel(int index, const QString &text)
{
    // The status bar speaks of the active document: a document behind it
    // (saved by the timer, changed by a replace, set free after a view) says
    // nothing there, and says all once it becomes the active one.
    const QMdiArea *area = m_host.MdiArea();
    const QMdiSubWindow *current = area ? area->currentSubWindow() : nullptr;
    if (current && current->widget() != this)
        return;
    m_host.UpdateStatusPanel(index, text);
}

void TEditorForm::UpdateStatusBar()
{
    static const char16_t *const lineEndings[] = {u"Win (CR+LF)", u"Unix (LF)", u"Mac (CR)", u"Unicode (LS)"};
    static const char16_t *const encodings[] = {u"UTF8", u"UTF16 - LE", u"UTF16 - BE", u"ANSI"};
    UpdateStatusPanel(0, QString::asprintf("%6d:%3d", Editor->CaretY(), Editor->CaretX()));
    UpdateStatusPanel(1, QString::fromUtf16(lineEndings[GetLineEndings() & 3]));
    UpdateStatusPanel(2, QString::fromUtf16(encodings[Encoding() & 3]));
    UpdateStatusPanel(3, Editor->InsertMode() ? QStringLiteral("Insert") : QStringLiteral("Overwrite"));
    UpdateStatusPanel(4, Editor->Modified() ? QStringLiteral("Modified") : QString());
    UpdateStatusPanel(5, GetHighlighterName());
}

// ---------------------------------------------------------------- window events

void TEditorForm::FormActivate()
{
    DoEditorChange();
    if (TMdiTabControl *tabs = m_host.FileTabs())
        tabs->ChildActivated(this);
    if (EditorModule)
        EditorModule->SetEditor(Editor);
    UpdateStatusBar();
}

bool TEditorForm::FormCloseQuery()
{
    // The transfer or the save runs on with this window's text and ends in it.
    if (m_transfers > 0 || m_saving)
        return false;
    if (!Editor->Modified())
        return true;
    const QString text = QStringLiteral("Save changes to %1 ?").arg(IsLocalFile() ? m_localFile : m_remoteFile);
    const int answer = SaveQuestion()(text, QString::fromUtf16(kProductName));
    if (answer == mrNo) {
        m_declinedText = Editor->Lines()->TextStamp();
        return true;
    }
    if (answer != mrYes)
        return false;
    // A document whose save did not happen stays open.
    try {
        return DoSaveFile(false);
    } catch (const std::exception &error) {
        Error(QString::fromUtf8(error.what()));
        return false;
    }
}

void TEditorForm::FormClose()
{
    m_host.UpdateUserInterface(dcClosed);
    if (HasLocalFile() && Configuration)
        Configuration->UpdateRecentFilesList(m_localFile, false);
    if (TMdiTabControl *tabs = m_host.FileTabs())
        tabs->RemoveTab(this);
    if (EditorModule && EditorModule->Editor() == Editor)
        EditorModule->SetEditor(nullptr);
    auto *window = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (!window)
        deleteLater();
    else if (!window->testAttribute(Qt::WA_DeleteOnClose))
        window->deleteLater();
}

void TEditorForm::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    m_closing = true;
    FormClose();
    event->accept();
}

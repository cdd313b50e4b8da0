#pragma once
// The program's main window on the offscreen platform with fresh settings and
// files in temporary folders, the message boxes scripted (questions take the
// queued answers, then No) and the FTP transfers replaced by counters (or,
// for a test that asks, the uploads real).

#include "editor/CustomVeEdit.h"
#include "shell/EditorForm.h"
#include "shell/EditorModule.h"
#include "shell/MainForm.h"
#include "shell/Startup.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "settings/MessageBoxes.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

// The main window with its FTP transfers replaced.
class TTestMainForm : public TMainForm
{
public:
    using TMainForm::TMainForm;

    bool UploadFile(const QUuid &session, const QString &remoteFile, const QByteArray &data, TRemoteStamp &stamp,
                    const TUploadCall &call) override
    {
        if (RealUploads)
            return TMainForm::UploadFile(session, remoteFile, data, stamp, call);
        Uploads.append(remoteFile);
        UploadedData = data;
        if (DuringTransfer)
            DuringTransfer();
        return true;
    }
    bool DownloadFile(const QUuid &, const QString &, QByteArray &, TRemoteStamp &) override { return false; }
    // Files dropped on the window.
    void Drop(QDropEvent &drop) { dropEvent(&drop); }

    // Uploads go to the account's server, as the program's do.
    bool RealUploads = false;
    QStringList Uploads;
    QByteArray UploadedData;
    std::function<void()> DuringTransfer;
};

struct TShownMessage {
    TMessageKind Kind;
    QString Text;
};

class MainFormFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_config.isValid());
        ASSERT_TRUE(m_files.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        // The trash of the tests is a folder of theirs.
        QDir().mkpath(m_config.filePath(QStringLiteral("data")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_config.filePath(QStringLiteral("data"))));
        m_previousPresenter = SetMessagePresenter([this](TMessageKind kind, const QString &text, const QString &) {
            Messages.push_back({kind, text});
            if (!IsQuestion(kind))
                return int(mrOk);
            if (Answers.empty())
                return int(mrNo);
            const int answer = Answers.front();
            Answers.pop_front();
            return answer;
        });
        m_previousSaveQuestion = TEditorForm::SetSaveQuestion([this](const QString &text, const QString &) {
            SaveQuestions.append(text);
            return SaveAnswer ? SaveAnswer(text) : int(mrNo);
        });
        m_previousCgiPath = Environment.CgiPath;
    }

    void TearDown() override
    {
        DestroyForm();
        SetMessagePresenter(m_previousPresenter);
        TEditorForm::SetSaveQuestion(m_previousSaveQuestion);
        Environment.CgiPath = m_previousCgiPath;
    }

    // Settings written before the window is made ("section", "key", "value").
    void Setting(const QString &section, const QString &key, const QString &value)
    {
        QDir().mkpath(m_config.filePath(QStringLiteral("Tallowmere/Vantora")));
        TIniFile settings(UserFile(QStringLiteral("settings.dat")));
        settings.WriteString(section, key, value);
    }

    void CreateForm()
    {
        Form = std::make_unique<TTestMainForm>(ProgramFolder());
        m_module = std::make_unique<TEditorModule>();
        EditorModule = m_module.get();
        m_module->DataModuleCreate();
        Form->resize(1000, 700);
    }

    void DestroyForm()
    {
        if (Form)
            for (TEditorForm *form : Form->DocumentWindows())
                delete form->parentWidget();
        EditorModule = nullptr;
        m_module.reset();
        Form.reset();
    }

    QString WriteFile(const QString &name, const QByteArray &content)
    {
        const QString path = m_files.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        return QFileInfo(path).canonicalFilePath();
    }

    static QByteArray ReadFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString FilesPath() const { return QFileInfo(m_files.path()).canonicalFilePath(); }
    QString UserFile(const QString &name) const
    {
        return m_config.filePath(QStringLiteral("Tallowmere/Vantora/") + name);
    }

    // Writes the file as another program would, with a last-write time that
    // differs from the one the document knows.
    static void WriteElsewhere(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    }

    // Types text at the start of the document.
    static void Type(TEditorForm *form, const QString &text)
    {
        form->Editor->SetCaretXY(BufferCoord(1, 1));
        form->Editor->SetSelTextExternal(text);
    }

    // The questions asked so far, of any kind.
    std::vector<TShownMessage> Questions() const
    {
        std::vector<TShownMessage> questions;
        for (const TShownMessage &message : Messages)
            if (IsQuestion(message.Kind))
                questions.push_back(message);
        return questions;
    }

    // The texts of the boxes shown so far of one kind.
    QStringList MessagesOf(TMessageKind kind) const
    {
        QStringList texts;
        for (const TShownMessage &message : Messages)
            if (message.Kind == kind)
                texts.append(message.Text);
        return texts;
    }

    std::unique_ptr<TTestMainForm> Form;
    std::vector<TShownMessage> Messages;
    std::deque<int> Answers;
    QStringList SaveQuestions;
    // The answer to each question before a save ("Save changes to ... ?");
    // without it, No.
    std::function<int(const QString &text)> SaveAnswer;

private:
    QTemporaryDir m_config;
    QTemporaryDir m_files;
    std::unique_ptr<TEditorModule> m_module;
    TMessagePresenter m_previousPresenter;
    TEditorForm::TSaveQuestion m_previousSaveQuestion;
    QString m_previousCgiPath;
};

/*
 * Builds the globals that document-window tests need, inside a fresh temporary folder. The user
 * path, configuration, editor configuration, editor module and scripted host are created and
 * published through global pointers in dependency order. Message boxes and the save question are
 * replaced by hooks that record each text and answer from queues the test fills beforehand.
 * TearDown restores the previous hooks and frees everything in reverse order.
 */
#pragma once
// Settings, editor data module, scripted host and message boxes for document
// window tests, all in a fresh temporary folder.

#include "common/QtPrint.h"
#include "ScriptedHost.h"

#include "editor/CustomVeEdit.h"
#include "settings/Configuration.h"
#include "settings/EditorConfiguration.h"
#include "settings/MessageBoxes.h"
#include "platform/Paths.h"
#include "shell/EditorModule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

class DocumentFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The trailing slash lets the configurations append file names such as "settings.dat"
        // directly.
        Paths.UserPath = dir.path() + u'/';
        config = std::make_unique<TConfiguration>(Paths.UserPath, Paths.UserPath);
        ::Configuration = config.get();
        editorConfig = std::make_unique<TEditorConfiguration>(Paths.UserPath + QStringLiteral("settings.dat"));
        ::EditorConfiguration = editorConfig.get();
        module = std::make_unique<TEditorModule>();
        ::EditorModule = module.get();
        // Called only after EditorModule is published, so anything this call reaches can find the
        // module through the global.
        module->DataModuleCreate();
        host = std::make_unique<ScriptedHost>();
        // Non-questions are answered mrOk. A question takes the next queued answer, or mrNo when
        // the queue is empty. The previous presenter is kept for TearDown.
        oldPresenter = SetMessagePresenter([this](TMessageKind kind, const QString &text, const QString &) {
            messages.append(text);
            kinds.push_back(kind);
            if (!IsQuestion(kind))
                return int(mrOk);
            if (answers.empty())
                return int(mrNo);
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
        // The question is recorded as text, "|" and caption. With no answer queued it gets
        // mrCancel, so an unexpected save question does not lead to a save.
        oldQuestion = TEditorForm::SetSaveQuestion([this](const QString &text, const QString &caption) {
            saveQuestions.append(text + u'|' + caption);
            if (saveAnswers.empty())
                return int(mrCancel);
            const int answer = saveAnswers.front();
            saveAnswers.pop_front();
            return answer;
        });
    }

    void TearDown() override
    {
        // Teardown runs in SetUp's reverse order: the host goes first, then the hooks are
        // restored, and each global is cleared before its object is freed.
        host.reset();
        TEditorForm::SetSaveQuestion(oldQuestion);
        SetMessagePresenter(oldPresenter);
        module.reset();
        ::EditorConfiguration = nullptr;
        editorConfig.reset();
        ::Configuration = nullptr;
        config.reset();
    }

    QString Path(const QString &name) const { return dir.filePath(name); }

    void WriteFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QByteArray ReadFile(const QString &name) const
    {
        // Absolute paths are used as given; other names are taken as relative to the temporary
        // folder.
        QFile file(name.startsWith(u'/') ? name : Path(name));
        // An unreadable file gives "<missing>", so comparing it against any expected content fails
        // instead of matching empty content.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // A document window showing the file, as opening it from the main window does.
    TEditorForm *Open(const QString &name)
    {
        TEditorForm *form = host->NewForm(Path(name));
        form->LoadFromFile(Path(name), BufferCoord(1, 1));
        return form;
    }

    QTemporaryDir dir;
    std::unique_ptr<TConfiguration> config;
    std::unique_ptr<TEditorConfiguration> editorConfig;
    std::unique_ptr<TEditorModule> module;
    std::unique_ptr<ScriptedHost> host;
    QStringList messages;
    std::vector<TMessageKind> kinds;
    std::deque<int> answers;
    QStringList saveQuestions;
    std::deque<int> saveAnswers;
    TMessagePresenter oldPresenter;
    TEditorForm::TSaveQuestion oldQuestion;
};

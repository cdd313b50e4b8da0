#pragma once
// The program's main window on the offscreen platform with fresh settings,
// beside a real FTP server (pyftpdlib) on loopback that serves a temporary
// folder to one user, and an account of that server stored under the id and
// name the test gives. Message boxes are noted, not shown: a question takes
// questionAnswer (No unless the test says otherwise).

#include "common/PyFtpServer.h"

#include "settings/MessageBoxes.h"
#include "shell/EditorForm.h"
#include "shell/EditorModule.h"
#include "shell/MainForm.h"
#include "shell/Startup.h"
#include "workspace/AccountManager.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>
#include <string>
#include <vector>

class LoopbackSiteFixture : public ::testing::Test
{
protected:
    LoopbackSiteFixture(const QUuid &account, const QString &accountName, const char *password)
        : m_account(account), m_accountName(accountName), m_password(password)
    {
    }

    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        previousPresenter = SetMessagePresenter([this](TMessageKind kind, const QString &text, const QString &) {
            messages.append(text);
            kinds.append(kind);
            return IsQuestion(kind) ? questionAnswer : int(mrOk);
        });
        form = std::make_unique<TMainForm>(ProgramFolder());
        module = std::make_unique<TEditorModule>();
        EditorModule = module.get();
        module->DataModuleCreate();
        form->resize(1000, 700);
        Serve({});
    }

    void TearDown() override
    {
        if (form)
            for (TEditorForm *document : form->DocumentWindows())
                delete document->parentWidget();
        form.reset();
        EditorModule = nullptr;
        module.reset();
        SetMessagePresenter(previousPresenter);
    }

    // Starts the server, or gives the running one other misbehaviours (as if
    // it had been started with them), and points the account at it.
    void Serve(const std::vector<std::string> &options)
    {
        if (server && server->Port() > 0) {
            ASSERT_TRUE(server->Configure(options)) << "the FTP server took no new options";
        } else {
            server = std::make_unique<TPyFtpServer>(root.path().toStdString(), "site", m_password, options);
            ASSERT_GT(server->Port(), 0) << "the FTP server did not start (python3-pyftpdlib missing?)";
        }
        TAccountRecord account;
        account.Name = m_accountName;
        account.Host = QStringLiteral("127.0.0.1");
        account.User = QStringLiteral("site");
        account.Pass = QString::fromStdString(m_password);
        account.Port = server->Port();
        WriteAccount(*AccountsIni, m_account, account);
    }

    // A file on the server (its folders made as needed).
    void Put(const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(root.filePath(name)).path());
        QFile file(root.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    static QByteArray ReadFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir config;
    QTemporaryDir root; // what the server serves
    std::unique_ptr<TPyFtpServer> server;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TEditorModule> module;
    QStringList messages;
    QList<TMessageKind> kinds; // of the messages
    int questionAnswer = mrNo;
    TMessagePresenter previousPresenter;

private:
    QUuid m_account;
    QString m_accountName;
    std::string m_password;
};

#include "preview/PreviewEngine.h"
#include "preview/PreviewBrowser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QOpenGLContext>
#include <QPluginLoader>

#include <unistd.h>

// Qt's own setter of the context that every other context shares with; the
// toolkit exports it but declares it only in its private headers. Setting the
// attribute that makes the toolkit create this context is allowed only before
// the application object exists, and it creates the context at once.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

const QString kModuleName = QStringLiteral("libvantora_preview_engine.so");

QString &ModuleOverride()
{
    static QString file;
    return file;
}

IPreviewBrowserFactory *&Factory()
{
    static IPreviewBrowserFactory *factory = nullptr;
    return factory;
}

// What the engine needs before each browser, checked or set up; empty when
// it can start.
QString CheckEngine()
{
    // The engine's sandbox ends the whole process when it finds itself run
    // as root; there the engine runs without it, as other programs built on
    // the same engine do. The setting is read when the engine first starts.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Without its helper program the engine cannot draw a page, and it ends
    // the process when it tries.
    QString helper = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (helper.isEmpty())
        helper = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess");
    const QFileInfo helperInfo(helper);
    if (!helperInfo.isFile() || !helperInfo.isExecutable())
        return QStringLiteral("The browser engine cannot start: its helper program %1 is missing or cannot be run.")
            .arg(helper);
    return QString();
}

// The engine started after the application object ends the process unless
// a shared graphics context exists. Where none can be made (no display for
// it), one that was not created still lets the engine start: it then draws
// without graphics acceleration.
void ShareGraphicsContext()
{
    if (QOpenGLContext::globalShareContext())
        return;
    auto *context = new QOpenGLContext; // the engine's until the process ends
    context->create();
    qt_gl_set_global_share_context(context);
}

} // namespace

QStringList TPreviewEngine::Candidates()
{
    if (!ModuleOverride().isEmpty())
        return {ModuleOverride()};
    const QDir programDir(QCoreApplication::applicationDirPath());
    QStringList result{programDir.filePath(kModuleName),
                       QDir::cleanPath(programDir.filePath(QStringLiteral("../lib/vantora/") + kModuleName))};
#ifdef VANTORA_PREVIEW_ENGINE_FILE
    result.append(QStringLiteral(VANTORA_PREVIEW_ENGINE_FILE));
#endif
    result.removeDuplicates();
    return result;
}

void TPreviewEngine::SetModuleFile(const QString &file)
{
    ModuleOverride() = file;
}

bool TPreviewEngine::Loaded()
{
    return Factory() != nullptr;
}

IPreviewBrowserFactory *TPreviewEngine::Load(QString &problem)
{
    problem = CheckEngine();
    if (!problem.isEmpty())
        return nullptr;
    if (Factory())
        return Factory();
    const QStringList candidates = Candidates();
    QString file;
    for (const QString &candidate : candidates)
        if (QFileInfo(candidate).isFile()) {
            file = candidate;
            break;
        }
    if (file.isEmpty()) {
        problem = QStringLiteral("The browser engine cannot start: its module %1 was not found in %2.")
                      .arg(kModuleName, candidates.join(QStringLiteral(", ")));
        return nullptr;
    }
    ShareGraphicsContext();
    auto *loader = new QPluginLoader(file);
    QObject *instance = loader->instance();
    auto *factory = qobject_cast<IPreviewBrowserFactory *>(instance);
    if (!factory) {
        problem =
            instance
                ? QStringLiteral("The browser engine cannot start: %1 is not the preview's browser module.").arg(file)
                : QStringLiteral("The browser engine cannot start: its module %1 could not be loaded (%2).")
                      .arg(file, loader->errorString());
        loader->unload();
        delete loader;
        return nullptr;
    }
    // The loader stays, and the module with it, for the rest of the process:
    // the engine cannot be started a second time.
    Factory() = factory;
    return factory;
}

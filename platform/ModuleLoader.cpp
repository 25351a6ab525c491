#include "platform/ModuleLoader.h"

#include "platform/VersionInfo.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace {

// The loader's last reason, with the file named in front when the reason does not name it.
QString loaderError(const QString& path, const QString& fallback)
{
    const char* reason = dlerror();
    const QString text = reason ? QString::fromLocal8Bit(reason) : fallback;
    return text.contains(path) ? text : path + QStringLiteral(": ") + text;
}

}  // namespace

QString pathBesideProgram(const QString& fileName)
{
    return QFileInfo(ownExecutablePath()).absolutePath() + u'/' + fileName;
}

void* loadModuleSymbol(const QString& path, const char* entryName, QString& error)
{
    dlerror();
    void* module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_GLOBAL);
    if (!module) {
        error = loaderError(path, QStringLiteral("cannot be loaded"));
        return nullptr;
    }
    dlerror();
    void* symbol = dlsym(module, entryName);
    if (!symbol) {
        error = loaderError(path, QStringLiteral("no symbol %1").arg(QLatin1String(entryName)));
        // Left loaded: its constructors have run and may have registered themselves.
        return nullptr;
    }
    return symbol;
}

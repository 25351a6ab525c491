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

void* openModule(const QString& file, bool global, QString* error)
{
    dlerror();
    void* module = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | (global ? RTLD_GLOBAL : RTLD_LOCAL));
    if (!module && error)
        *error = loaderError(file, QStringLiteral("cannot be loaded"));
    return module;
}

void* moduleSymbol(void* module, const QString& file, const char* name, QString* error)
{
    dlerror();
    void* symbol = dlsym(module, name);
    if (!symbol && error)
        *error = loaderError(file, QStringLiteral("no symbol %1").arg(QLatin1String(name)));
    return symbol;
}

void* loadModuleSymbol(const QString& path, const char* entryName, QString* error)
{
    void* module = openModule(path, true, error);
    // A library without the symbol is left loaded: its constructors have run and may have
    // registered themselves.
    return module ? moduleSymbol(module, path, entryName, error) : nullptr;
}

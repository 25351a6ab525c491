/*
 * Works out the user's standard folders from environment variables, each with a fallback, and
 * creates folder paths. A variable counts only when absoluteEnvPath accepts it; otherwise the
 * lookup goes on to a default under the home folder or, for the runtime folder, to /run/user.
 */
#include "platform/Folders.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace {

QString absoluteEnvPath(const char* name)
{
    QString value = qEnvironmentVariable(name);
    if (value.isEmpty() || !QDir::isAbsolutePath(value))
        return {};
    // The size test keeps the root: "/a//" becomes "/a", while "/" stays.
    while (value.size() > 1 && value.endsWith(u'/'))
        value.chop(1);
    return value;
}

}  // namespace

QString userHomeFolder()
{
    QString home = absoluteEnvPath("HOME");
    if (home.isEmpty())
        home = QDir::homePath();
    return home;
}

QString userRuntimeFolder()
{
    const QString runtime = absoluteEnvPath("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime;
    const QString standard = QStringLiteral("/run/user/%1").arg(::getuid());
    const QFileInfo info(standard);
    return info.isDir() && info.ownerId() == ::getuid() ? standard : QString();
}

bool makeFolderPath(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).isDir())
        return true;
    // The second look at the disk makes true mean that a folder is there, not merely that mkpath
    // reported success.
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}

QString userAppDataFolder()
{
    QString folder = absoluteEnvPath("XDG_CONFIG_HOME");
    if (folder.isEmpty())
        folder = userHomeFolder() + QStringLiteral("/.config");
    makeFolderPath(folder);
    return folder;
}

QString userDocumentsFolder()
{
    const QString docs = absoluteEnvPath("XDG_DOCUMENTS_DIR");
    if (!docs.isEmpty())
        return docs;
    const QString home = userHomeFolder();
    const QString standard = home + QStringLiteral("/Documents");
    if (QFileInfo(standard).isDir())
        return standard;
    return home;
}

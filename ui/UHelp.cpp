/*
 * Maps a topic to a file below the help folder and has the desktop open it. ShowTopic checks that
 * the file exists before handing it over as a local-file URL. The folder is one setting shared by
 * the whole process and read again at each call.
 */
#include "ui/UHelp.h"

#include "ui/UPrompter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

namespace {
// Returned by reference so that SetFolder can assign to it; being local, it is constructed on
// first use.
QString& folderOverride()
{
    static QString f;
    return f;
}
}  // namespace

QString THelp::Folder()
{
    // Setting an empty folder therefore brings back the default beside the executable.
    if (!folderOverride().isEmpty())
        return folderOverride();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/help");
}

void THelp::SetFolder(const QString& folder)
{
    folderOverride() = folder;
}

QString THelp::PagePath(const QString& topic)
{
    QString t = topic;
    // "/index.html" and "index.html" give the same path.
    while (t.startsWith(u'/'))
        t.remove(0, 1);
    return Folder() + u'/' + t;
}

bool THelp::ShowTopic(const QString& topic)
{
    const QString path = PagePath(topic);
    if (!QFileInfo(path).isFile()) {
        Prompter().Message(QStringLiteral("Help"), QStringLiteral("The help page \"%1\" is missing.").arg(path),
                           TPrompter::Icon::Warning, TPrompter::Buttons::Ok);
        return false;
    }
    if (!Prompter().OpenUrl(QUrl::fromLocalFile(path))) {
        // A desktop with no program for web pages: the file can still be opened by hand.
        Prompter().Message(QStringLiteral("Help"),
                           QStringLiteral("No program to show web pages was found. The help page is \"%1\".").arg(path),
                           TPrompter::Icon::Warning, TPrompter::Buttons::Ok);
        return false;
    }
    return true;
}

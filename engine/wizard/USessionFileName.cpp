#include "engine/wizard/USessionFileName.h"

#include "platform/FileAccess.h"

#include <QDir>
#include <QFileInfo>

QString SessionFolder(const QString& documentsFolder)
{
    return QDir::cleanPath(documentsFolder + QStringLiteral("/Morvane"));
}

QString SessionOpenFolder(const QString& documentsFolder)
{
    const QString folder = SessionFolder(documentsFolder);
    return QFileInfo(folder).isDir() ? folder : documentsFolder;
}

TSessionFileName ResolveSessionFileName(const QString& typed, const QString& documentsFolder,
                                        const QString& defaultExt)
{
    TSessionFileName result;
    if (typed.trimmed().isEmpty()) {
        result.Problem = QStringLiteral("Please choose/enter Sessoin file.");
        return result;
    }
    QString name = typed;
    if (!name.contains(u'/')) {
        // A bare name goes into the product's folder of the documents.
        name.replace(u' ', u'_');
        const QString folder = SessionFolder(documentsFolder);
        QDir().mkpath(folder);
        name = folder + u'/' + name;
    }
    if (QFileInfo(name).suffix().isEmpty())
        name += u'.' + defaultExt;
    result.FileName = name;
    // Anything at the name (a file, a symbolic link, even one that leads nowhere) is left as it
    // is: the dialog asks before it is replaced. The probe creates only a new file.
    if (nameAt(name).kind != NameAt::Kind::Nothing)
        return result;
    QFile probe;
    QString reason;
    result.Created = createNewFile(probe, name, &reason) == NewFileResult::Created;
    if (!result.Created)
        result.Problem = QStringLiteral("Can not create Session file \"") + name + QStringLiteral("\": Cannot create file \"") +
                         name + QStringLiteral("\". ") + reason + QStringLiteral(", please select another file.");
    return result;
}

#include "engine/wizard/USessionFileName.h"

#include "foundation/UFileUtil.h"

#include <QDir>
#include <QFileInfo>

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
        const QString folder = QDir::cleanPath(documentsFolder + QStringLiteral("/Morvane"));
        QDir().mkpath(folder);
        name = folder + u'/' + name;
    }
    if (QFileInfo(name).suffix().isEmpty())
        name += u'.' + defaultExt;
    result.FileName = name;
    if (QFileInfo::exists(name))
        return result;
    const QString error = TryWriteTextFile(name);
    result.Created = error.isEmpty();
    if (!error.isEmpty())
        result.Problem = QStringLiteral("Can not create Session file \"") + name + QStringLiteral("\": ") + error +
                         QStringLiteral(", please select another file.");
    return result;
}

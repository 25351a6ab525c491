/*
 * Loads, writes and probes whole text files, compares paths by the file they lead to, and formats
 * sizes and names for display. Loading goes by the byte-order mark, while writing always uses the
 * legacy encoding and ends with CR LF. TryWriteTextFile is a real write through WriteTextFile, so
 * probing an existing file destroys its contents.
 */
#include "foundation/UFileUtil.h"

#include "foundation/UCharsetUtil.h"
#include "platform/Exceptions.h"
#include "platform/FileAccess.h"
#include "platform/LocaleSettings.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString DetectFileCharset(const QString& fileName)
{
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return CharsetAnsi;
    const QByteArray head = file.read(3);
    if (head.size() == 3 && head == CharsetNameToBom(CharsetUtf8))
        return CharsetUtf8;
    // A file of two bytes can still hold a complete two-byte mark, so this test does not need all
    // three.
    if (head.size() >= 2) {
        const QByteArray two = head.left(2);
        if (two == CharsetNameToBom(CharsetUnicode))
            return CharsetUnicode;
        if (two == CharsetNameToBom(CharsetUnicodeBigEndian))
            return CharsetUnicodeBigEndian;
    }
    return CharsetAnsi;
}

QString LoadTextFile(const QString& fileName)
{
    QFile file;
    openFileForRead(file, fileName);
    const QByteArray bytes = file.readAll();
    return normalizeLineBreaks(decodeByBom(bytes));
}

void WriteTextFile(const QString& text, const QString& fileName)
{
    if (fileName.isEmpty())
        return;
    QFile file;
    createFileForWrite(file, fileName);
    QByteArray bytes = legacyEncode(text);
    bytes += "\r\n";
    writeFileBytes(file, bytes);
    // Closing writes out what QFile still buffers, so a full disk may show only now; leaving it to
    // the destructor would lose that error.
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("Cannot close file \"%1\". %2").arg(fileName, file.errorString()));
}

// An empty name also gives the empty text, since WriteTextFile returns without touching anything.
QString TryWriteTextFile(const QString& fileName)
{
    try {
        WriteTextFile(QString(), fileName);
    } catch (const Exception& e) {
        return e.message();
    }
    return {};
}

namespace {

// Where a name leads: the file or folder it names, or for a name not written yet, the nearest
// folder along it that exists and the rest of the name below that folder. A dangling symbolic
// link leads where it points.
struct FilePlace {
    FileIdentity id;
    QString rest;  // empty when the name itself exists
};

// Climbs one folder per call until something exists, then rebuilds the rest on the way back: with
// only "/tmp" present, "/tmp/x/y.log" gives the identity of "/tmp" and the rest "x/y.log".
std::optional<FilePlace> PlaceOf(const QString& name, int links = 0)
{
    QString path = QDir::isAbsolutePath(name) ? name : QDir::currentPath() + u'/' + name;
    if (const std::optional<FileIdentity> id = fileIdentity(path))
        return FilePlace{*id, QString()};
    const QFileInfo info(path);
    // The limit of 40 ends a chain of links that leads back to itself; past it the link is treated
    // as a plain missing name.
    if (info.isSymLink() && links < 40)
        return PlaceOf(info.symLinkTarget(), links + 1);
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0 || path == QLatin1String("/"))
        return std::nullopt;
    // For a name right below the root, left(0) would be empty and be taken as relative to the
    // current folder, hence the explicit "/".
    std::optional<FilePlace> up = PlaceOf(slash == 0 ? QStringLiteral("/") : path.left(slash), links);
    if (up)
        up->rest = up->rest.isEmpty() ? path.mid(slash + 1) : up->rest + u'/' + path.mid(slash + 1);
    return up;
}

}  // namespace

bool IsSameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const std::optional<FilePlace> pa = PlaceOf(a), pb = PlaceOf(b);
    // The rests are cleaned because their folders do not exist to be resolved: "sub/../new.log"
    // equals "new.log".
    return pa && pb && pa->id == pb->id && QDir::cleanPath(pa->rest) == QDir::cleanPath(pb->rest);
}

qint64 GetFileSizeBytes(const QString& fileName)
{
    QFile file;
    openFileForRead(file, fileName);
    return file.size();
}

QString FormatByteSizeText(qint64 size)
{
    const QChar separator = LocaleSettings::current().decimalSeparator;
    // The width pads on the left: 2097152 bytes give "2.000" after three blanks. The KB width of 3
    // never pads, as the shortest number already has five characters.
    auto fixed3 = [&](double value, int width) {
        QString s = QString::number(value, 'f', 3);
        s.replace(u'.', separator);
        return s.rightJustified(width, u' ');
    };
    if (size < 1024)
        return QString::number(size) + QStringLiteral(" Bytes");
    if (size >= 1048576)
        return fixed3(double(size) / 1048576.0, 8) + QStringLiteral(" MB");
    return fixed3(double(size) / 1024.0, 3) + QStringLiteral(" KB");
}

QString FormatFileSizeText(const QString& fileName)
{
    return FormatByteSizeText(GetFileSizeBytes(fileName));
}

// The folder is cut before the point is sought, so "/a.b/c" gives "c". "C:file.txt" gives "file",
// "a.tar.gz" gives "a.tar" and ".profile" gives an empty name.
QString ExtractFileNameNoExt(const QString& path)
{
    qsizetype start = 0;
    if (path.size() >= 2 && path[1] == u':' && path[0].isLetter())
        start = 2;
    for (qsizetype i = path.size() - 1; i >= start; --i) {
        if (path[i] == u'/' || path[i] == u'\\') {
            start = i + 1;
            break;
        }
    }
    const QString name = path.mid(start);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

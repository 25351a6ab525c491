/*
 * Answers version questions for the running program from compiled-in constants, after matching a
 * given path against its own, and tells a file's word size from its header bytes.
 */
#include "platform/VersionInfo.h"

#include "platform/Version.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

QString ownExecutablePath()
{
    // The link names the file we were started from, also after an update replaced it.
    QString path = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    // Linux adds this suffix to the link's target once the file is unlinked.
    const QLatin1String deleted(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    if (path.isEmpty())
        path = QStringLiteral("/usr/bin/" MORVANE_PRODUCT_NAME);
    return path;
}

void ownVersionInfo(FileVersionInfo& info)
{
    info.text = QStringLiteral(MORVANE_VERSION_TEXT);
    info.major = MORVANE_VERSION_MAJOR;
    info.minor = MORVANE_VERSION_MINOR;
    // Should the macro be defined as nothing, "+ 0" remains and the field is 0.
    info.release = MORVANE_VERSION_PATCH + 0;
    info.build = MORVANE_VERSION_TWEAK + 0;
}

bool isOwnExecutable(const QString& fileName)
{
    if (fileName.isEmpty())
        return false;
    const QString canonical = QFileInfo(fileName).canonicalFilePath();
    // A path that does not exist resolves to an empty string; without the first test, two such
    // paths would match.
    return !canonical.isEmpty() && canonical == QFileInfo(ownExecutablePath()).canonicalFilePath();
}

bool readFileVersionInfo(const QString& fileName, FileVersionInfo& info, int& errorCode)
{
    info = FileVersionInfo();
    errorCode = 0;
    const QFileInfo fi(fileName);
    // Tested before readability, since a missing file is not readable either and would be reported
    // as EACCES.
    if (fileName.isEmpty() || !fi.exists()) {
        errorCode = ENOENT;
        return false;
    }
    if (!fi.isReadable()) {
        errorCode = EACCES;
        return false;
    }
    if (!isOwnExecutable(fileName)) {
        errorCode = ENODATA;
        return false;
    }
    ownVersionInfo(info);
    return true;
}

QString executablePlatform(const QString& fileName)
{
    const QString x86 = QStringLiteral("x86");
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return x86;
    const QByteArray head = file.read(64);
    // The literal is split because "\x7FE" would take the E as a hexadecimal digit.
    if (head.size() >= 5 && head.startsWith("\x7F" "ELF"))
        return head[4] == 2 ? QStringLiteral("x64") : x86;  // EI_CLASS: ELFCLASS64
    if (head.size() >= 64 && head.startsWith("MZ")) {
        const auto u8 = [&](int i) { return quint32(uchar(head[i])); };
        // Little-endian: the bytes 80 00 00 00 give offset 128.
        const quint32 peOffset = u8(0x3C) | u8(0x3D) << 8 | u8(0x3E) << 16 | u8(0x3F) << 24;
        if (!file.seek(peOffset))
            return x86;
        // 4 + 20 + 2 bytes, so the magic is at 24 and 25. An offset past the end yields fewer
        // bytes and falls through to "x86".
        const QByteArray pe = file.read(26);
        // "PE\0\0", COFF header (20 bytes), then the optional header's magic: 0x20B is PE32+.
        if (pe.size() == 26 && pe.startsWith(QByteArrayView("PE\0\0", 4)) && uchar(pe[24]) == 0x0B && uchar(pe[25]) == 0x02)
            return QStringLiteral("x64");
    }
    return x86;
}

QString buildArchitecture()
{
    return QStringLiteral(MORVANE_BUILD_ARCH);
}

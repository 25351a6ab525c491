/*
 * Keeps the settings for unloading values into files and turns a value's index into a path.
 * GetFilePath and ForceFolders both take the folder from folderOf, so the folder created is the
 * one the path names. GetFilePath only builds text; ForceFolders is the one that touches the disk.
 */
#include "engine/options/UBlobUnloadOptions.h"

#include "foundation/UMyIniFile.h"

#include <QDir>

namespace {

QString eightDigits(int value)
{
    // Pads with zeros on the left: 42 gives 00000042. A number longer than eight digits is kept
    // whole.
    return QStringLiteral("%1").arg(value, 8, 10, QLatin1Char('0'));
}

}  // namespace

void TBlobUnloadOptions::SaveToFile(const QString& fileName, const QString& section)
{
    TLobConvertOptions::SaveToFile(fileName, section);
    TIniFile ini(fileName);
    ini.WriteBool(section, QStringLiteral("ToSeparateFile"), ToSeparateFile);
    ini.WriteString(section, QStringLiteral("FolderRoot"), FolderRoot);
    ini.WriteInteger(section, QStringLiteral("FolderFileCount"), FolderFileCount);
}

void TBlobUnloadOptions::LoadFromFile(const QString& fileName, const QString& section)
{
    TLobConvertOptions::LoadFromFile(fileName, section);
    TMyIniFile ini(AbsoluteFileName(fileName));
    ToSeparateFile = FlagOf(ini, fileName, section, QStringLiteral("ToSeparateFile"));
    FolderRoot = ini.ReadString(section, QStringLiteral("FolderRoot"), QString());
    FolderFileCount = ini.ReadInteger(section, QStringLiteral("FolderFileCount"), DefaultFolderFileCount);
}

bool TBlobUnloadOptions::SameAs(TDataConvertModel* other)
{
    auto* o = SameClass<TBlobUnloadOptions>(other);
    return TLobConvertOptions::SameAs(other) && ToSeparateFile == o->ToSeparateFile && FolderRoot == o->FolderRoot &&
           FolderFileCount == o->FolderFileCount;
}

void TBlobUnloadOptions::Assign(const TLobConvertOptions& other)
{
    TLobConvertOptions::Assign(other);
    // Options of another class lack these three fields, so the cast gives null and the present
    // values stay.
    if (const auto* o = dynamic_cast<const TBlobUnloadOptions*>(&other)) {
        ToSeparateFile = o->ToSeparateFile;
        FolderRoot = o->FolderRoot;
        FolderFileCount = o->FolderFileCount;
    }
}

QString TBlobUnloadOptions::folderOf(int index) const
{
    const int perFolder = FolderFileCount < 1 ? DefaultFolderFileCount : FolderFileCount;
    // Whole-number division groups the indexes: at 1000 per folder, 0 to 999 share 00000000 and
    // 2345 goes into 00000002.
    return FolderRoot + u'/' + eightDigits(index / perFolder);
}

QString TBlobUnloadOptions::GetFilePath(int index) const
{
    return folderOf(index) + u'/' + eightDigits(index);
}

void TBlobUnloadOptions::ForceFolders(int index) const
{
    // The root comes first because mkdir makes one level only and cannot create the numbered
    // folder under a missing parent.
    QDir root(FolderRoot);
    if (!root.exists())
        QDir().mkdir(FolderRoot);
    const QString folder = folderOf(index);
    if (!QDir(folder).exists())
        QDir().mkdir(folder);
}

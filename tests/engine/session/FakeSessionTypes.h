/*
 * Three option models share one in-memory map of workbooks. The folder choice lists the map's
 * names under its folder and hands one name to the source through SetSourceName; the source's
 * PrepareReader then copies that book's columns and rows into its memory reader. The destination
 * only holds settings and switches its load type while a run goes on. The models save their keys
 * to an ini section and fall back to older key names on load. A test has to fill the map before a
 * choice loads or a reader is prepared, and to call RegisterFakes on the factory that builds the
 * models.
 */
#pragma once
#include "engine/options/UConvertTypeOptions.h"
// Fake source, destination and folder-choice models for session tests: they keep the keys of
// the real kinds (SourceFile/DataFile, DestSchema/Schema, DestTable/Table, LoadType,
// DestFields/Fields, DataFolder, Filter/Ext ...) but read rows from memory and write nowhere,
// so sessions are tested without a workbook, a database or a window.
#include "engine/options/UDestOptions.h"
#include "engine/options/USourceOptions.h"
#include "engine/options/USourceSetChoiceOptions.h"
#include "engine/session/UTollarkSessionObjectFactory.h"
#include "foundation/UMyIniFile.h"
#include "foundation/URttiUtil.h"
#include "foundation/UStringUtil.h"
#include "support/MemoryDataReader.h"

#include <QDir>
#include <QFileInfo>
#include <map>

namespace fakes {

// Rows of every "workbook" by file name; a missing name raises like a missing file.
inline std::map<QString, std::pair<QStringList, QList<QStringList>>>& Workbooks()
{
    // One map for the whole process: books added by one test are still there for the next unless
    // they are erased.
    static std::map<QString, std::pair<QStringList, QList<QStringList>>> books;
    return books;
}

// The folder of the fake workbooks' bad-row files ("<name>_bad.csv"); every run creates one.
inline QString& BadFileFolder()
{
    // Handed out by reference, so a test can point the bad-row files at a folder of its own.
    static QString folder = QDir::tempPath();
    return folder;
}

}  // namespace fakes

class TFakeSourceOptions : public TSourceOptions {
    MORVANE_OBJECT(TFakeSourceOptions)
public:
    // The reader starts without columns or rows; PrepareReader fills it.
    TDataReader* CreateReader() override { return new TMemoryDataReader({}, {}); }
    void PrepareReader() override
    {
        // The unchecked cast relies on Reader() handing back the object that CreateReader built.
        auto* reader = static_cast<TMemoryDataReader*>(Reader());
        // The name must match a key exactly, case included: "/data/in/SALES 2019.xls" does not
        // find "/data/in/sales 2019.xls".
        const auto book = fakes::Workbooks().find(DataFile);
        if (book == fakes::Workbooks().end())
            throw Exception(QStringLiteral("Can not find file: ") + DataFile);
        reader->Columns = book->second.first;
        reader->Rows = book->second.second;
        // completeBaseName drops only the last extension: "/data/in/sales 2019.xls" gives "sales
        // 2019_bad.csv", and "a.b.xls" would give "a.b_bad.csv".
        reader->BadFileName = fakes::BadFileFolder() + u'/' + QFileInfo(DataFile).completeBaseName() + QStringLiteral("_bad.csv");
        // Reached only when the book was found, so a failed call is not counted.
        ++Prepared;
    }
    QString SourceText() override { return Sheet.isEmpty() ? DataFile : DataFile + QStringLiteral(" sheet: ") + Sheet; }
    QString SourceName() override { return SourceUrl.isEmpty() ? DataFile : SourceUrl; }  // as a file source's
    QString ItemName() override { return QFileInfo(DataFile).fileName(); }
    void SetSourceName(const QString& name) override { DataFile = name; }
    void SetOption(const QString& name, const QString& value) override {}
    void GetOption(const QString& name, QString& value) override
    {
        // The option name is compared without case; for another name the caller's value stays as
        // it was.
        if (name.toLower() == QLatin1String("datafile"))
            value = DataFile;
    }
    void SaveToFile(const QString& fileName, const QString& section) override
    {
        // The base class writes first, so in a new file its keys (such as Columns) stand before
        // SourceFile.
        TSourceOptions::SaveToFile(fileName, section);
        TIniFile ini(fileName);
        ini.WriteString(section, QStringLiteral("SourceFile"), DataFile);
        ini.WriteString(section, QStringLiteral("SourceUrl"), SourceUrl);
        ini.WriteString(section, QStringLiteral("Sheet"), Sheet);
        ini.WriteString(section, QStringLiteral("Header"), BoolToText(Header));
    }
    void LoadFromFile(const QString& fileName, const QString& section) override
    {
        TSourceOptions::LoadFromFile(fileName, section);
        TMyIniFile ini(AbsoluteFileName(fileName));
        DataFile = ini.ReadString(section, QStringLiteral("SourceFile"), QString());
        // The older key counts only when SourceFile is missing or empty. A session saved over an
        // old file holds both keys, and the newer one must win.
        if (DataFile.isEmpty())
            DataFile = ini.ReadString(section, QStringLiteral("DataFile"), QString());
        SourceUrl = ini.ReadString(section, QStringLiteral("SourceUrl"), QString());
        // The sheet name may stand in single quotes in the file; the model holds it without them.
        Sheet = DequoteText(ini.ReadString(section, QStringLiteral("Sheet"), QString()), u'\'');
        Header = ini.ReadBool(section, QStringLiteral("Header"), false);
    }
    bool SameAs(TDataConvertModel* other) override
    {
        auto* o = SameClass<TFakeSourceOptions>(other);
        return DataFile == o->DataFile && Sheet == o->Sheet && Header == o->Header && TSourceOptions::SameAs(other);
    }

    QString DataFile;
    QString SourceUrl;
    QString Sheet;
    bool Header = false;
    // Number of successful PrepareReader calls. It is a counter for tests, neither saved nor
    // compared.
    int Prepared = 0;
};

class TFakeDestOptions : public TDestOptions {
    MORVANE_OBJECT(TFakeDestOptions)
public:
    void PrepareWriter() override {}
    QString DestText() override
    {
        const QString schema = DestSchema.trimmed();
        // Schema "public" and table "sales" give "DB: fake, Table: public.sales"; a blank schema
        // drops the dot as well. With both blank the prefix remains, so this text is never empty.
        return QStringLiteral("DB: fake, Table: ") + (schema.isEmpty() ? QString() : schema + u'.') + DestTable.trimmed();
    }
    QString DestName() override { return DestTable.trimmed(); }
    void ContinueLoadType() override
    {
        // Only the first call of a run remembers the user's type. By the second call LoadType may
        // already be Append, and storing that would make RestoreLoadType lose the Replace.
        if (!m_continued) {
            m_userLoadType = LoadType;
            m_continued = true;
        }
        // Only a replace changes, whatever its case: a second item that replaced again would wipe
        // the rows of the first. Append and Update stay as they are.
        if (LoadType.toLower() == QLatin1String("replace"))
            LoadType = QStringLiteral("Append");
    }
    void RestoreLoadType() override
    {
        // Without a ContinueLoadType before it this changes nothing, so it can be called at any
        // time. Clearing the flag lets the next run remember the type afresh.
        if (m_continued)
            LoadType = m_userLoadType;
        m_continued = false;
    }
    void FillDefaultFields() override {}
    void SaveToFile(const QString& fileName, const QString& section) override
    {
        TIniFile ini(fileName);
        ini.WriteString(section, QStringLiteral("DestSchema"), DestSchema);
        ini.WriteString(section, QStringLiteral("DestTable"), DestTable);
        static const QStringList types = {QStringLiteral("Append"), QStringLiteral("Replace"), QStringLiteral("Update")};
        // The default is set on the model itself, not just in the file, so after a save LoadType
        // is no longer empty.
        if (LoadType.isEmpty())
            LoadType = QStringLiteral("Replace");
        // The file holds the position in the list: Append is 0, Replace 1, Update 2. LoadFromFile
        // keeps the same list in the same order; change both together. The match is by exact case,
        // and another spelling writes no key.
        if (types.contains(LoadType))
            ini.WriteString(section, QStringLiteral("LoadType"), QString::number(types.indexOf(LoadType)));
        // For the other load types an UpdateKey already in the file is left alone, and
        // LoadFromFile reads it back.
        if (LoadType == QLatin1String("Update"))
            ini.WriteString(section, QStringLiteral("UpdateKey"), UpdateKey);
        ini.WriteString(section, QStringLiteral("DestFields"), FieldsText(DBTypes));
    }
    void LoadFromFile(const QString& fileName, const QString& section) override
    {
        TMyIniFile ini(AbsoluteFileName(fileName));
        DestSchema = ini.ReadString(section, QStringLiteral("DestSchema"), QString());
        if (DestSchema.isEmpty())
            DestSchema = ini.ReadString(section, QStringLiteral("Schema"), QString());
        DestTable = ini.ReadString(section, QStringLiteral("DestTable"), QString());
        if (DestTable.isEmpty())
            DestTable = ini.ReadString(section, QStringLiteral("Table"), QString());
        static const QStringList types = {QStringLiteral("Append"), QStringLiteral("Replace"), QStringLiteral("Update")};
        // A missing key reads as 0, which is Append. A number outside 0 to 2 leaves LoadType as it
        // was and never indexes the list.
        const int type = ini.ReadInteger(section, QStringLiteral("LoadType"), 0);
        if (type >= 0 && type <= 2)
            LoadType = types[type];
        UpdateKey = ini.ReadString(section, QStringLiteral("UpdateKey"), QString());
        QString fields = ini.ReadString(section, QStringLiteral("DestFields"), QString());
        if (fields.isEmpty())
            fields = ini.ReadString(section, QStringLiteral("Fields"), QString());
        // Without a field list in the file the entries already held stay.
        if (!fields.isEmpty())
            SetFieldEntries(ParseTableFieldsText(fields));
    }
    bool SameAs(TDataConvertModel* other) override
    {
        auto* o = SameClass<TFakeDestOptions>(other);
        // LoadType is compared as it stands now: between ContinueLoadType and RestoreLoadType a
        // replace session holds Append here.
        return DestSchema == o->DestSchema && DestTable == o->DestTable && LoadType == o->LoadType &&
               UpdateKey == o->UpdateKey && TDestOptions::SameAs(other);
    }

    QString DestSchema, DestTable, LoadType, UpdateKey;
    TFieldValueList DBTypes;

private:
    // True from the first ContinueLoadType until RestoreLoadType; m_userLoadType has a meaning
    // only in that time.
    bool m_continued = false;
    QString m_userLoadType;
};

// A folder choice over the fake workbooks: the items are the names that start with the folder.
class TFakeChoiceOptions : public TSourceSetChoiceOptions {
    MORVANE_OBJECT(TFakeChoiceOptions)
public:
    void SaveToFile(const QString& fileName, const QString& section) override
    {
        TIniFile ini(fileName);
        ini.WriteString(section, QStringLiteral("DataFolder"), DataFolder);
        ini.WriteBool(section, QStringLiteral("Recursive"), Recursive);
        ini.WriteString(section, QStringLiteral("Filter"), Filter);
    }
    void LoadFromFile(const QString& fileName, const QString& section) override
    {
        TMyIniFile ini(AbsoluteFileName(fileName));
        DataFolder = ini.ReadString(section, QStringLiteral("DataFolder"), QString());
        Recursive = ini.ReadBool(section, QStringLiteral("Recursive"), false);
        Filter = ini.ReadString(section, QStringLiteral("Filter"), QString());
        if (Filter.isEmpty()) {
            const QString ext = ini.ReadString(section, QStringLiteral("Ext"), QString());
            // The older Ext key holds a bare extension: "xls" becomes "*.xls", while "all" or no
            // key becomes "*.*".
            Filter = (!ext.isEmpty() && ext != QLatin1String("all")) ? QStringLiteral("*.") + ext : QStringLiteral("*.*");
        }
        // Has to come after DataFolder is read, as the items are gathered from it.
        AfterLoad();
    }
    bool SameAs(TDataConvertModel* other) override
    {
        auto* o = SameClass<TFakeChoiceOptions>(other);
        return DataFolder == o->DataFolder && Filter == o->Filter && Recursive == o->Recursive;
    }
    void AfterLoad() override
    {
        // Clearing first lets a test change DataFolder and call this again without doubled items.
        Items.clear();
        for (const auto& [name, book] : fakes::Workbooks()) {
            // The added slash keeps "/data/monthly" from taking "/data/monthly2/a.xls". Filter and
            // Recursive have no effect here, and an empty folder gives no items. The map is
            // sorted, so the items come in name order.
            if (!DataFolder.isEmpty() && name.startsWith(DataFolder + u'/'))
                Items.append(name);
        }
    }
    // value() gives an empty string when there are no items, where plain indexing would be out of
    // range.
    QString FirstItem() override { return Items.value(0); }
    int ItemCount() override { return int(Items.size()); }
    void ConfigSourceOptions(TSourceOptions* options, int i) override { options->SetSourceName(Items.value(i)); }
    int IndexOfItem(const QString& name) override { return int(Items.indexOf(name)); }
    QStringList ItemNames() override { return Items; }
    QString ChoiceText() override { return DataFolder; }
    QStringList ProcessSucceeded(const QStringList& names) override
    {
        // Moves nothing: it keeps the names for the test to check and answers with the failures
        // the test has set beforehand.
        Succeeded = names;
        return MoveFailures;
    }
    QStringList MoveFailures;

    QString DataFolder, Filter;
    bool Recursive = false;
    QStringList Items, Succeeded;
};

namespace fakes {

// Makes the fakes serve this product's roles ("Excel", "Table", the folder choice).
inline void RegisterFakes(TConvertSessionObjectFactory& factory)
{
    // The factory entries below name these classes by text, without the leading T, so renaming a
    // class means changing its string too; the compiler does not notice a mismatch.
    TRttiUtil::RegisterType<TFakeSourceOptions>(QStringLiteral("UFakeSourceOptions"));
    TRttiUtil::RegisterType<TFakeDestOptions>(QStringLiteral("UFakeDestOptions"));
    TRttiUtil::RegisterType<TFakeChoiceOptions>(QStringLiteral("UFakeChoiceOptions"));
    factory.RegisterSourceTypeClass(QStringLiteral("Excel"), QStringLiteral("SourceOptions"), QStringLiteral("FakeSourceOptions"));
    // The same source type "Excel" serves two roles: the workbook itself and the choice of a
    // folder of them.
    factory.RegisterSourceTypeClass(QStringLiteral("Excel"), QStringLiteral("SourceSetChoiceOptions"),
                                    QStringLiteral("FakeChoiceOptions"));
    factory.RegisterDestTypeClass(QStringLiteral("Table"), QStringLiteral("DestOptions"), QStringLiteral("FakeDestOptions"));
}

}  // namespace fakes

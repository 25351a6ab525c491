/*
 * Checks how file and folder destinations save, load and prepare themselves, with a small export
 * format defined here in place of a real one. The fixture registers that format and maps the type
 * "Txt" to the destination, container and export classes, so the factory can build a destination
 * with its export options inside. A file destination passes its fields to the format, whose writer
 * then serves as DataWriter. For a folder, SetItem derives one file destination per item from the
 * container's settings, which therefore have to be set first.
 */
#include "dataaccess/io/UFileWriter.h"
#include "engine/convert/UOutputer.h"
#include "engine/options/UFileDestOptions.h"
#include "engine/options/UFolderContainOptions.h"
#include "engine/options/UNItemDestSetOptions.h"
#include "engine/session/UTollarkSessionObjectFactory.h"
#include "foundation/UMyIniFile.h"
#include "support/TestEnv.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A file format with one key of its own.
class TFakeExportOptions : public TFileExportOptions {
    MORVANE_OBJECT(TFakeExportOptions)
public:
    void SaveToFile(const QString& fileName, const QString& section) override
    {
        TIniFile(fileName).WriteString(section, QStringLiteral("Delimiter"), Delimiter);
    }
    void LoadFromFile(const QString& fileName, const QString& section) override
    {
        // A missing key yields the comma, the same default a new object starts with.
        Delimiter = TMyIniFile(fileName).ReadString(section, QStringLiteral("Delimiter"), QStringLiteral(","));
    }
    // Only the delimiter counts: the item name and the fields are set while a destination is being
    // prepared and do not make two formats differ.
    bool SameAs(TDataConvertModel* other) override { return Delimiter == SameClass<TFakeExportOptions>(other)->Delimiter; }
    // The cast is unchecked, so the caller must pass options of this same class.
    void CopyFrom(TFileExportOptions* other) override { Delimiter = static_cast<TFakeExportOptions*>(other)->Delimiter; }
    void CreateWriter() override { m_writer = std::make_unique<TFileWriter>(); }
    // Needs a writer from CreateWriter and names from SetFields; the number of names is what the
    // destination test reads back as the column count.
    void PrepareWriter() override { Writer()->SetFieldNames(Fields); }
    // The formats and null texts are ignored; this format needs the names alone.
    void SetFields(const QStringList& names, const TFieldValueList&, const TFieldValueList&) override { Fields = names; }
    void SetItemName(const QString& name) override { ItemName = name; }
    // The extension has no dot; the folder destination puts one in when it builds the file name.
    QString FileExtension() override { return QStringLiteral("txt"); }

    QString Delimiter = QStringLiteral(",");
    QString ItemName;
    QStringList Fields;
};

class FileDestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The class is registered with a leading U, while the factory below is given the name
        // without it.
        TRttiUtil::RegisterType<TFakeExportOptions>(QStringLiteral("UFakeExportOptions"));
        const QString txt = QStringLiteral("Txt");
        factory.RegisterDestTypeClass(txt, QStringLiteral("DestOptions"), QStringLiteral("FileDestOptions"));
        factory.RegisterDestTypeClass(txt, QStringLiteral("DestSetContainOptions"), QStringLiteral("FolderContainOptions"));
        factory.RegisterDestTypeClass(txt, QStringLiteral("FileExportOptions"), QStringLiteral("FakeExportOptions"));
    }
    // Members are built in this order and destroyed in reverse, so the test home is there before
    // the factory and outlives it.
    ScopedTestHome home;
    QTemporaryDir dir;
    TTollarkSessionObjectFactory factory;
};

}  // namespace

TEST_F(FileDestTest, FileDestinationKeys)
{
    std::unique_ptr<TDestOptions> made = factory.NewDestOptions(QStringLiteral("Txt"));
    // The unique_ptr keeps ownership; dest is a typed view of the same object and must not be
    // deleted.
    auto* dest = dynamic_cast<TFileDestOptions*>(made.get());
    ASSERT_NE(dest, nullptr);
    dest->FileOptions()->DestFile = QStringLiteral("/out/data.txt");
    dest->FileOptions()->UseUnicode = true;
    static_cast<TFakeExportOptions*>(dest->ExportOptions())->Delimiter = QStringLiteral(";");
    dest->AddFieldEntry(QStringLiteral("a"), QStringLiteral("yyyy-mm-dd"), QString());
    dest->AddFieldEntry(QStringLiteral("b"), QString(), QStringLiteral("-"));
    const QString path = dir.filePath(QStringLiteral("f.xlf"));
    dest->SaveToFile(path, QStringLiteral("Unload"));
    TMyIniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Unload"), QStringLiteral("DestFile"), QString()), QStringLiteral("/out/data.txt"));
    // True is stored as -1, not 1; the folder test below shows false as 0.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Unload"), QStringLiteral("UseUnicode"), QString()), QStringLiteral("-1"));
    // Entries are separated by "|" and their parts by "*": name, an empty part, format, null text.
    // For b the format is empty too, hence three stars before the "-".
    EXPECT_EQ(ini.ReadString(QStringLiteral("Unload"), QStringLiteral("Fields"), QString()), QStringLiteral("a**yyyy-mm-dd*|b***-"));

    auto back = factory.NewDestOptions(QStringLiteral("Txt"));
    back->LoadFromFile(path, QStringLiteral("Unload"));
    EXPECT_TRUE(back->SameAs(dest));
    EXPECT_EQ(back->FieldFormat(0), QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(back->FieldNullIf(1), QStringLiteral("-"));
    EXPECT_EQ(back->DestName(), QStringLiteral("data.txt"));
    EXPECT_EQ(back->DestText(), QStringLiteral("File: /out/data.txt "));
    // Preparing creates the writer and gives it the two loaded fields and the Unicode flag.
    back->PrepareConvert();
    ASSERT_NE(back->DataWriter, nullptr);
    EXPECT_EQ(back->DataWriter->GetColumnCount(), 2);
    EXPECT_TRUE(static_cast<TFileWriter*>(back->DataWriter)->Unicode);

    // Older files: "DataFile"; entries of three parts are refused here (the table accepts them).
    TIniFile(path).WriteString(QStringLiteral("Old"), QStringLiteral("DataFile"), QStringLiteral("/out/old.txt"));
    TIniFile(path).WriteString(QStringLiteral("Old"), QStringLiteral("Fields"), QStringLiteral("a**f"));
    auto old = factory.NewDestOptions(QStringLiteral("Txt"));
    try {
        old->LoadFromFile(path, QStringLiteral("Old"));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("TFileDestOptions.LoadFromFile, Parse Fields Error."));
    }
    // DestFile is taken from the older key before Fields is parsed, so a refused load leaves the
    // object partly filled.
    EXPECT_EQ(static_cast<TFileDestOptions*>(old.get())->FileOptions()->DestFile, QStringLiteral("/out/old.txt"));
}

TEST_F(FileDestTest, FolderDestinationMakesOneFilePerItem)
{
    TDestFolderOptions fresh;
    EXPECT_EQ(fresh.DestFolder, home.documents() + QStringLiteral("/export_tables"));

    TNItemDestSetOptions set(&factory, QStringLiteral("Txt"));
    auto* folder = dynamic_cast<TFolderContainOptions*>(set.Container());
    ASSERT_NE(folder, nullptr);
    folder->FolderOptions()->DestFolder = QStringLiteral("/out");
    static_cast<TFakeExportOptions*>(folder->ExportOptions())->Delimiter = QStringLiteral("|");
    // Both kinds of slash become "_", so the item stays one file directly in the folder. The
    // source extension is kept and ".txt" follows it.
    set.SetItem(QStringLiteral("sub\\dir/book.xlsx"));
    auto* file = static_cast<TFileDestOptions*>(set.DestOptions());
    EXPECT_TRUE(file->InFolder);
    EXPECT_EQ(file->FileOptions()->DestFile, QStringLiteral("/out/sub_dir_book.xlsx.txt"));
    EXPECT_EQ(static_cast<TFakeExportOptions*>(file->ExportOptions())->Delimiter, QStringLiteral("|"));
    EXPECT_EQ(static_cast<TFakeExportOptions*>(file->ExportOptions())->ItemName, QStringLiteral("sub_dir_book.xlsx"));
    EXPECT_EQ(set.DestText(), QStringLiteral("/out"));

    const QString path = dir.filePath(QStringLiteral("n.xln"));
    set.SaveToFile(path, QStringLiteral("Load"));
    EXPECT_EQ(TMyIniFile(path).ReadString(QStringLiteral("Load"), QStringLiteral("UseUnicode"), QString()), QStringLiteral("0"));
    TNItemDestSetOptions back(&factory, QStringLiteral("Txt"));
    back.LoadFromFile(path, QStringLiteral("Load"));
    // The comparison is made without SetItem on the loaded set: the container's settings decide,
    // not the current item.
    EXPECT_TRUE(back.SameAs(&set));
}

TEST_F(FileDestTest, OutputerWritesToTheLogFile)
{
    // The second argument becomes the log file; the session name does not affect its path.
    std::unique_ptr<TOutputer> outputer(factory.NewOutputer(QStringLiteral("a.xlf"), dir.filePath(QStringLiteral("a.log"))));
    EXPECT_EQ(outputer->className(), QStringLiteral("TLogConvertOutputer"));
    EXPECT_EQ(outputer->GetLogFile(), dir.filePath(QStringLiteral("a.log")));
}

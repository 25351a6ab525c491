// The folder page's checks, the file a typed session name goes into, and the names of a file
// destination, without a widget.
#include "engine/wizard/UFileTypeNames.h"
#include "engine/wizard/UFolderChoiceCheck.h"
#include "engine/wizard/USessionFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Control names the input at fault and is None when the choice can be accepted. A blank data
// folder is reported before anything about the move, and without a move the second folder is
// ignored even when it is the same.
TEST(FolderChoiceCheck, TheChecksOfNextInTheirOrderWithFoldersComparedAsFolders)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("in"));
    const QString done = dir.filePath(QStringLiteral("done"));
    QDir().mkpath(data);
    QDir().mkpath(done);
    // The link case below depends on this, so the test stops here if the link cannot be made.
    ASSERT_TRUE(QFile::link(data, dir.filePath(QStringLiteral("link"))));
    using Field = TFolderChoiceCheck::Field;
    // Equal means the same folder on disk, not the same text: "done/../in" goes into done, back
    // out and into in, so it has to match the data folder, and so does a link to it.
    const QString same = QStringLiteral("The Move To Folder can not same to Data Folder.");
    const struct {
        QString folder;
        bool move;
        QString moveTo;
        Field field;
        QString text;
        const char* trap;
    } cases[] = {
        {QStringLiteral("  "), true, QString(), Field::DataFolder, QStringLiteral("Please select data folder."), "the folder before the move"},
        {data, false, data, Field::None, QString(), "not moving: the move-to folder is not looked at"},
        {data, true, QStringLiteral(" "), Field::MoveToFolder, QStringLiteral("Please select Move To Folder."), "blank"},
        {data, true, dir.filePath(QStringLiteral("gone")), Field::MoveToFolder,
         QStringLiteral("The Move To Folder \"%1\" not exists.").arg(dir.filePath(QStringLiteral("gone"))), "missing"},
        {data, true, data, Field::MoveToFolder, same, "the same text"},
        {data, true, data + u'/', Field::MoveToFolder, same, "a trailing slash is the same folder"},
        {data + u'/', true, done + QStringLiteral("/../in"), Field::MoveToFolder, same, "dot-dot leads back into it"},
        {data, true, dir.filePath(QStringLiteral("link")), Field::MoveToFolder, same, "a link to it"},
        {data, true, done, Field::None, QString(), "another folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        const auto problem = TFolderChoiceCheck::Problem(c.folder, c.move, c.moveTo);
        EXPECT_EQ(problem.Control, c.field);
        EXPECT_EQ(problem.Text, c.text);
    }
    // The slash is added only where it is lacking, so a folder that already ends in one does not
    // get two.
    EXPECT_EQ(TFolderChoiceCheck::ScanFolder(QStringLiteral("/d")), QStringLiteral("/d/"));
    EXPECT_EQ(TFolderChoiceCheck::ScanFolder(QStringLiteral("/d/")), QStringLiteral("/d/"));
    EXPECT_EQ(TFolderChoiceCheck::NoFileText(QStringLiteral("*.xlsx")), QStringLiteral("No *.xlsx file in this folder."));
}

// A name without a folder goes into the Morvane folder under the documents, with blanks turned
// into underscores; a name with a folder stays where it is and keeps its blanks. In both, a
// missing extension is added from the kind, so "sales" with xln becomes "sales.xln".
TEST(SessionFileName, ABareNameGoesIntoTheDocumentsAndANewFileIsMadeAtOnce)
{
    QTemporaryDir dir;
    const QString docs = dir.filePath(QStringLiteral("Documents"));
    QDir().mkpath(docs);
    const QString existing = dir.filePath(QStringLiteral("kept.xlf"));
    {
        // The inner scope closes the file, so its content is on disk before the name is resolved.
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Load]\r\n");
    }
    const struct {
        QString typed;
        QString ext;
        QString file;
        const char* trap;
    } cases[] = {
        {QStringLiteral("my session"), QStringLiteral("xlf"), docs + QStringLiteral("/Morvane/my_session.xlf"),
         "blanks become _, the product's folder is made"},
        {QStringLiteral("nightly.xln"), QStringLiteral("xln"), docs + QStringLiteral("/Morvane/nightly.xln"), "its own extension"},
        {dir.filePath(QStringLiteral("sales")), QStringLiteral("xln"), dir.filePath(QStringLiteral("sales.xln")),
         "a folder and no extension: the kind's"},
        {dir.filePath(QStringLiteral("with blank")), QStringLiteral("xlf"), dir.filePath(QStringLiteral("with blank.xlf")),
         "blanks of a path are kept"},
        {existing, QStringLiteral("xlf"), existing, "an existing file is kept as it is"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        const TSessionFileName name = ResolveSessionFileName(c.typed, docs, c.ext);
        EXPECT_EQ(name.FileName, c.file);
        EXPECT_TRUE(bool(name)) << name.Problem.toStdString();
        // Resolving has a side effect: the file exists as soon as the call returns, even for a
        // name just typed.
        EXPECT_TRUE(QFileInfo(c.file).isFile());
    }
    // Reading the bytes back shows that choosing an existing session neither empties nor rewrites
    // it.
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("[Load]\r\n"));

    const TSessionFileName empty = ResolveSessionFileName(QStringLiteral("  "), docs, QStringLiteral("xlf"));
    EXPECT_EQ(empty.Problem, QStringLiteral("Please choose/enter Sessoin file."));
    EXPECT_TRUE(empty.FileName.isEmpty());

    // The parent folders do not exist and are not created for a typed path, so making the file
    // fails.
    const QString nowhere = dir.filePath(QStringLiteral("missing/folder/s.xlf"));
    const TSessionFileName failed = ResolveSessionFileName(nowhere, docs, QStringLiteral("xlf"));
    // The name is filled in although the call failed, so a FileName alone does not mean success;
    // Problem has to be looked at.
    EXPECT_EQ(failed.FileName, nowhere);
    // Only the fixed start and end of the message are compared; the reason between them is left
    // open.
    EXPECT_TRUE(failed.Problem.startsWith(QStringLiteral("Can not create Session file \"") + nowhere + QStringLiteral("\": ")))
        << failed.Problem.toStdString();
    EXPECT_TRUE(failed.Problem.endsWith(QStringLiteral(", please select another file.")));
}

TEST(FileTypeNames, ExtensionFilterAndTheFileNamedAfterASource)
{
    // The extension does not always follow from the type name, as "Sql Loader File" gives ctl.
    // Json has an extension but an empty filter, so a caller has to cope with a type that offers
    // none.
    const struct {
        const char* type;
        const char* ext;
        const char* filter;
    } types[] = {
        {"Xls (Excel)", "xls", "Excel file (*.xls)|*.xls"},
        {"XLSX (Excel 2007)", "xlsx", "Excel 2007 file (*.xlsx)|*.xlsx"},
        {"Sql Loader File", "ctl", "Control file (*.ctl)|*.ctl"},
        {"Txt", "txt", "Text file (*.txt)|*.txt"},
        {"CSV", "csv", "CSV file (*.csv)|*.csv"},
        {"tsv", "tsv", "TSV file (*.tsv)|*.tsv"},
        {"Sql", "sql", "Sql file (*.sql)|*.sql"},
        {"Html", "html", "Html file (*.html)|*.html"},
        {"Xml", "xml", "Xml file (*.xml)|*.xml"},
        {"Json", "json", ""},
    };
    for (const auto& t : types) {
        SCOPED_TRACE(t.type);
        EXPECT_EQ(FileExtOfType(QLatin1String(t.type)), QLatin1String(t.ext));
        EXPECT_EQ(FileFilterOfType(QLatin1String(t.type)), QLatin1String(t.filter));
    }
    const struct {
        const char* name;
        const char* current;
        const char* file;
        const char* trap;
    } names[] = {
        {"Orders", "", "/home/u/Documents/orders.csv", "no current file: the documents folder"},
        {"Q*1/Sales\\EU", "/w/out/old.csv", "/w/out/q_1_sales_eu.csv", "* / \\ become _, the current folder kept"},
        {"public.Orders", "relative.csv", "/home/u/Documents/public.orders.csv", "a name without folder: documents"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.trap);
        // Works on text alone: none of these folders is created by the test, and the extension
        // comes from the last argument, not from the current file.
        EXPECT_EQ(FileBaseName(QLatin1String(n.name), QLatin1String(n.current), QStringLiteral("/home/u/Documents"),
                               QStringLiteral("csv")),
                  QLatin1String(n.file));
    }
}

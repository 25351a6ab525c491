// Workbooks with faults of their own through the real program on the test PostgreSQL: a cell
// whose value cannot be taken rejects its row (the reason names sheet, cell and text), a
// workbook the reader cannot open leaves the table as it was, and oversized inputs end quickly.
// Every run: rows in the table + rows in the bad-row file = the source rows.
#include "CommandLineFixture.h"

#include "spreadsheet/model/UXLSCellRef.h"
#include "spreadsheet/model/UXLSDocument.h"
#include "support/ZipBuilder.h"
#include "support/BiffBuilder.h"
#include "support/CfbWriter.h"

#include <QDirIterator>
#include <QRegularExpression>

namespace {
using e2e::RunResult;

class WorkbookFaults : public e2e::CommandLineWithSchema {
protected:
    WorkbookFaults() : CommandLineWithSchema("faults") {}

    // A one-sheet workbook "Data" whose sheet data and shared strings are given as XML.
    static QByteArray xlsx(const QByteArray& sheetData, const QByteArray& sharedStrings = {})
    {
        const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
        QByteArray workbook = ziptest::workbookXml(1);
        workbook.replace("name=\"Sheet1\"", "name=\"Data\"");
        return ziptest::build(ziptest::package(workbook, {ziptest::sheetXml(sheetData)},
                                               sharedStrings.isEmpty() ? QByteArray() : "<sst " + ns + ">" + sharedStrings + "</sst>"));
    }

    // Writes the workbook, runs a session of its sheet "Data" (header row) into schema.table.
    RunResult load(const QString& schemaName, const QString& table, const QString& fileName, const QByteArray& bytes,
                   const testenv::PgParams& pg, QString* log = nullptr)
    {
        const QString book = m_work + QLatin1Char('/') + fileName;
        QFile f(book);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        const QString session = m_work + QStringLiteral("/") + table + QStringLiteral(".xlf");
        writeFile(session, QStringLiteral("[Load]\r\nConvertType=ExcelToTable\r\nSourceType=Excel\r\nDestType=Table\r\n"
                                          "SourceFile=%1\r\nSheet=Data\r\nHeader=-1\r\nDestSchema=%2\r\nDestTable=%3\r\n"
                                          "LoadType=0\r\nErrorsToAllow=0\r\n")
                               .arg(book, schemaName, table));
        const QString logFile = m_work + QStringLiteral("/") + table + QStringLiteral(".log");
        QFile::remove(logFile);
        const RunResult r = run(QStringList{QStringLiteral("session=") + session, QStringLiteral("logfile=") + logFile} +
                                logonParams(pg));
        if (log)
            *log = readFile(logFile);
        return r;
    }

    // The data rows of the bad-row files of a workbook (its header line aside).
    int badRows(const QString& fileName) const
    {
        const QString base = QFileInfo(fileName).completeBaseName();
        int rows = 0;
        QDirIterator it(m_work, {base + QStringLiteral("_bad*.csv")}, QDir::Files);
        while (it.hasNext()) {
            const QString text = readFile(it.next());
            // Records are one line each here (no value holds a line break).
            rows += int(text.count(QLatin1Char('\n'))) - 1;
        }
        return rows;
    }
};

// Number cells whose text is no number reject their rows, into a numeric and a text column
// alike; a number below the smallest double is 0.
TEST_F(WorkbookFaults, NumberCellsWhoseTextIsNoNumberRejectTheirRows)
{
    const char* values[] = {"12345", "1,5", "abc", "0x10", "1e400", "1e-400", "NaN", "7.25"};
    QByteArray data = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>n</t></is></c></row>";
    int row = 2;
    for (const char* v : values) {
        const QByteArray n = QByteArray::number(row++);
        data += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + v + "</v></c></row>";
    }
    const QByteArray book = xlsx(data);
    for (const QString& type : {QStringLiteral("numeric"), QStringLiteral("double precision"), QStringLiteral("text")}) {
        SCOPED_TRACE(type.toStdString());
        const QString table = QStringLiteral("f6_") + QString(type).replace(QLatin1Char(' '), QLatin1Char('_'));
        conn.ExecSQL(QStringLiteral("create table %1.%2 (n %3)").arg(schema->quoted(), table, type));
        const QString file = table + QStringLiteral(".xlsx");
        QString log;
        const RunResult r = load(schema->name(), table, file, book, pg, &log);
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        const qint64 stored = count(conn, schema->quoted() + QLatin1Char('.') + table);
        EXPECT_EQ(stored, 3);  // 12345, 0 and 7.25
        EXPECT_EQ(stored + badRows(file), qint64(std::size(values)));
        EXPECT_TRUE(log.contains(QStringLiteral("not a number: \"1,5\" (sheet \"Data\", cell A3)"))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("not a number: \"abc\" (sheet \"Data\", cell A4)"))) << log.toStdString();
        TUniQuery q(&conn);
        q.SetSQL(QStringLiteral("select count(*) from %1.%2 where n::text in ('12345', '0', '7.25', '1e-400')")
                     .arg(schema->quoted(), table));
        q.Open();
        EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("3"));
    }
}

// A cell's text past 32,767 characters rejects its row; a text far past it, blanks between
// rows and a shared-string table of one text repeated 200,000 times are read in passing.
TEST_F(WorkbookFaults, OversizedTextsRejectTheirRowsOthersPass)
{
    conn.ExecSQL(QStringLiteral("create table %1.f12 (v text)").arg(schema->quoted()));
    const QByteArray sst = QByteArray("<si><t>v</t></si>").repeated(200000) + "<si><t>" + QByteArray(40000, 's') + "</t></si>";
    auto inlineCell = [](int row, const QByteArray& text) {
        return "<row r=\"" + QByteArray::number(row) + "\"><c r=\"A" + QByteArray::number(row) +
               "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c></row>";
    };
    auto sharedCell = [](int row, int index) {
        return "<row r=\"" + QByteArray::number(row) + "\"><c r=\"A" + QByteArray::number(row) + "\" t=\"s\"><v>" +
               QByteArray::number(index) + "</v></c></row>";
    };
    const QByteArray data = inlineCell(1, "v") + inlineCell(2, "first") + inlineCell(3, QByteArray(XLS_MAXCELLTEXT + 1, 'y')) +
                            QByteArray(1 << 20, ' ') + inlineCell(4, QByteArray(XLS_MAXCELLTEXT, 'k')) +
                            inlineCell(5, QByteArray(1 << 20, 'z')) + sharedCell(6, 199999) + sharedCell(7, 200000) +
                            inlineCell(8, "last");
    QString log;
    const RunResult r = load(schema->name(), QStringLiteral("f12"), QStringLiteral("f12.xlsx"), xlsx(data, sst), pg, &log);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    const qint64 stored = count(conn, schema->quoted() + QStringLiteral(".f12"));
    EXPECT_EQ(stored, 4);  // first, the text at the limit, v, last
    EXPECT_EQ(stored + badRows(QStringLiteral("f12.xlsx")), 7);
    for (int cell : {3, 5, 7})
        EXPECT_TRUE(log.contains(QStringLiteral("cell too long (sheet \"Data\", cell A%1)").arg(cell))) << log.toStdString().substr(0, 2000);
    TUniQuery q(&conn);
    q.SetSQL(QStringLiteral("select max(length(v)) from %1.f12").arg(schema->quoted()));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), QString::number(XLS_MAXCELLTEXT));
}

// Parts of the package that nothing reads may be damaged or missing (a picture whose CRC is
// wrong, one whose data does not decode, one the archive lacks, a worksheet relationship the
// sheet list does not name, with a drawing of its own): every row is imported.
TEST_F(WorkbookFaults, DamagedPartsNothingReadsLeaveTheImportWhole)
{
    conn.ExecSQL(QStringLiteral("create table %1.parts (id integer)").arg(schema->quoted()));
    QByteArray data = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>id</t></is></c></row>";
    for (int row = 2; row <= 51; ++row)
        data += "<row r=\"" + QByteArray::number(row) + "\"><c r=\"A" + QByteArray::number(row) + "\"><v>" +
                QByteArray::number(row - 1) + "</v></c></row>";
    QByteArray workbook = ziptest::workbookXml(1);
    workbook.replace("name=\"Sheet1\"", "name=\"Data\"");
    std::vector<ziptest::Entry> entries = ziptest::package(workbook, {ziptest::sheetXml(data)});
    ziptest::addDamagedParts(entries);
    QString log;
    const RunResult r = load(schema->name(), QStringLiteral("parts"), QStringLiteral("parts.xlsx"), ziptest::build(entries), pg, &log);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString() << log.toStdString();
    EXPECT_EQ(count(conn, schema->quoted() + QStringLiteral(".parts")), 50);
    EXPECT_EQ(badRows(QStringLiteral("parts.xlsx")), 0);
}

// The first workbook of a folder that cannot be read fails alone: the session opens (its sample
// comes from the next workbook) and the others are imported, run after run.
TEST_F(WorkbookFaults, AnUnreadableFirstWorkbookOfAFolderFailsAlone)
{
    conn.ExecSQL(QStringLiteral("create table %1.g3 (id integer)").arg(schema->quoted()));
    const QString drop = m_work + QStringLiteral("/drop");
    QDir().mkpath(drop);
    QList<QStringList> rows{{"id"}};
    for (int i = 1; i <= 100; ++i)
        rows << QStringList{QString::number(i)};
    writeWorkbook(drop + QStringLiteral("/b.xlsx"), QStringLiteral("Data"), rows);
    writeWorkbook(drop + QStringLiteral("/c.xlsx"), QStringLiteral("Data"), rows);
    QFile b(drop + QStringLiteral("/b.xlsx"));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    const QByteArray whole = b.readAll();
    const QString session = m_work + QStringLiteral("/g3.xln");
    writeFile(session, QStringLiteral("[Load]\r\nConvertType=ExcelSetToTable\r\nSourceType=ExcelSet\r\nDestType=Table\r\n"
                                      "DataFolder=%1\r\nFilter=*.xlsx\r\nSheet=Data\r\nHeader=-1\r\nDestSchema=%2\r\n"
                                      "DestTable=g3\r\nLoadType=0\r\nErrorsToAllow=0\r\n")
                           .arg(drop, schema->name()));
    const struct {
        const char* trap;
        QByteArray bytes;
    } cases[] = {
        {"cut short, as while it is still being copied in", whole.left(whole.size() / 2)},
        {"a text named like a workbook", QByteArray("id\n1\n2\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        conn.ExecSQL(QStringLiteral("truncate %1.g3").arg(schema->quoted()));
        QFile a(drop + QStringLiteral("/a.xlsx"));
        ASSERT_TRUE(a.open(QIODevice::WriteOnly | QIODevice::Truncate));
        a.write(c.bytes);
        a.close();
        for (int run = 1; run <= 2; ++run) {
            const QString logFile = m_work + QStringLiteral("/g3.log");
            QFile::remove(logFile);
            const RunResult r =
                this->run(QStringList{QStringLiteral("session=") + session, QStringLiteral("logfile=") + logFile} + logonParams(pg));
            EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("Convert Failed: ")) && r.err.contains(drop + QStringLiteral("/a.xlsx")))
                << r.err.toStdString();
            const QString log = readFile(logFile);
            EXPECT_TRUE(log.contains(QStringLiteral("Succeeded 2 files")) && log.contains(QStringLiteral("Failed (partly) 1 files")))
                << log.toStdString();
            EXPECT_EQ(count(conn, schema->quoted() + QStringLiteral(".g3")), 200 * run);
        }
    }
}

// An .xls encrypted with RC4 under a password of its own (FILEPASS ahead of the sheet list)
// is refused by the reader with the encryption error: status 2, the table as it was.
TEST_F(WorkbookFaults, EncryptedWorkbookItCannotOpenLeavesTheTable)
{
    conn.ExecSQL(QStringLiteral("create table %1.enc (id integer)").arg(schema->quoted()));
    conn.ExecSQL(QStringLiteral("insert into %1.enc values (1)").arg(schema->quoted()));
    testbiff::Stream s;
    s.dimensions(0, 3, 0, 1);
    s.label(0, 0, QStringLiteral("id")).number(1, 0, 7).number(2, 0, 8);
    const QByteArray plain = testbiff::Workbook({{QStringLiteral("Data"), s.bytes}});
    for (const QString& password : {QStringLiteral("Geheim!2024"), testbiff::DefaultPassword()}) {
        SCOPED_TRACE(password.toStdString());
        QString log;
        const QByteArray book = testcfb::BuildFile({{QStringLiteral("Workbook"), testbiff::Encrypt(plain, password)}});
        const RunResult r = load(schema->name(), QStringLiteral("enc"), QStringLiteral("enc.xls"), book, pg, &log);
        if (password == testbiff::DefaultPassword()) {
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();  // the published default password opens it
            EXPECT_EQ(count(conn, schema->quoted() + QStringLiteral(".enc")), 3);
        } else {
            EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
            EXPECT_EQ(count(conn, schema->quoted() + QStringLiteral(".enc")), 1);
            EXPECT_TRUE((log + r.err).contains(QStringLiteral("E1003: File is encrypted, password missing.")))
                << log.toStdString() << r.err.toStdString();
            EXPECT_TRUE((log + r.err).contains(QStringLiteral("try \"VelvetSweatshop\". The workbook needs a password to open, "
                                                              "which this program cannot take; save it without a password and "
                                                              "import again.")))
                << log.toStdString() << r.err.toStdString();
            // The record, and its cause on a line of its own (the program's two lines; on
            // stderr a console line may join them with a blank); never a bare carriage return,
            // which would let the cause overwrite the start of the line on a terminal, nor a
            // line break shown escaped between them.
            for (const QString& text : {r.err, log}) {
                EXPECT_FALSE(QRegularExpression(QStringLiteral("\r(?!\n)")).match(text).hasMatch()) << text.toStdString();
                EXPECT_TRUE(QRegularExpression(QStringLiteral("Error on reading record # \\d+, 002F Offs: [0-9A-F]{8}"
                                                              "( |\r?\n(\\[[^\\]\n]*\\] )?(\\[error\\]\t)?)E1003: "))
                                .match(text).hasMatch()) << text.toStdString();
                EXPECT_FALSE(text.contains(QLatin1String("\\n"))) << text.toStdString();
            }
        }
    }
}

// An .xls its writers made loosely (a shared-string table declaring 0 strings, an empty
// CONTINUE inside a string, a FORMAT record one character short, a formula's text result in
// CONTINUE records) imports as the reader shows it, the rows xlsdump prints; a cell pointing
// past the strings the table holds rejects its row alone.
TEST_F(WorkbookFaults, LenientXlsImportsAsTheReaderShowsIt)
{
    using namespace testbiff;
    conn.ExecSQL(QStringLiteral("create table %1.lenient (id integer, v text, d text)").arg(schema->quoted()));
    QByteArray wide;
    for (QChar ch : QString::fromUtf8("ЖЖЁЁ"))
        wide += u16(ch.unicode());
    Stream g;
    g.rec(0x041E, u16(170) + u16(10) + u8(0) + "yyyy-mm-d").xf(0, 170);  // XF 21
    g.rec(0x00FC, u32(0) + u32(0) + u16(5) + u8(0) + "alpha" + u16(4) + u8(1) + wide.left(4));
    g.rec(0x003C, {}).rec(0x003C, wide.mid(4) + u16(5) + u8(0) + "gamma");
    const QString longText = QString(6000, u'x') + QString(3000, u'y');
    const QByteArray ptgStr = u8(0x17) + u8(1) + u8(0) + "x";
    Stream s;
    s.dimensions(0, 6, 0, 3);
    s.label(0, 0, QStringLiteral("id")).label(0, 1, QStringLiteral("v")).label(0, 2, QStringLiteral("d"));
    s.number(1, 0, 1).labelSst(1, 1, 0).number(1, 2, 45364, 21);
    s.number(2, 0, 2).labelSst(2, 1, 1);
    s.number(3, 0, 3).labelSst(3, 1, 7);
    s.number(4, 0, 4);
    s.rec(0x0006, u16(4) + u16(1) + u16(15) + u8(0) + QByteArray(5, '\0') + u16(0xFFFF) + u16(0) + u32(0) +
                      u16(unsigned(ptgStr.size())) + ptgStr);
    s.rec(0x0207, u16(9000) + u8(0) + QByteArray(6000, 'x') + QByteArray(2221, 'y')).rec(0x003C, u8(0) + QByteArray(779, 'y'));
    s.number(5, 0, 5).labelSst(5, 1, 2);
    const QByteArray book = testcfb::BuildFile({{QStringLiteral("Workbook"), Workbook({{QStringLiteral("Data"), s.bytes}}, g.bytes)}});
    QString log;
    const RunResult r = load(schema->name(), QStringLiteral("lenient"), QStringLiteral("lenient.xls"), book, pg, &log);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString() << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("shared string 7 is not in the workbook's shared-string table (sheet \"Data\", cell B4)")))
        << log.toStdString();
    EXPECT_EQ(badRows(QStringLiteral("lenient.xls")), 1);

    // The rows the reader shows (as xlsdump prints them), less the one with a faulty cell.
    TXLSDocument doc;
    doc.SetFilename(m_work + QStringLiteral("/lenient.xls"));
    doc.Read();
    const TXLSWorksheet* ws = doc.GetItems(0);
    QStringList shown;
    for (int row = 1; row <= ws->GetLastRow(); ++row) {
        QStringList cells;
        bool faulty = false;
        for (int col = 0; col <= 2; ++col) {
            cells << ws->GetAsFmtString(col, row);
            faulty = faulty || !ws->GetCellFault(col, row).isEmpty();
        }
        if (!faulty)
            shown << cells.join(u'|');
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("1|alpha|2024-03-13"), QString::fromUtf8("2|ЖЖЁЁ|"),
                                  QStringLiteral("4|") + longText + QStringLiteral("|"), QStringLiteral("5|gamma|")}));
    TUniQuery q(&conn);
    q.SetSQL(QStringLiteral("select id::text || '|' || coalesce(v, '') || '|' || coalesce(d, '') from %1.lenient order by id")
                 .arg(schema->quoted()));
    q.Open();
    QStringList stored;
    for (; !q.Eof(); q.Next())
        stored << q.Fields(0).AsString();
    EXPECT_EQ(stored, shown);
}

}  // namespace

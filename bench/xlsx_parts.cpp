// Peak memory of reading an .xlsx whose package holds parts the reader does not take.
//
//   xlsx_parts [work folder] [rows] [picture MB]
//
// Two workbooks of the same sheet (200,000 rows x 4 columns: numbers, inline strings,
// booleans), one of them with a drawing of 50 MB of pictures (ten pictures of random bytes, as
// photographs are, deflated as every writer does), are generated in a child process. Each
// figure comes from a child process of its own that reads a workbook through the facade and
// takes the displayed text of every cell, as the importer does:
//   1. the workbook without pictures;
//   2. the workbook with pictures (the model keeps where they lie, nothing of them is read);
//   3. as 2, then every kept part read when asked, one at a time;
//   4. as 2, then every kept part read and held at once (what loading them whole at read time
//      would cost).
// Target: 2 within a few MB of 1.
#include "BenchMemory.h"
#include "spreadsheet/model/UXLSDocument.h"
#include "support/ZipBuilder.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray sheetData(int rows)
{
    QByteArray x;
    x.reserve(rows * 150);
    for (int r = 1; r <= rows; ++r) {
        const QByteArray n = QByteArray::number(r);
        x += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n + "\" t=\"inlineStr\"><is><t>name " +
             QByteArray::number(r % 1000) + "</t></is></c><c r=\"C" + n + "\"><v>" + QByteArray::number(r * 0.25 + 0.01) +
             "</v></c><c r=\"D" + n + "\" t=\"b\"><v>" + QByteArray::number(r & 1) + "</v></c></row>";
    }
    return x;
}

void generate(const QString& plain, const QString& pictures, int rows, int pictureMB)
{
    const std::vector<ziptest::Entry> base = ziptest::package(ziptest::workbookXml(1), {ziptest::sheetXml(sheetData(rows))});
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    };
    write(plain, ziptest::build(base));

    std::vector<ziptest::Entry> e = base;
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const QByteArray rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    QByteArray drawingRels = rels;
    const int count = 10;
    uint32_t x = 12345;
    for (int i = 1; i <= count; ++i) {
        QByteArray picture(pictureMB * 1048576 / count, '\0');
        for (char& c : picture)
            c = char((x = x * 1103515245u + 12345u) >> 24);
        picture.replace(0, 8, "\x89PNG\r\n\x1a\n");
        const QByteArray name = "image" + QByteArray::number(i) + ".png";
        e.push_back({"xl/media/" + name, picture});
        drawingRels += "<Relationship Id=\"rId" + QByteArray::number(i) + "\" Type=\"" + rel + "image\" Target=\"../media/" + name + "\"/>";
    }
    e.push_back({"xl/drawings/_rels/drawing1.xml.rels", drawingRels + "</Relationships>"});
    e.push_back({"xl/drawings/drawing1.xml", "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\"/>"});
    e.push_back({"xl/worksheets/_rels/sheet1.xml.rels",
                 rels + "<Relationship Id=\"rId1\" Type=\"" + rel + "drawing\" Target=\"../drawings/drawing1.xml\"/></Relationships>"});
    write(pictures, ziptest::build(e));
}

enum class Then { Nothing, ReadEachPart, HoldEveryPart };

// Reads the workbook and touches every cell's displayed text; returns the kept parts' count
// and bytes (as the package gives them).
void readWorkbook(const QString& path, Then then, int& parts, double& partMB)
{
    TXLSDocument doc;
    doc.SetFilename(path);
    doc.Read();
    for (int s = 0; s < doc.GetCount(); ++s) {
        TXLSWorksheet* ws = doc.GetItems(s);
        for (int r = 0; r <= ws->GetLastRow(); ++r)
            for (int c = 0; c <= ws->GetLastCol(); ++c) {
                const QString text = ws->GetAsFmtString(c, r);
                (void)text;
            }
    }
    const std::vector<const TXLSSavedFileData*> kept = doc.Model().FileData().Parts();
    parts = int(kept.size());
    partMB = 0;
    std::vector<QByteArray> held;
    for (const TXLSSavedFileData* p : kept) {
        partMB += p->DataSize() / 1048576.0;
        if (then == Then::ReadEachPart)
            p->ReadData();
        else if (then == Then::HoldEveryPart)
            held.push_back(p->ReadData());
    }
}

// Runs one reading in a child process and prints its peak memory.
void measure(const char* label, const QString& path, Then then)
{
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        int parts = 0;
        double partMB = 0;
        readWorkbook(path, then, parts, partMB);
        std::printf("%-62s peak RSS %7.1f MB  (%d kept parts, %.1f MB)\n", label, PeakRssKiB() / 1024.0, parts, partMB);
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir tmp;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    const int rows = argc > 2 ? std::atoi(argv[2]) : 200000;
    const int pictureMB = argc > 3 ? std::atoi(argv[3]) : 50;
    const QString plain = dir + QStringLiteral("/parts_plain.xlsx");
    const QString pictures = dir + QStringLiteral("/parts_pictures.xlsx");
    const pid_t pid = fork();
    if (pid == 0) {
        generate(plain, pictures, rows, pictureMB);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::printf("%d rows x 4; files %.1f MB and %.1f MB\n", rows, QFile(plain).size() / 1048576.0,
                QFile(pictures).size() / 1048576.0);
    measure("1. without pictures", plain, Then::Nothing);
    measure("2. with pictures (kept where they lie)", pictures, Then::Nothing);
    measure("3. with pictures, each kept part read when asked", pictures, Then::ReadEachPart);
    measure("4. with pictures, every kept part held at once", pictures, Then::HoldEveryPart);
    return 0;
}

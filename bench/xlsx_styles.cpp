// Reading time of an .xlsx whose styles part holds many named cell styles, as old business
// workbooks bloat to (tens of thousands, each with its cell-style XF), beside gnumeric's
// ssconvert on the same file.
//
//   xlsx_styles [work folder] [styles]
//
// Workbooks of one cell and styles/4, styles/2 and styles named cell styles (default 64,000)
// are packed with the tests' ZIP builder and read through the facade; prints the seconds of
// each (wall clock and CPU) and the CPU microseconds per style, which stay flat when the
// reading is linear in the count. Then ssconvert converts the largest to CSV, when gnumeric
// is installed (bench/xlsx_styles.sh installs it); its seconds beside ours.
#include "BenchMemory.h"
#include "BenchPeer.h"
#include "spreadsheet/model/UXLSDocument.h"
#include "support/ZipBuilder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QByteArray stylesPart(int styles)
{
    QByteArray xfs, names;
    for (int i = 0; i < styles; ++i) {
        const QByteArray n = QByteArray::number(i);
        xfs += "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>";
        names += "<cellStyle name=\"Legacy style " + n + "\" xfId=\"" + n + "\"" + (i == 0 ? " builtinId=\"0\"" : "") + "/>";
    }
    const QByteArray count = QByteArray::number(styles);
    return "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
           "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
           "<borders count=\"1\"><border/></borders><cellStyleXfs count=\"" + count + "\">" + xfs + "</cellStyleXfs>"
           "<cellXfs count=\"1\"><xf numFmtId=\"0\" xfId=\"0\"/></cellXfs><cellStyles count=\"" + count + "\">" + names +
           "</cellStyles></styleSheet>";
}

QString writeWorkbook(const QString& dir, int styles)
{
    const QString path = dir + QStringLiteral("/styles%1.xlsx").arg(styles);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(ziptest::build(ziptest::package(ziptest::workbookXml(1),
                                            {ziptest::sheetXml("<row r=\"1\"><c r=\"A1\"><v>42</v></c></row>")}, {},
                                            stylesPart(styles))));
    return path;
}

// The wall-clock and CPU seconds of reading the workbook through the facade.
double readSeconds(const QString& path, QString& a1, double& cpu)
{
    QElapsedTimer t;
    t.start();
    const double cpu0 = CpuSeconds();
    TXLSDocument doc;
    doc.SetFilename(path);
    doc.Read();
    a1 = doc.GetItems(0)->GetAsFmtString(0, 0);
    cpu = CpuSeconds() - cpu0;
    return t.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir tmp;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    const int styles = argc > 2 ? std::atoi(argv[2]) : 64000;
    if (styles < 4) {
        std::fprintf(stderr, "usage: xlsx_styles [work folder] [styles, at least 4]\n");
        return 2;
    }
    QDir().mkpath(dir);
    QString largest;
    for (int n : {styles / 4, styles / 2, styles}) {
        largest = writeWorkbook(dir, n);
        if (largest.isEmpty()) {
            std::fprintf(stderr, "cannot write into %s\n", qPrintable(dir));
            return 1;
        }
        QString a1;
        double cpu = 0;
        const double s = readSeconds(largest, a1, cpu);
        std::printf("%6d named styles (%lld bytes): %.3f s (CPU %.3f s), %.2f us CPU a style (A1 shows \"%s\")\n", n,
                    static_cast<long long>(QFile(largest).size()), s, cpu, cpu / n * 1e6, qPrintable(a1));
        std::fflush(stdout);
    }
    int exitCode = 0;
    const double peer = SsconvertSeconds(largest, dir + QStringLiteral("/styles.csv"), exitCode);
    if (peer < 0) {
        std::printf("ssconvert not installed: no peer time (bench/xlsx_styles.sh installs gnumeric)\n");
        return 0;
    }
    std::printf("ssconvert to CSV, %d named styles: %.3f s (exit %d)\n", styles, peer, exitCode);
    return 0;
}

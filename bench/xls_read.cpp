// Reading speed and peak memory of the .xls road through the workbook facade.
//
//   xls_read [work folder] [rows] [--encrypt]
//
// A BIFF8 workbook of 65,536 rows x 20 columns (numbers, RK numbers, shared strings and
// dates, as a spreadsheet program writes them) is generated in a child process, so that its
// memory does not count, then read; prints seconds, cells/s, peak RSS and the ratio of the
// peak to the size of the workbook stream. Targets: 20 M cells/s, peak under 3x the stream.
// With --encrypt the stream is protected with RC4 and the default password first.
#include "BenchMemory.h"
#include "spreadsheet/model/UXLSDocument.h"
#include "support/BiffBuilder.h"
#include "support/CfbWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Appends the low n bytes of v, lowest first: 0x0600 with n = 2 gives 00 06. n may be at most 4,
// the width of v.
void put(QByteArray& b, unsigned v, int n)
{
    for (int i = 0; i < n; ++i)
        b += char((v >> (8 * i)) & 0xFF);
}

// A BIFF record is its id, the length of its body and the body. The length has 16 bits, so a body
// must stay below 65,536 bytes.
void rec(QByteArray& out, unsigned id, const QByteArray& body)
{
    put(out, id, 2);
    put(out, unsigned(body.size()), 2);
    out += body;
}

// Opens a substream. 0x0600 marks BIFF8; the type is 0x0005 for the workbook globals and 0x0010
// for a worksheet.
QByteArray bof(unsigned type)
{
    QByteArray b;
    put(b, 0x0600, 2);
    put(b, type, 2);
    put(b, 0x0DBB, 2);
    put(b, 0x07CC, 2);
    put(b, 0x000100C1, 4);
    put(b, 0x00000406, 4);
    return b;
}

// The third field tells a style format without a parent (0xFFF5) from a cell format based on style
// 0 (0x0001). The zeros fill the body up to the 20 bytes BIFF8 expects.
QByteArray xf(unsigned font, unsigned fmt, bool style)
{
    QByteArray b;
    put(b, font, 2);
    put(b, fmt, 2);
    put(b, style ? 0xFFF5 : 0x0001, 2);
    b += QByteArray(14, '\0');
    return b;
}

// The workbook stream: globals with 1,000 shared strings, one sheet of rows x 20 cells.
QByteArray makeStream(int rows, qint64& cellCount)
{
    QByteArray s;
    rec(s, 0x0809, bof(0x0005));
    QByteArray cp;
    put(cp, 1200, 2);
    rec(s, 0x0042, cp);
    for (int i = 0; i < 5; ++i) {
        QByteArray f;
        put(f, 200, 2), put(f, 0, 2), put(f, 0x7FFF, 2), put(f, 400, 2), put(f, 0, 2);
        f += QByteArray(4, '\0');
        // A font name has an 8-bit length, unlike the 16-bit one of the number format and the
        // shared strings below; the 0 after it means one byte per character.
        put(f, 5, 1), put(f, 0, 1);
        f += "Arial";
        rec(s, 0x0031, f);
    }
    QByteArray fmt;
    // Identifiers from 164 on are for a workbook's own number formats; 10 is the length of the
    // format text.
    put(fmt, 164, 2), put(fmt, 10, 2), put(fmt, 0, 1);
    fmt += "yyyy-mm-dd";
    rec(s, 0x041E, fmt);
    // Cells refer to these records by position, so adding or removing one would shift 15, 21 and
    // 22, which the cells below use.
    for (int i = 0; i < 15; ++i)
        rec(s, 0x00E0, xf(0, 0, true));
    rec(s, 0x00E0, xf(0, 0, false));  // 15
    for (int i = 0; i < 5; ++i)
        rec(s, 0x00E0, xf(0, 0, true));
    rec(s, 0x00E0, xf(0, 164, false));  // 21: dates
    rec(s, 0x00E0, xf(0, 4, false));    // 22: #,##0.00
    QByteArray sst;
    // First the number of cells that use the table, five per row, then the number of different
    // strings: 327,680 and 1,000 at the default size.
    put(sst, unsigned(rows) * 5, 4);
    put(sst, 1000, 4);
    for (int i = 0; i < 1000; ++i) {
        const QByteArray t = "customer name " + QByteArray::number(i);
        put(sst, unsigned(t.size()), 2), put(sst, 0, 1);
        sst += t;
    }
    rec(s, 0x00FC, sst);  // fits in one record
    // The sheet's position is not known yet, so a zero is written and the start of this record
    // remembered.
    const int boundAt = int(s.size());
    QByteArray bs;
    put(bs, 0, 4), put(bs, 0, 1), put(bs, 0, 1), put(bs, 4, 1), put(bs, 0, 1);
    bs += "Data";
    rec(s, 0x0085, bs);
    rec(s, 0x000A, {});
    // Sheet substream.
    const unsigned sheetStart = unsigned(s.size());
    // Fills in the sheet's offset from the start of the stream, low byte first. The + 4 skips the
    // record's id and length.
    s[boundAt + 4] = char(sheetStart & 0xFF);
    s[boundAt + 5] = char((sheetStart >> 8) & 0xFF);
    s[boundAt + 6] = char((sheetStart >> 16) & 0xFF);
    s[boundAt + 7] = char((sheetStart >> 24) & 0xFF);
    rec(s, 0x0809, bof(0x0010));
    QByteArray dim;
    // The last row and column are given as one past the end: rows and 20, not rows - 1 and 19.
    put(dim, 0, 4), put(dim, unsigned(rows), 4), put(dim, 0, 2), put(dim, 20, 2), put(dim, 0, 2);
    rec(s, 0x0200, dim);
    cellCount = 0;
    for (int r = 0; r < rows; ++r) {
        // Columns 0-4: NUMBER; 5-9: one MULRK; 10-14: LABELSST; 15-19: NUMBER as dates.
        for (int c = 0; c < 5; ++c) {
            QByteArray b;
            // The row number has 16 bits, which is why 65,536 rows are the most that fit.
            put(b, unsigned(r), 2), put(b, unsigned(c), 2), put(b, 22, 2);
            const double v = r * 1.25 + c / 3.0;
            b.append(reinterpret_cast<const char*>(&v), 8);
            rec(s, 0x0203, b);
        }
        QByteArray m;
        put(m, unsigned(r), 2), put(m, 5, 2);
        for (int c = 5; c < 10; ++c) {
            put(m, 15, 2);
            // An RK number with bit 1 set holds an integer in its upper 30 bits. Row 1, column 5
            // is 15, stored as 15 * 4 + 2 = 62.
            put(m, (unsigned(r * 10 + c) << 2) | 2, 4);
        }
        // The record ends with its last column, from which a reader knows how many cells it holds.
        put(m, 9, 2);
        rec(s, 0x00BD, m);
        for (int c = 10; c < 15; ++c) {
            QByteArray b;
            // The remainder keeps the index inside the table of 1,000 strings: row 142, column 10
            // gives 1004 and so string 4.
            put(b, unsigned(r), 2), put(b, unsigned(c), 2), put(b, 15, 2), put(b, unsigned((r * 7 + c) % 1000), 4);
            rec(s, 0x00FD, b);
        }
        for (int c = 15; c < 20; ++c) {
            QByteArray b;
            put(b, unsigned(r), 2), put(b, unsigned(c), 2), put(b, 21, 2);
            // 36526 is 2000-01-01 as a day number; the remainder spreads the dates over the 9,000
            // days from there.
            const double v = 36526 + (r + c) % 9000;
            b.append(reinterpret_cast<const char*>(&v), 8);
            rec(s, 0x0203, b);
        }
        cellCount += 20;
    }
    rec(s, 0x000A, {});
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir tmp;
    // An argument starting with a dash is not taken as folder or row count, while --encrypt is
    // accepted at any position.
    const QString folder = argc > 1 && argv[1][0] != '-' ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    const int rows = argc > 2 && argv[2][0] != '-' ? std::atoi(argv[2]) : 65536;
    bool encrypt = false;
    for (int i = 1; i < argc; ++i)
        encrypt = encrypt || std::strcmp(argv[i], "--encrypt") == 0;
    const std::string path = QDir(folder).filePath(QStringLiteral("bench_%1.xls").arg(rows)).toStdString();

    qint64 cells = 0;
    qint64 streamSize = 0;
    int pipefd[2];
    // The child's memory is not visible here, so the cell count and the stream size come back
    // through a pipe.
    if (pipe(pipefd) != 0)
        return 1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipefd[0]);
        qint64 n = 0;
        QByteArray stream = makeStream(rows, n);
        if (encrypt)
            stream = testbiff::Encrypt(stream, testbiff::DefaultPassword());
        const QByteArray file = testcfb::BuildFile({{QStringLiteral("Workbook"), stream}});
        QFile f(QString::fromStdString(path));
        if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size())
            _exit(1);
        f.close();
        const qint64 info[2] = {n, stream.size()};
        if (write(pipefd[1], info, sizeof info) != sizeof info)
            _exit(1);
        // Skips the destructor of the inherited QTemporaryDir, which would delete the workbook
        // before it is read.
        _exit(0);
    }
    // With the parent's writing end closed, read returns at once if the child ends without
    // writing, instead of waiting forever.
    close(pipefd[1]);
    qint64 info[2] = {0, 0};
    const bool got = read(pipefd[0], info, sizeof info) == sizeof info;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "generation failed\n");
        return 1;
    }
    cells = info[0];
    streamSize = info[1];

    // Subtracted from the peak in the ratio: 20 MB before, a peak of 80 MB and a 30 MB stream give
    // 2.00.
    const long before = PeakRssKiB();
    QElapsedTimer t;
    t.start();
    TXLSDocument doc;
    doc.SetFilename(QString::fromStdString(path));
    doc.Read();
    const double secs = t.nsecsElapsed() / 1e9;
    // Taken before any cell is displayed, so the formatting below does not count towards the read.
    const long peak = PeakRssKiB();
    const TXLSWorksheet* ws = doc.GetItems(0);
    std::printf("xls load%s %d x 20: %lld cells in %.3f s = %.2f M cells/s; peak RSS %.1f MB (%.1f MB before), "
                "stream %.1f MB, read peak / stream = %.2f; last cell \"%s\"\n",
                encrypt ? " (RC4)" : "", rows, cells, secs, cells / secs / 1e6, peak / 1024.0, before / 1024.0, streamSize / 1048576.0,
                (peak - before) * 1024.0 / double(streamSize),
                qPrintable(ws->GetAsFmtString(19, ws->GetLastRow())));

    // A second timing, for formatting alone. Every row has all 20 cells, so the loops visit
    // exactly the cells counted during generation.
    t.restart();
    qint64 shown = 0;
    for (int r = 0; r <= ws->GetLastRow(); ++r)
        for (int c = 0; c <= ws->GetLastCol(); ++c)
            shown += ws->GetAsFmtString(c, r).size();
    const double secs2 = t.nsecsElapsed() / 1e9;
    std::printf("displayed text of every cell: %.3f s = %.2f M cells/s (%lld characters)\n", secs2,
                cells / secs2 / 1e6, shown);
    // The folder may be the caller's own, which is not cleaned up with the temporary one.
    QFile::remove(QString::fromStdString(path));
    return 0;
}

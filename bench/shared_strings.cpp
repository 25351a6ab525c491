// Load time and memory of the shared-string table of an .xlsx workbook through the facade.
//
//   shared_strings [work folder] [strings]
//
// Two workbooks of 1,000,000 shared strings (by default) and one cell: all different
// ("string 1", "string 2", ...) and all the same ("v"), written straight as ZIP entries
// (stored, so that inflating costs nothing). Each is read through the facade; prints seconds,
// strings/s and the peak RSS of a child process that does only that read. Target: under
// 1 s each, and no slower with repetition than without.
#include "BenchMemory.h"
#include "spreadsheet/model/UXLSDocument.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <zlib.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Appends the low 16 bits of v, low byte first, the byte order of ZIP fields; higher bits are
// dropped without notice.
void put16(QByteArray& b, unsigned v)
{
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
}
// Low half first, so the signature 0x04034b50 comes out as the bytes 50 4b 03 04, which a reader
// looks for.
void put32(QByteArray& b, unsigned v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A ZIP archive of stored entries.
QByteArray zipStored(const std::vector<std::pair<QByteArray, QByteArray>>& entries)
{
    // Both halves grow in one pass, because each directory entry repeats the checksum, sizes and
    // offset of its local header.
    QByteArray out, central;
    for (const auto& [name, data] : entries) {
        // Sizes and offsets go into 32-bit fields and no ZIP64 records are written, so the whole
        // archive has to stay under 4 GB.
        const unsigned crc = unsigned(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        // Taken before the entry is appended, so that it points at the entry's local header: 0 for
        // the first one.
        const unsigned offset = unsigned(out.size());
        QByteArray h;
        put32(h, 0x04034b50);
        // Version 2.0, no flags, method 0 (stored), no time or date. Because nothing is
        // compressed, the two size fields that follow the checksum are equal.
        put16(h, 20), put16(h, 0), put16(h, 0), put16(h, 0), put16(h, 0);
        put32(h, crc), put32(h, unsigned(data.size())), put32(h, unsigned(data.size()));
        put16(h, unsigned(name.size())), put16(h, 0);
        out += h + name + data;
        QByteArray c;
        put32(c, 0x02014b50);
        put16(c, 20), put16(c, 20), put16(c, 0), put16(c, 0), put16(c, 0), put16(c, 0);
        put32(c, crc), put32(c, unsigned(data.size())), put32(c, unsigned(data.size()));
        // After the name length come the extra field, comment, disk number and internal
        // attributes, all zero; the offset in the next statement closes the fixed part, and the
        // name must follow it directly.
        put16(c, unsigned(name.size())), put16(c, 0), put16(c, 0), put16(c, 0), put16(c, 0);
        put32(c, 0), put32(c, offset);
        central += c + name;
    }
    QByteArray end;
    put32(end, 0x06054b50);
    put16(end, 0), put16(end, 0), put16(end, unsigned(entries.size())), put16(end, unsigned(entries.size()));
    // The directory starts where the entries end, so out.size() is its offset; it has to be read
    // before the pieces are joined.
    put32(end, unsigned(central.size())), put32(end, unsigned(out.size())), put16(end, 0);
    return out + central + end;
}

// Builds the smallest package that leads a reader from the root relationship to the workbook, its
// sheet and its string table. strings must be at least 1, since the cell refers to index strings -
// 1.
QByteArray workbook(int strings, bool repeated)
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    // The repeated table still lists every copy as an item of its own, so both counts are the
    // number of si elements.
    QByteArray sst = "<sst " + ns + " count=\"" + QByteArray::number(strings) + "\" uniqueCount=\"" +
                     QByteArray::number(strings) + "\">";
    // "string 1000000" with its tags takes 30 bytes, so 32 per string keeps the buffer from being
    // regrown at the default size.
    sst.reserve(qsizetype(strings) * 32);
    for (int i = 0; i < strings; ++i)
        sst += repeated ? QByteArray("<si><t>v</t></si>") : "<si><t>string " + QByteArray::number(i + 1) + "</t></si>";
    sst += "</sst>";
    // Ends in a slash so that a relationship type can be appended; the xmlns:r declaration below
    // cuts the slash off again.
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // A1 holds the zero-based index of the last string: 999999 for a million, which is "string
    // 1000000" in the first workbook and "v" in the second.
    return zipStored({
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"xml\" "
         "ContentType=\"application/xml\"/><Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/></Types>"},
        {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                        "Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
         "Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel +
             "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook " + ns + " xmlns:r=\"" + rel.left(rel.size() - 1) +
                                "\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/worksheets/sheet1.xml", "<worksheet " + ns + "><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>" +
                                         QByteArray::number(strings - 1) + "</v></c></row></sheetData></worksheet>"},
        {"xl/sharedStrings.xml", sst},
    });
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir tmp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    const int strings = argc > 2 ? std::atoi(argv[2]) : 1000000;
    QDir().mkpath(folder);
    for (const bool repeated : {false, true}) {
        const QString path = QDir(folder).filePath(repeated ? QStringLiteral("sst_repeated.xlsx") : QStringLiteral("sst_unique.xlsx"));
        {
            // The inner block closes the file, and so flushes it, before the child opens it by its
            // path.
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(workbook(strings, repeated)) < 0) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
        // Text still buffered here would be copied into the child by fork and printed twice.
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            // What the child starts out with, printed beside the final peak so that the share of
            // the read can be told apart.
            const long before = PeakRssKiB();
            QElapsedTimer t;
            t.start();
            TXLSDocument doc;
            doc.SetFilename(path);
            doc.Read();
            const double secs = double(t.nsecsElapsed()) / 1e9;
            // A forked child's CPU times start at zero, so this covers little besides the read. It
            // adds up all threads and can therefore exceed the elapsed time.
            rusage ru{};
            getrusage(RUSAGE_SELF, &ru);
            const double cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
            // Looked up after the clock was read; the printed value shows that the table was read
            // to its last string.
            const QString last = doc.GetItems(0)->GetAsString(0, 0);
            std::printf("%s %d shared strings: %.3f s = %.2f M strings/s (CPU %.3f s); table %.1f MB, peak RSS %.1f MB (%.1f MB "
                        "before), file %.1f MB; A1 \"%s\"%s\n",
                        repeated ? "repeated" : "unique  ", doc.Model().SST().Count(), secs, strings / secs / 1e6, cpu,
                        double(doc.Model().SST().MemoryUsed()) / 1048576.0, double(PeakRssKiB()) / 1024.0,
                        double(before) / 1024.0, double(QFile(path).size()) / 1048576.0, qPrintable(last),
                        secs < 1.0 ? "" : "  (over the 1 s target)");
            // _exit does not flush stdio, so the line would be lost without this.
            std::fflush(stdout);
            // Leaving through _exit skips the destructor of the inherited QTemporaryDir, which
            // would delete the folder the parent still needs for the second workbook.
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal has no exit code, hence the first test. Missing the 1 s target
        // is only printed and does not change the exit code.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return 1;
    }
    return 0;
}

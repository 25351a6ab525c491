// xlsdump: prints the sheets of a workbook as read by the spreadsheet reader.
//
//   xlsdump [--raw] FILE              every sheet: "# sheet N: NAME (A1:D10)", then one line
//                                     per row of its extent, cells tab-separated
//   xlsdump [--raw] --sheet N FILE    sheet N only, from row 1 and column A to the last row
//                                     and column of its extent, no "#" line
//   xlsdump --parts FILE              the package side of an .xlsx workbook, in three sections:
//                                     "# core properties: PART" with one line per property
//                                     (name as written, tab, text); "# connections: PART" with
//                                     the part's elements, one a line, indented by depth, with
//                                     their attributes; "# kept parts" with one line per part
//                                     no reader took: where it hangs (package, workbook, sheet
//                                     NAME), target, part name, content type and size in bytes
//                                     ("-" without data), tab-separated. A part the package
//                                     lacks shows "none"; one that could not be read "not
//                                     read:" and why.
//
// A sheet's extent is the cells that hold a value, as the importer reads it: the range the
// sheet declares is a hint, and styled empty cells and column styles hold none.
//
// Cells show their displayed text (--raw: their plain text). Inside a cell "\" is written
// "\\", a tab "\t", a line feed "\n" and a carriage return "\r"; the output is UTF-8. A cell
// whose value cannot be taken (the importer rejects its row) shows the text the file gives it
// and is named on stderr with the reason, one line each after the dump. Exit
// code 0 on success; 1 with the error on stderr when the workbook cannot be read; 2 on bad
// arguments.
#include "spreadsheet/model/UXLSCellRef.h"
#include "spreadsheet/model/UXLSDocument.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace {

void appendEscaped(QByteArray& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    for (char c : utf8) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c; break;
        }
    }
}

void flush(QByteArray& out, bool force)
{
    if (out.size() >= (1 << 16) || (force && !out.isEmpty())) {
        std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout);
        out.clear();
    }
}

void dumpRows(const TXLSWorksheet& ws, int row1, int row2, int col1, int col2, bool raw, QByteArray& out,
              QStringList& faults)
{
    const bool faulty = ws.HasFaultyCells();
    for (int r = row1; r <= row2 && r >= 0; ++r) {
        for (int c = col1; c <= col2 && c >= 0; ++c) {
            if (c > col1)
                out += '\t';
            appendEscaped(out, raw ? ws.GetAsString(c, r) : ws.GetAsFmtString(c, r));
            if (faulty) {
                const QString fault = ws.GetCellFault(c, r);
                if (!fault.isEmpty())
                    faults << fault;
            }
        }
        out += '\n';
        flush(out, false);
    }
}

// "# <title>: <part>" and the reason when it could not be read; true when there is a tree.
bool partHeader(QByteArray& out, const char* title, const TSmlXmlPart& part)
{
    out += "# " + QByteArray(title) + ": ";
    if (part.PartName.isEmpty() && part.Failure.isEmpty()) {
        out += "none\n";
        return false;
    }
    appendEscaped(out, part.PartName);
    if (!part.Failure.isEmpty()) {
        out += part.PartName.isEmpty() ? "not read: " : ": not read: ";
        appendEscaped(out, part.Failure);
    }
    out += '\n';
    return part.IsRead();
}

void dumpElement(QByteArray& out, const TXLSXmlElement& e, int depth)
{
    out += QByteArray(2 * depth, ' ');
    appendEscaped(out, e.Name);
    for (const auto& [name, value] : e.Attributes) {
        out += ' ';
        appendEscaped(out, name);
        out += "=\"";
        appendEscaped(out, value);
        out += '"';
    }
    if (!e.Text.isEmpty()) {
        out += "\t";
        appendEscaped(out, e.Text);
    }
    out += '\n';
    for (const TXLSXmlElement& c : e.Children)
        dumpElement(out, c, depth + 1);
}

void dumpKept(QByteArray& out, const QString& where, const std::vector<TXLSSavedFileData>& parts)
{
    for (const TXLSSavedFileData& p : parts) {
        for (const QString& field : {where, p.Target, p.PartName, p.ContentType}) {
            appendEscaped(out, field);
            out += '\t';
        }
        out += p.HasData() ? QByteArray::number(qint64(p.DataSize())) : QByteArray("-");
        out += '\n';
    }
}

void dumpParts(const TXLSDocument& doc, QByteArray& out)
{
    const TSmlManager& model = doc.Model();
    const TSmlFileData& fd = model.FileData();
    if (partHeader(out, "core properties", fd.CoreProperties)) {
        for (const TXLSXmlElement& e : fd.CoreProperties.Document.Children) {
            appendEscaped(out, e.Name);
            out += '\t';
            appendEscaped(out, e.Text);
            out += '\n';
        }
    }
    if (partHeader(out, "connections", model.Workbook().Connections))
        for (const TXLSXmlElement& e : model.Workbook().Connections.Document.Children)
            dumpElement(out, e, 0);
    out += "# kept parts\n";
    dumpKept(out, QStringLiteral("package"), fd.PackageParts);
    dumpKept(out, QStringLiteral("workbook"), fd.WorkbookParts);
    for (size_t i = 0; i < fd.SheetIds.size(); ++i) {
        QString where = QStringLiteral("sheet ") + fd.SheetIds[i];
        for (int k = 0; k < model.Worksheets().Count(); ++k)
            if (model.Worksheets()[k]->RId.compare(fd.SheetIds[i], Qt::CaseInsensitive) == 0)
                where = QStringLiteral("sheet ") + model.Worksheets()[k]->Name;
        dumpKept(out, where, fd.SheetParts[i].Tables);
        dumpKept(out, where, fd.SheetParts[i].Others);
    }
}

int usage()
{
    std::fprintf(stderr, "usage: xlsdump [--raw] [--sheet N] FILE\n       xlsdump --parts FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    bool raw = false;
    bool parts = false;
    int sheet = -1;
    QString file;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--raw") == 0) {
            raw = true;
        } else if (std::strcmp(argv[i], "--parts") == 0) {
            parts = true;
        } else if (std::strcmp(argv[i], "--sheet") == 0) {
            if (++i >= argc)
                return usage();
            bool ok = false;
            sheet = QString::fromLocal8Bit(argv[i]).toInt(&ok);
            if (!ok || sheet < 0)
                return usage();
        } else if (file.isEmpty()) {
            file = QString::fromLocal8Bit(argv[i]);
        } else {
            return usage();
        }
    }
    if (file.isEmpty() || (parts && (raw || sheet >= 0)))
        return usage();

    try {
        TXLSDocument doc;
        doc.SetFilename(file);
        doc.Read();
        QByteArray out;
        QStringList faults;
        if (parts) {
            dumpParts(doc, out);
        } else if (sheet >= 0) {
            if (sheet >= doc.GetCount()) {
                std::fprintf(stderr, "xlsdump: %s: no sheet %d (the workbook has %d)\n", file.toLocal8Bit().constData(),
                             sheet, doc.GetCount());
                return 1;
            }
            const TXLSWorksheet& ws = *doc.GetItems(sheet);
            dumpRows(ws, 0, ws.GetLastRow(), 0, ws.GetLastCol(), raw, out, faults);
        } else {
            for (int i = 0; i < doc.GetCount(); ++i) {
                const TXLSWorksheet& ws = *doc.GetItems(i);
                const int r1 = ws.GetFirstRow(), r2 = ws.GetLastRow(), c1 = ws.GetFirstCol(), c2 = ws.GetLastCol();
                const QString range = r2 < 0 ? QString() : AreaRefText(c1, r1, c2, r2);
                out += "# sheet " + QByteArray::number(i) + ": ";
                appendEscaped(out, ws.GetName());
                out += " (" + range.toUtf8() + ")\n";
                dumpRows(ws, r1, r2, c1, c2, raw, out, faults);
            }
        }
        flush(out, true);
        std::fflush(stdout);
        for (const QString& fault : faults)
            std::fprintf(stderr, "xlsdump: %s: %s\n", file.toLocal8Bit().constData(), fault.toUtf8().constData());
        return 0;
    } catch (const Exception& e) {
        std::fprintf(stderr, "xlsdump: %s: %s\n", file.toLocal8Bit().constData(), e.message().toUtf8().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "xlsdump: %s: %s\n", file.toLocal8Bit().constData(), e.what());
    }
    return 1;
}

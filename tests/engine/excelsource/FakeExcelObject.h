#pragma once
// A workbook view over sheets held in memory: rows of display texts per sheet.
#include "engine/excelsource/UExcelObject.h"

#include <QList>
#include <QStringList>

struct FakeSheet {
    QString name;
    QList<QStringList> rows;  // row 0 first; the used range is the rectangle of all rows
};

class TFakeExcelObject : public TExcelObject {
public:
    explicit TFakeExcelObject(QList<FakeSheet> sheets) : Sheets(std::move(sheets)) {}
    QList<FakeSheet> Sheets;
    int Opens = 0;

    QVariant CellValue(int row, int column) override { return CellText(row, column); }
    QString CellText(int row, int column) override { return CellDisplayText(row, column); }
    QString CellDisplayText(int row, int column) override
    {
        const FakeSheet& s = Sheets[WorkbookIndexOf(CurrentSheet)];
        return s.rows.value(row - 1).value(column - 1);
    }

protected:
    void Open() override { ++Opens; }
    int WorkbookSheetCount() override { return int(Sheets.size()); }
    QString WorkbookSheetName(int sheet) override { return Sheets[sheet].name; }
    int WorkbookSheetRowCount(int sheet) override { return int(Sheets[sheet].rows.size()); }
    QStringList WorkbookSheetHeader(int sheet) override
    {
        const FakeSheet& s = Sheets[sheet];
        qsizetype width = 0;
        for (const QStringList& r : s.rows)
            width = std::max(width, r.size());
        QStringList h;
        for (qsizetype c = 0; c < width; ++c)
            h << (s.rows.isEmpty() ? QString() : s.rows[0].value(c));
        return h;
    }
};

// n rows of `width` columns named "<prefix><row>_<col>"; with a header, row 0 holds "H<col>".
inline FakeSheet MakeSheet(const QString& name, int rows, int width, bool header, const QString& prefix)
{
    FakeSheet s{name, {}};
    for (int r = 0; r < rows; ++r) {
        QStringList row;
        for (int c = 0; c < width; ++c)
            row << ((header && r == 0) ? QStringLiteral("H%1").arg(c) : QStringLiteral("%1%2_%3").arg(prefix).arg(r + 1).arg(c));
        s.rows << row;
    }
    return s;
}

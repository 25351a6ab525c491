#include "engine/excelsource/UExcelReader.h"

#include "engine/excelsource/UExcelObject.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <cstdio>

TExcelReader::TExcelReader(TExcelObject* excel) : m_excel(excel) {}

TExcelReader::~TExcelReader() = default;

void TExcelReader::SelectFirstSheet()
{
    m_excel->Load(FileName);
    SheetName = m_excel->SheetNames().value(0);
}

void TExcelReader::OpenWorkbook(const QString& fileName)
{
    m_excel->Load(fileName);
}

const QStringList& TExcelReader::SheetNames() const
{
    return m_excel->SheetNames();
}

bool TExcelReader::HasHeaderGuess() const
{
    return m_excel->HasHeaderGuess();
}

void TExcelReader::Open()
{
    Close();
    forgetRow();
    LogFileInfo();
    m_excel->Load(FileName);
    selectSheet(SheetName);
    SheetName = m_excel->CurrentSheetName();
    m_excel->AfterOpen();
}

void TExcelReader::Close()
{
    forgetRow();
    m_excel->Close();
}

void TExcelReader::selectSheet(const QString& name)
{
    const QStringList& names = m_excel->SheetNames();
    if (names.isEmpty())
        throw Exception(QStringLiteral("No sheet in ") + FileName);
    if (name.toUpper() == QLatin1String("ALL")) {
        m_allSheets = true;
        selectIndex(0);
        return;
    }
    m_allSheets = false;
    if (name.isEmpty()) {
        selectIndex(0);
        return;
    }
    auto find = [&names](const QString& s) {
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(s, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    int index = find(name);
    if (index < 0) {
        const int dollar = name.indexOf(QLatin1Char('$'));
        index = dollar < 0 ? find(name + QLatin1Char('$')) : find(QString(name).remove(dollar, 1));
    }
    if (index < 0)
        throw Exception(QStringLiteral("No Sheet \"") + name + QStringLiteral("\" in ") + FileName);
    selectIndex(index);
}

void TExcelReader::selectIndex(int listIndex)
{
    forgetRow();
    m_excel->SetCurrentSheet(listIndex);
    Index = 1;
    const int headerRows = Header ? 1 : 0;
    m_sheetFirstIndex.clear();
    if (m_allSheets) {
        // The width guard ends "ALL" at the first sheet narrower than the first one; a single
        // named sheet is read whatever the width of other sheets.
        m_firstSheetColumnCount = int(m_excel->ListedHeader(0).size());
        const int count = int(m_excel->SheetNames().size());
        int first = 1;
        for (int k = 0; k < count; ++k) {
            m_sheetFirstIndex.push_back(first);
            first += m_excel->ListedRowCount(k) - headerRows;
        }
        m_totalRows = m_excel->TotalRows() - headerRows * count;
        advanceSheet();
    } else {
        m_firstSheetColumnCount = 0;
        m_totalRows = m_excel->CurrentRowCount() - headerRows;
    }
    if (m_totalRows < 0)
        m_totalRows = 0;
}

void TExcelReader::advanceSheet()
{
    if (!m_allSheets)
        return;
    int current = m_excel->CurrentSheetIndex();
    const int count = int(m_sheetFirstIndex.size());
    while (current + 1 < count && Index >= m_sheetFirstIndex[size_t(current + 1)]) {
        m_excel->NextSheet();
        current = m_excel->CurrentSheetIndex();
    }
}

int TExcelReader::SheetRow() const
{
    const int headerRows = Header ? 1 : 0;
    if (!m_allSheets)
        return headerRows + Index;
    const int current = m_excel->CurrentSheetIndex();
    const int first = current >= 0 && current < int(m_sheetFirstIndex.size()) ? m_sheetFirstIndex[size_t(current)] : 1;
    return headerRows + Index - first + 1;
}

void TExcelReader::GotoIndex(int index)
{
    // Positioning on row 1 of a source without data rows is allowed: it is simply at its end.
    if (index > m_totalRows && index != 1)
        throw Exception(QStringLiteral("Index out range. Index: ") + QString::number(index) +
                        QStringLiteral(", Total: ") + QString::number(m_totalRows));
    Index = index;
    if (m_allSheets) {
        m_excel->SetCurrentSheet(0);
        advanceSheet();
    }
}

bool TExcelReader::HasNext()
{
    if (m_allSheets && int(m_excel->CurrentHeader().size()) < m_firstSheetColumnCount)
        return false;
    return m_totalRows >= Index;
}

void TExcelReader::Next()
{
    ++Index;
    if (m_totalRows >= Index)
        advanceSheet();
}

QString TExcelReader::GetColumnName(int column)
{
    return m_excel->CurrentHeader().value(column);
}

QString TExcelReader::GetValue(int column)
{
    const int row = SheetRow();
    const int sheet = m_excel->CurrentSheetIndex();
    if (column < 0 || sheet < 0)
        return m_excel->CellDisplayText(row, column + 1);
    if (sheet != m_cachedSheet || row != m_cachedRow || m_excel->Generation() != m_cachedGeneration) {
        m_cachedGeneration = m_excel->Generation();
        m_cachedSheet = sheet;
        m_cachedRow = row;
        std::fill(m_rowHas.begin(), m_rowHas.end(), char(0));
    }
    if (size_t(column) >= m_rowHas.size()) {
        m_rowHas.resize(size_t(column) + 1, char(0));
        m_rowTexts.resize(size_t(column) + 1);
    }
    if (!m_rowHas[size_t(column)]) {
        m_rowTexts[size_t(column)] = m_excel->CellDisplayText(row, column + 1);
        m_rowHas[size_t(column)] = 1;
    }
    return m_rowTexts[size_t(column)];
}

int TExcelReader::GetColumnCount()
{
    return int(m_excel->CurrentHeader().size());
}

QString TExcelReader::GetSourceDesc()
{
    // Before the first open of a run the stored name may be empty ("the first sheet"): name
    // the sheet the workbook shows first then.
    const QString sheet = SheetName.isEmpty() ? m_excel->SheetNames().value(0) : SheetName;
    return QStringLiteral("From File: ") + FileName + QStringLiteral(" Sheet ") + sheet;
}

QString TExcelReader::GetPositionText()
{
    const int sheet = m_excel->CurrentSheetIndex();
    if (sheet != m_positionSheet || m_excel->Generation() != m_positionGeneration || m_positionPrefix.isNull()) {
        QString name = m_excel->CurrentSheetName();
        const int dollar = name.indexOf(QLatin1Char('$'));
        if (dollar >= 0)
            name.remove(dollar, 1);
        m_positionPrefix = QStringLiteral(" Sheet ") + name + QStringLiteral(" Row ");
        m_positionSheet = sheet;
        m_positionGeneration = m_excel->Generation();
    }
    char digits[16];
    const int length = std::snprintf(digits, sizeof digits, "%d", SheetRow());
    QString text;
    text.reserve(m_positionPrefix.size() + length);
    text += m_positionPrefix;
    text += QLatin1String(digits, length);
    return text;
}

/*
 * Load lists the sheets that have rows, in parallel lists sharing one index, and the lookups below
 * read those lists. Load itself leaves CurrentSheet as it was.
 */
#include "engine/excelsource/UExcelObject.h"

void TExcelObject::Load(const QString& fileName)
{
    m_sheetNames.clear();
    m_emptySheetNames.clear();
    m_workbookIndex.clear();
    m_rowCounts.clear();
    m_headers.clear();
    m_totalRows = 0;
    m_fileName = fileName;
    // Raised before Open, so texts cached from the earlier load count as stale even when opening
    // raises.
    ++m_generation;
    Open();
    const int count = WorkbookSheetCount();
    AfterFillSheetNames();
    for (int i = 0; i < count; ++i) {
        const int rows = WorkbookSheetRowCount(i);
        if (rows <= 0) {
            m_emptySheetNames.append(WorkbookSheetName(i));  // an empty sheet is not listed
            continue;
        }
        m_sheetNames.append(WorkbookSheetName(i));
        // Row counts 5, 0, 3 give the workbook positions 0, 2: list index 1 is workbook sheet 2.
        m_workbookIndex.push_back(i);
        m_rowCounts.push_back(rows);
        m_headers.push_back(WorkbookSheetHeader(i));
        m_totalRows += rows;
    }
}

int TExcelObject::ListedRowCount(int listIndex) const
{
    return listIndex >= 0 && listIndex < int(m_rowCounts.size()) ? m_rowCounts[size_t(listIndex)] : 0;
}

const QStringList& TExcelObject::ListedHeader(int listIndex) const
{
    // Static because a reference is returned, which must outlive the call.
    static const QStringList empty;
    return listIndex >= 0 && listIndex < int(m_headers.size()) ? m_headers[size_t(listIndex)] : empty;
}

bool TExcelObject::HasHeaderGuess() const
{
    for (const QString& text : CurrentHeader()) {
        const QString upper = text.toUpper();
        if (upper.endsWith(QLatin1String("ID")) || upper.endsWith(QLatin1String("NAME")) ||
            upper.endsWith(QLatin1String("DATE")))
            return true;
    }
    return false;
}

#pragma once
// The column type a database kind uses for a platform field type ("ftString" ->
// "varchar(255)" on PostgreSQL); types without a line of their own take the "unknown" line.
#include "platform/Object.h"
#include "platform/StringList.h"

#include <array>

class TFieldTypeNameMap : public TObject {
    MORVANE_OBJECT(TFieldTypeNameMap)
public:
    TFieldTypeNameMap();

    // Selects the list of the name's kind; a kind outside the seven keeps the selection.
    void SelectDB(const QString& dbName);
    const QString& DBName() const { return m_dbName; }
    // '' when no list is selected; the field-type name is lower-cased and every "ft" in it
    // removed before the look-up.
    QString GetColumnType(const QString& fieldTypeName) const;

    // The seven kinds in list order, and the index of a database name's kind (-1: none).
    static const std::array<const char*, 7>& Kinds();
    static int KindIndex(const QString& dbName);

private:
    std::array<TStringList, 7> m_lists;
    int m_selected = -1;
    QString m_dbName;
};

#pragma once
// Column types of one database kind turned into those of another through a common
// vocabulary of 23 type names ("numeric(10,2)" on PostgreSQL -> "decimal(10,2)" on SQL
// Server). Types without a line go through the "other" line.
#include "platform/Object.h"
#include "platform/StringList.h"

#include <array>

class TDBFieldTypeMap : public TObject {
    MORVANE_OBJECT(TDBFieldTypeMap)
public:
    TDBFieldTypeMap();

    // Keep the name and its kind and select that kind's list; another kind keeps the
    // selection.
    void SetSourceDBType(const QString& dbName);
    void SetDestDBType(const QString& dbName);
    // The destination server's version text (as the server reports it); only SQL Server's
    // main version matters, 12 when empty.
    QString DestServerVersion;

    // A new list of name=type lines converted for the destination.
    TStringList ConvertTypes(const TStringList& types) const;
    QString ConvertType(const QString& columnType) const;

    const QString& SourceKind() const { return m_sourceKind; }
    const QString& DestKind() const { return m_destKind; }

private:
    int sqlServerMainVersion() const;
    QString adjustLength(const QString& type) const;

    std::array<TStringList, 7> m_source;
    std::array<TStringList, 7> m_dest;
    int m_selectedSource = -1;
    int m_selectedDest = -1;
    QString m_sourceDBName, m_destDBName, m_sourceKind, m_destKind;
};

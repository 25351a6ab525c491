#pragma once
// The SQL dialect of a database kind: name quoting, string literals, transactions, the
// parameter and string-to-date expressions, the connection probe, row limits and LOB type
// names. Created by kind through TDBObjectFactory::NewDBHelper; each user owns its own.
#include "platform/FieldTypes.h"
#include "platform/Object.h"

#include <QString>
#include <QStringList>

class TUniConnection;

class TDBHelper : public TObject {
    MORVANE_OBJECT(TDBHelper)
public:
    TDBHelper() = default;

    virtual QString QuoteName(const QString& name) const { return name; }
    // Every single quote doubled: what stands between the quotes of SqlStringLiteral.
    virtual QString QuoteString(const QString& text) const;
    virtual bool UseTransaction() const { return true; }
    virtual int GetCommitInterval() const { return 1000; }
    virtual QString GetParamExpr(const QString& param, const QString& typeName) const;
    virtual QString GetLobParamExpr(const QString& param, const QString& typeName) const;
    virtual QString GetCurrentDateKeyword() const { return QString(); }
    virtual bool NeedStringToDateFunction() const = 0;
    // '' here; raises when NeedStringToDateFunction holds and a descendant gave no name.
    virtual QString GetStringToDateFunction(TFieldType fieldType) const;
    // The statement that probes a connection ('' = none).
    virtual QString GetTestSql() const { return QString(); }
    virtual QString GetLimitSql(const QString& statement, int count) const { return statement; }
    virtual QString QuoteTableName(const QString& name) const { return QuoteName(name); }
    virtual QString QuoteFieldName(const QString& name) const { return QuoteName(name); }
    virtual QString GetBlobTypeName() const { return QStringLiteral("BLOB"); }
    virtual QString GetClobTypeName() const { return QStringLiteral("CLOB"); }
    virtual bool CanUseRecordCount(TUniConnection* connection, const QString& statement) const { return true; }

    // QuoteName of the trimmed table, preceded by the quoted trimmed schema and "." when
    // the schema is not blank.
    QString GetQualifiedName(const QString& schema, const QString& table) const;
    // QuoteName of every name, joined by ",".
    QString GetQuotedNameList(const QStringList& names) const;
};

// A text as an SQL string literal: in single quotes, each quote in it doubled (a standard
// string, in which PostgreSQL reads a backslash as itself). The one quoting of a literal, for
// statements, SQL files and the messages that show a value as SQL.
QString SqlStringLiteral(const QString& text);

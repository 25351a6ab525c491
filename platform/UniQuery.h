#pragma once
// A statement with ":name" parameters and, when it returns rows, its result: fields with
// their types, text values and NULL flags, walked forward row by row. Values are bound as
// text (the server reads them by the column's type, so every digit is kept) or, for byte
// values, as binary; the statement always goes through the extended protocol, which
// refuses a text holding more than one command.
#include "platform/FieldTypes.h"
#include "platform/Object.h"
#include "platform/UniConnection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TUniQuery;

class TUniParam {
public:
    explicit TUniParam(QString name) : m_name(std::move(name)) {}

    const QString& Name() const { return m_name; }
    // The platform type given by the caller (informational; the server infers the type).
    TFieldType DataType = ftUnknown;

    // Back to NULL (DataType kept).
    void Clear();
    bool IsNull() const { return m_null; }

    // Text values. A text holding a NUL character is refused (EUniError) when the
    // statement runs: the server cannot store it and the client library would cut it.
    void SetAsString(const QString& value);
    // Text given as its UTF-8 bytes.
    void SetAsUtf8(const char* data, qsizetype size);
    void SetAsInteger(qint64 value);
    void SetAsFloat(double value);  // shortest text that reads back to the same double
    void SetAsBoolean(bool value);
    // Bytes sent as they are, in binary form (for bytea columns).
    void SetAsBytes(const QByteArray& value);
    void SetNull() { Clear(); }

    QString AsString() const;
    const QByteArray& Data() const { return m_data; }
    bool IsBinary() const { return m_binary; }
    bool HasNul() const { return m_hasNul; }
    // Why the value cannot be sent: a text holding a NUL character ('' when it can).
    QString NulFault() const { return m_hasNul && !m_null && !m_binary ? nulText() : QString(); }

private:
    QString nulText() const;

    QString m_name;
    QByteArray m_data;  // UTF-8 text, or raw bytes when binary
    bool m_null = true;
    bool m_binary = false;
    bool m_hasNul = false;
};

// Where a result column comes from and what it holds, as the server described it.
struct TUniFieldInfo {
    QString Name;
    unsigned TypeOid = 0;
    // The table's OID and the column's number in it (both 0 when the column is no plain
    // column of a table: an expression, a constant, a function).
    unsigned TableOid = 0;
    int TableColumn = 0;

    TFieldType DataType() const { return FieldTypeOfPgOid(TypeOid); }
};

// The rows of one result, or of one batch fetched through a cursor: never changed once made,
// so any thread may read it, and shared by whoever keeps its rows (the query that fetched it,
// a window that shows them). Values are the server's text; a NULL reads as an empty value.
class TUniRowBatch {
public:
    // Takes the result over.
    explicit TUniRowBatch(struct pg_result* res);
    ~TUniRowBatch();
    TUniRowBatch(const TUniRowBatch&) = delete;
    TUniRowBatch& operator=(const TUniRowBatch&) = delete;

    int RowCount() const;
    int FieldCount() const;
    TUniFieldInfo Field(int col) const;
    bool IsNull(int row, int col) const;
    const char* Value(int row, int col) const;
    int Length(int row, int col) const;
    // The result itself, for this layer.
    struct pg_result* Result() const { return m_res; }

private:
    struct pg_result* m_res;
};
using TUniRowBatchPtr = std::shared_ptr<const TUniRowBatch>;

// Rows kept in batches and numbered from 0 across them; the first batches may be let go
// (forward-only reading) while the numbers of the later rows stay.
class TUniRowSet {
public:
    void Clear();
    void Append(TUniRowBatchPtr batch);
    // Lets the first kept batch go.
    void DropFirst();

    // Rows appended so far, those let go included.
    qint64 RowCount() const { return m_end; }
    // The number of the first row kept.
    qint64 FirstRow() const { return m_first; }
    size_t BatchCount() const { return m_batches.size(); }
    const TUniRowBatch& Batch(size_t index) const { return *m_batches[index]; }
    const TUniRowBatchPtr& BatchPtr(size_t index) const { return m_batches[index]; }

    // A kept row's values by its number; a row not kept reads as NULL.
    bool IsNull(qint64 row, int col) const;
    const char* Value(qint64 row, int col) const;
    int Length(qint64 row, int col) const;

private:
    // The batch holding the row and the row's index in it; null when it is not kept.
    const TUniRowBatch* locate(qint64 row, int& inBatch) const;

    std::vector<TUniRowBatchPtr> m_batches;
    std::vector<qint64> m_ends;  // the number after each kept batch's last row
    qint64 m_first = 0;
    qint64 m_end = 0;
};

class TUniField {
public:
    TUniField(TUniQuery* owner, int index, QString name, unsigned oid, unsigned tableOid = 0, int tableColumn = 0);

    const QString& Name() const { return m_name; }
    int Index() const { return m_index; }
    TFieldType DataType() const { return m_type; }
    unsigned TypeOid() const { return m_oid; }
    // Where the column comes from: the table's OID and the column's number in it (both 0
    // when the column is no plain column of a table: an expression, a constant, a function).
    unsigned TableOid() const { return m_tableOid; }
    int TableColumn() const { return m_tableColumn; }

    // Values of the current row.
    bool IsNull() const;
    // The server's text of the value ('' for NULL); bytea as "\x" hexadecimal text.
    QString AsString() const;
    // The raw UTF-8 bytes of the text; for bytea the decoded bytes.
    QByteArray AsBytes() const;
    qint64 AsLargeInt() const;  // 0 for NULL or a text that is no integer
    double AsFloat() const;     // 0 for NULL or a text that is no number
    bool AsBoolean() const;     // "t"/"true"/"1"

private:
    TUniQuery* m_owner;
    int m_index;
    QString m_name;
    unsigned m_oid;
    TFieldType m_type;
    unsigned m_tableOid;
    int m_tableColumn;
};

class TUniQuery : public TObject {
    MORVANE_OBJECT(TUniQuery)
public:
    explicit TUniQuery(TUniConnection* connection = nullptr);
    ~TUniQuery() override;

    void SetConnection(TUniConnection* connection);
    TUniConnection* Connection() const { return m_connection; }

    // Setting the text closes the query, drops a prepared statement and rebuilds the
    // parameter list (values of parameters whose name stays are kept).
    void SetSQL(const QString& sql);
    const QString& SQL() const { return m_sql; }
    // The text as sent to the server ("$n" in place of ":name").
    const QString& ServerSQL() const { return m_serverSql; }

    int ParamCount() const { return int(m_params.size()); }
    TUniParam& Param(int index) { return *m_params[size_t(index)]; }
    // Names compared without regard to case; ParamByName raises when there is none.
    TUniParam* FindParam(const QString& name);
    TUniParam& ParamByName(const QString& name);
    // The first parameter's NulFault ('' when every value can be sent).
    QString NulFault() const;

    // False: the text is sent as it stands, with no ":name" parameters (a user's statement,
    // where "a[1:n]" is an array slice). Set it before SetSQL.
    bool ParamCheck = true;
    // Rows fetched per round trip when rows are read in batches (see Open).
    int FetchRows = 25;
    // Forward-only reading: rows already passed are not kept.
    bool UniDirectional = false;
    // RecordCount asks the server for the count when not every row is fetched yet.
    bool QueryRecCount = false;
    // "FetchAll" = "False" reads a row-returning statement in batches of FetchRows through
    // a cursor (only outside a transaction of the caller); anything else reads it whole.
    TSpecificOptions SpecificOptions;

    // Server-side prepared statement, kept until Unprepare, a new text or a new session.
    void Prepare();
    void Unprepare();
    bool Prepared() const;
    // The server-side name of the prepared statement ('' when not prepared).
    const QString& StatementName() const { return m_stmtName; }

    // Runs the statement. When it returns rows they are the open result afterwards.
    void Execute();
    void ExecSQL() { Execute(); }
    // Runs the statement and opens its rows (in batches when FetchAll is "False").
    void Open();
    void Close();
    bool Active() const { return m_active; }

    int FieldCount() const { return int(m_fields.size()); }
    TUniField& Fields(int index) { return *m_fields[size_t(index)]; }
    TUniField* FindField(const QString& name);
    TUniField& FieldByName(const QString& name);
    QStringList FieldNames() const;

    bool Eof() const;
    bool IsEmpty() const;
    void Next();
    // Back to the first row; raises on a forward-only query that has passed its first batch.
    void First();
    // 1-based number of the current row; 0 when there is none.
    qint64 RecNo() const;
    // Rows of the result: all of them once every row is fetched; otherwise the server's
    // count when QueryRecCount is set, else the rows fetched so far.
    qint64 RecordCount();
    // Rows affected by the last Execute (INSERT/UPDATE/DELETE ...).
    qint64 RowsAffected() const { return m_rowsAffected; }

    // Takes over a finished result as the open rows (used by scripts).
    void AdoptResult(struct pg_result* res);

    // Reading on demand (a result read in batches through a cursor): the rows fetched so far,
    // whether the last batch came, and one more batch fetched (the rows it brought; 0 when
    // every row is fetched already). A failed fetch closes the cursor and raises EUniError.
    qint64 FetchedCount() const { return m_rows.RowCount(); }
    bool AllFetched() const { return m_allFetched; }
    int FetchMore();
    // The fields of the open result, and its rows as fetched so far (batches that others may
    // keep and read on any thread).
    std::vector<TUniFieldInfo> FieldInfos() const;
    const TUniRowSet& Rows() const { return m_rows; }

    // Any fetched row by its 0-based number, without moving the current row (rows a
    // forward-only query dropped read as NULL).
    bool ValueIsNullAt(qint64 row, int col) const;
    const char* ValuePtrAt(qint64 row, int col) const;
    int ValueLengthAt(qint64 row, int col) const;

    // Current-row access for fields.
    bool ValueIsNull(int col) const;
    const char* ValuePtr(int col) const;
    int ValueLength(int col) const;

private:
    void buildFields(const TUniRowBatch& batch);
    void clearResults();
    void fetchBatch();
    void finishCursor();
    bool useCursor() const;
    // What precedes the statement in the declaration of its cursor.
    QByteArray cursorPrefix() const;
    struct pg_result* run(bool forCursor);
    void checkParams() const;
    const TUniRowBatch* current() const;

    TUniConnection* m_connection = nullptr;
    QString m_sql;
    QString m_serverSql;
    std::vector<std::unique_ptr<TUniParam>> m_params;
    std::vector<std::unique_ptr<TUniField>> m_fields;

    QString m_stmtName;
    std::uint64_t m_stmtGeneration = 0;

    bool m_active = false;
    TUniRowSet m_rows;  // kept batches (only the last when forward-only)
    size_t m_curBatch = 0;
    int m_curRow = 0;
    bool m_allFetched = true;
    QString m_cursorName;
    bool m_ownTransaction = false;
    qint64 m_rowsAffected = 0;
    qint64 m_serverCount = -1;
};

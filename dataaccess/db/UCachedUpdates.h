#pragma once
// The edits of a query result kept until they are posted: changed values, new rows and
// deleted rows of the one table the result comes from, written back by that table's
// primary key.
//
// TUpdateTarget::Of decides whether a result can be edited at all: every column that is a
// column of a table must come from the same table (libpq's column origins, TUniField::
// TableOid), the table must have a primary key, and every key column must be in the result.
// Otherwise the result is read-only and ReadOnlyReason says why. Expressions, and a column
// shown twice (after its first time), are read-only cells of an editable result.
//
// Apply writes every change in one transaction, or in a savepoint when the session is in a
// transaction already (a cursor still reading the rest of the result): DELETE, then UPDATE,
// then INSERT, each in the order first made, with the values bound as text parameters (the
// server reads them by the column's type); a new row sets only the fields given a value, so
// the others take the column's default; a new or changed row comes back as stored. An UPDATE
// or DELETE must touch exactly one row.
// The first statement that fails, or touches no row, rolls all of them back and raises
// EUniError naming the row by its key with the server's message; the changes stay cached so
// they can be corrected and posted again. A successful Apply empties the cache.
//
//   TUpdateTarget target = TUpdateTarget::Of(query.FieldInfos(), dictionary);
//   TCachedUpdates cache;  cache.SetTarget(target);
//   cache.RecordEdit(id, rowAsRead, field, QString("new"));
//   cache.Apply(connection, helper);
#include "platform/Object.h"
#include "platform/UniQuery.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TDBDictionary;
class TDBHelper;
class TUniConnection;

// The table a result can be written back to.
struct TUpdateTarget {
    QString Schema;
    QString Table;
    // Per result field, the table column it shows ('' when it shows none of the table's).
    QStringList Columns;
    // The primary key's columns, in table order, and the result fields that hold them.
    QStringList KeyColumns;
    QList<int> KeyFields;
    // Why the result cannot be edited; '' when it can.
    QString ReadOnlyReason = QStringLiteral("There is no result.");

    bool Editable() const { return ReadOnlyReason.isEmpty(); }
    bool FieldEditable(int field) const
    {
        return Editable() && field >= 0 && field < Columns.size() && !Columns[field].isEmpty();
    }

    // The target of a result with these fields. The dictionary should sit on the session
    // that ran the query, which also sees the tables of its open transaction.
    static TUpdateTarget Of(const std::vector<TUniFieldInfo>& fields, TDBDictionary& dictionary);
};

class TCachedUpdates : public TObject {
    MORVANE_OBJECT(TCachedUpdates)
public:
    // A value; nullopt is NULL.
    using TValue = std::optional<QString>;
    // One value per result field.
    using TRow = QList<TValue>;

    TCachedUpdates() = default;

    // A new target empties the cache.
    void SetTarget(const TUpdateTarget& target);
    const TUpdateTarget& Target() const { return m_target; }

    // Rows are named by ids of the caller's, stable for a row's life. `before` is the row as
    // the database holds it now (as read, or as last posted); only its first recording counts.
    void RecordEdit(int id, const TRow& before, int field, const TValue& value);
    // A new row of fieldCount fields, none set (a field never set takes the column's default).
    void RecordInsert(int id, int fieldCount);
    // A deleted row; deleting a row inserted since the last post just forgets it.
    void RecordDelete(int id, const TRow& before);

    bool IsEmpty() const { return m_changes.isEmpty(); }
    int Count() const { return int(m_changes.size()); }
    bool IsInserted(int id) const;
    // Whether the field of the row has a value not posted yet.
    bool IsPending(int id, int field) const;
    void Clear() { m_changes.clear(); }

    // Writes every change (see the header comment); raises EUniError and keeps the cache
    // when one fails. `stored` gets, per new or changed row's id, the values the database
    // stored (defaults, generated keys and the column's rounding included) for the fields
    // that show a table column.
    void Apply(TUniConnection& connection, const TDBHelper& helper, QHash<int, TRow>* stored = nullptr);
    // Apply without emptying the cache: another thread may write it while the cache's owner
    // only reads it, and empties it (Clear) once it is written.
    void Write(TUniConnection& connection, const TDBHelper& helper, QHash<int, TRow>* stored = nullptr) const;

private:
    enum class Kind { Update, Insert, Delete };
    struct Change {
        Kind kind = Kind::Update;
        TRow before;
        QHash<int, TValue> values;
        int order = 0;
    };
    QString KeyText(const Change& change) const;
    void ApplyOne(TUniConnection& connection, const TDBHelper& helper, const Change& change, TRow* stored) const;

    TUpdateTarget m_target;
    QHash<int, Change> m_changes;
    int m_order = 0;
};

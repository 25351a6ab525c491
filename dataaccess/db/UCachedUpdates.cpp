/*
 * Works out whether a query result maps onto one table, keeps the user's edits per row id, and
 * writes them back as parameterised SQL. TUpdateTarget::Of builds the mapping from result fields
 * to columns and key; SetTarget hands it to the cache and must come before any recording, since it
 * empties the cache. The Record methods fold successive edits of a row into at most one Change.
 * Write sorts those changes and passes them to ApplyOne inside a transaction or savepoint, and
 * Apply also clears the cache afterwards. Field numbers throughout are positions in the target's
 * Columns.
 */
#include "dataaccess/db/UCachedUpdates.h"

#include "dataaccess/db/UDBDictionary.h"
#include "dataaccess/db/UDBHelper.h"
#include "foundation/ULog.h"
#include "platform/Exceptions.h"
#include "platform/UniConnection.h"
#include "platform/UniQuery.h"
#include "platform/UniSavepoint.h"

#include <QSet>

#include <algorithm>
#include <optional>

// ---- TUpdateTarget ---------------------------------------------------------------------------

TUpdateTarget TUpdateTarget::Of(const std::vector<TUniFieldInfo>& fields, TDBDictionary& dictionary)
{
    // ReadOnlyReason starts out non-empty, so an early return leaves the target read-only even
    // where no new reason is set.
    TUpdateTarget target;
    if (fields.empty())
        return target;
    QSet<unsigned> tables;
    // Fields with origin 0 belong to no table and are skipped, so an expression does not count as
    // a second table.
    for (const TUniFieldInfo& f : fields)
        if (f.TableOid != 0)
            tables.insert(f.TableOid);
    if (tables.isEmpty()) {
        target.ReadOnlyReason = QStringLiteral("No column of the result is a column of a table.");
        return target;
    }
    if (tables.size() > 1) {
        target.ReadOnlyReason = QStringLiteral("The rows come from more than one table.");
        return target;
    }
    const unsigned oid = *tables.begin();
    QHash<int, QString> columns;
    if (!dictionary.GetTableOfOid(oid, target.Schema, target.Table, columns)) {
        target.ReadOnlyReason = QStringLiteral("The rows do not come from a table.");
        return target;
    }
    const QString qualified = dictionary.GetQualifiedName(target.Schema, target.Table);
    for (const TUniFieldInfo& f : fields) {
        QString column;
        if (f.TableOid == oid)
            column = columns.value(f.TableColumn);
        // A column shown twice is edited through its first field only.
        if (!column.isEmpty() && target.Columns.contains(column))
            column.clear();
        // An entry is added even when empty, because Columns is indexed by result field and must
        // stay as long as the field list.
        target.Columns << column;
    }
    const std::unique_ptr<TTableInfo> info = dictionary.GetTableInfo(target.Schema, target.Table);
    // Walking FieldNames rather than the key list gives the key columns in table order.
    for (const QString& name : info->FieldNames)
        if (TTableInfo::FlagOf(info->PrimaryKeys, name))
            target.KeyColumns << name;
    if (target.KeyColumns.isEmpty()) {
        target.ReadOnlyReason = QStringLiteral("The table %1 has no primary key.").arg(qualified);
        return target;
    }
    // A missing key column would let the WHERE clause match several rows, so it makes the whole
    // result read-only. For a result (name, id) with key id, KeyFields becomes [1].
    for (const QString& key : target.KeyColumns) {
        const int field = int(target.Columns.indexOf(key));
        if (field < 0) {
            target.ReadOnlyReason = QStringLiteral("The key column \"%1\" of %2 is not in the result.").arg(key, qualified);
            target.KeyFields.clear();
            return target;
        }
        target.KeyFields << field;
    }
    // Only here does the target become editable, after every check has passed.
    target.ReadOnlyReason.clear();
    return target;
}

// ---- TCachedUpdates --------------------------------------------------------------------------

void TCachedUpdates::SetTarget(const TUpdateTarget& target)
{
    // Recorded changes hold field numbers of the old target, which would point at the wrong
    // columns under a new one.
    m_target = target;
    m_changes.clear();
}

// The first edit of a row stores `before`; later ones only alter the values. Changing "a" to "b"
// and back to "a" adds the field, removes it again and then drops the whole entry, so nothing is
// written.
void TCachedUpdates::RecordEdit(int id, const TRow& before, int field, const TValue& value)
{
    auto it = m_changes.find(id);
    if (it == m_changes.end()) {
        Change c;
        c.kind = Kind::Update;
        c.before = before;
        c.order = ++m_order;
        it = m_changes.insert(id, c);
    }
    // A row already marked deleted ignores further edits.
    if (it->kind == Kind::Delete)
        return;
    // An update back to the value the database holds is no change.
    if (it->kind == Kind::Update && field < it->before.size() && it->before[field] == value)
        it->values.remove(field);
    else
        it->values.insert(field, value);
    // Only an update disappears when it has no values left; an insert without values is still a
    // new row, filled from defaults.
    if (it->kind == Kind::Update && it->values.isEmpty())
        m_changes.erase(it);
}

// All fields start as NULL in `before` and absent from `values`. That absence is what keeps an
// untouched field out of the INSERT, whereas a field set to NULL is written as NULL.
void TCachedUpdates::RecordInsert(int id, int fieldCount)
{
    Change c;
    c.kind = Kind::Insert;
    c.before = TRow(fieldCount);
    c.order = ++m_order;
    m_changes.insert(id, c);
}

// An inserted row is simply forgotten, as the database never had it. For any other row the new
// Change replaces a pending update, whose edited values are dropped.
void TCachedUpdates::RecordDelete(int id, const TRow& before)
{
    auto it = m_changes.find(id);
    if (it != m_changes.end() && it->kind == Kind::Insert) {
        m_changes.erase(it);
        return;
    }
    Change c;
    c.kind = Kind::Delete;
    // The key the database holds, not an edit of it made since.
    c.before = it != m_changes.end() ? it->before : before;
    // A row edited earlier keeps its original place: edited as change 3 and then deleted, it stays
    // 3.
    c.order = it != m_changes.end() ? it->order : ++m_order;
    m_changes.insert(id, c);
}

bool TCachedUpdates::IsInserted(int id) const
{
    const auto it = m_changes.constFind(id);
    return it != m_changes.constEnd() && it->kind == Kind::Insert;
}

bool TCachedUpdates::IsPending(int id, int field) const
{
    const auto it = m_changes.constFind(id);
    return it != m_changes.constEnd() && it->values.contains(field);
}

// Builds the key text for error messages, such as "id=7, lang=NULL". An insert has no stored key,
// so its entered values are shown, with NULL for those not set.
QString TCachedUpdates::KeyText(const Change& change) const
{
    QStringList parts;
    for (int i = 0; i < m_target.KeyFields.size(); ++i) {
        const int field = m_target.KeyFields[i];
        TValue v = field < change.before.size() ? change.before[field] : TValue();
        if (change.kind == Kind::Insert)
            v = change.values.value(field);
        parts << m_target.KeyColumns[i] + u'=' + (v ? *v : QStringLiteral("NULL"));
    }
    return parts.join(QStringLiteral(", "));
}

namespace {

// NULL and the empty string are different values, so a missing value has its own call.
void bindValue(TUniQuery& q, const QString& name, const TCachedUpdates::TValue& value)
{
    TUniParam& p = q.ParamByName(name);
    if (value)
        p.SetAsString(*value);
    else
        p.SetNull();
}

}  // namespace

void TCachedUpdates::ApplyOne(TUniConnection& connection, const TDBHelper& helper, const Change& change,
                              TRow* stored) const
{
    const QString table = helper.GetQualifiedName(m_target.Schema, m_target.Table);
    TUniQuery q(&connection);
    QStringList where;
    for (int i = 0; i < m_target.KeyColumns.size(); ++i)
        where << helper.QuoteName(m_target.KeyColumns[i]) + QStringLiteral(" = :k%1").arg(i);
    // Keys are bound from the row as the database holds it, which lets a key column itself be
    // edited: changing id 5 to 9 sets :v0 to 9 while :k0 stays 5.
    auto bindKeys = [&] {
        for (int i = 0; i < m_target.KeyFields.size(); ++i)
            bindValue(q, QStringLiteral("k%1").arg(i), change.before.value(m_target.KeyFields[i]));
    };
    // The fields set, in field order.
    QList<int> fields = change.values.keys();
    // QHash returns its keys in no fixed order; sorting makes the statement text repeatable.
    std::sort(fields.begin(), fields.end());
    fields.erase(std::remove_if(fields.begin(), fields.end(), [this](int f) { return !m_target.FieldEditable(f); }),
                 fields.end());

    QString sql;
    switch (change.kind) {
    case Kind::Delete:
        sql = QStringLiteral("delete from ") + table + QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
        break;
    case Kind::Update: {
        QStringList sets;
        for (int f : fields)
            sets << helper.QuoteName(m_target.Columns[f]) + QStringLiteral(" = :v%1").arg(f);
        // With no editable field left there is nothing to run; `stored` stays empty and Write
        // reports nothing for the row.
        if (sets.isEmpty())
            return;
        sql = QStringLiteral("update ") + table + QStringLiteral(" set ") + sets.join(QStringLiteral(", "))
              + QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
        break;
    }
    case Kind::Insert: {
        QStringList names, values;
        for (int f : fields) {
            names << helper.QuoteName(m_target.Columns[f]);
            values << QStringLiteral(":v%1").arg(f);
        }
        // An INSERT with an empty column list is not valid in PostgreSQL, so a row without values
        // needs this form.
        sql = names.isEmpty() ? QStringLiteral("insert into ") + table + QStringLiteral(" default values")
                              : QStringLiteral("insert into ") + table + QStringLiteral(" (") + names.join(u',')
                                    + QStringLiteral(") values (") + values.join(u',') + u')';
        break;
    }
    }
    // A written row comes back as the database stored it (12.345 in a numeric(10,2) is 12.35).
    if (change.kind != Kind::Delete) {
        // The columns are listed in the order of Columns, which the loop reading the result back
        // depends on.
        QStringList shown;
        for (const QString& column : m_target.Columns)
            if (!column.isEmpty())
                shown << helper.QuoteName(column);
        sql += QStringLiteral(" returning ") + shown.join(u',');
    }
    q.SetSQL(sql);
    // An INSERT has no WHERE clause, hence no :k parameters to bind.
    if (change.kind != Kind::Insert)
        bindKeys();
    if (change.kind != Kind::Delete)
        for (int f : fields)
            bindValue(q, QStringLiteral("v%1").arg(f), change.values.value(f));
    TLog::Global()->Debug(sql);
    const QString what = change.kind == Kind::Insert   ? QStringLiteral("Insert of the new row")
                         : change.kind == Kind::Update ? QStringLiteral("Update of the row")
                                                       : QStringLiteral("Delete of the row");
    try {
        q.Execute();
    } catch (const Exception& e) {
        throw EUniError(QStringLiteral("%1 %2 failed: %3").arg(what, KeyText(change), e.message().trimmed()));
    }
    // The statement itself succeeds when the key matches nothing, so the row count is the only
    // sign that the row has gone.
    if (change.kind != Kind::Insert && q.RowsAffected() != 1)
        throw EUniError(QStringLiteral("%1 %2 failed: no such row is in %3 any longer (deleted, or its key changed, "
                                       "since it was read).")
                            .arg(what, KeyText(change), table));
    if (change.kind != Kind::Delete && stored && q.Active() && !q.Eof()) {
        *stored = TRow(m_target.Columns.size());
        // Counts returned columns apart from result fields, because fields without a column are
        // not in the RETURNING list. With Columns (id, '', name), field 2 is read from returned
        // column 1 and field 1 stays NULL.
        int returned = 0;
        for (int f = 0; f < m_target.Columns.size(); ++f) {
            if (m_target.Columns[f].isEmpty())
                continue;
            const TUniField& field = q.Fields(returned++);
            (*stored)[f] = field.IsNull() ? TValue() : TValue(field.AsString());
        }
    }
}

void TCachedUpdates::Apply(TUniConnection& connection, const TDBHelper& helper, QHash<int, TRow>* stored)
{
    // When this throws, the clearing below is not reached and the changes remain for another try.
    Write(connection, helper, stored);
    m_changes.clear();
}

void TCachedUpdates::Write(TUniConnection& connection, const TDBHelper& helper, QHash<int, TRow>* storedRows) const
{
    if (m_changes.isEmpty())
        return;
    if (!m_target.Editable())
        throw EUniError(QStringLiteral("The rows cannot be written back: ") + m_target.ReadOnlyReason);
    // The pointers refer into m_changes, which must not be modified until the loop below has
    // finished.
    QList<QPair<int, const Change*>> ordered;
    for (auto it = m_changes.constBegin(); it != m_changes.constEnd(); ++it)
        ordered << qMakePair(it.key(), &it.value());
    // Deletes go first so that a key they free can be taken by an update or insert of the same
    // post, such as deleting row 5 and adding a new 5.
    auto rank = [](Kind k) { return k == Kind::Delete ? 0 : k == Kind::Update ? 1 : 2; };
    std::sort(ordered.begin(), ordered.end(), [&](const auto& x, const auto& y) {
        const Change* a = x.second;
        const Change* b = y.second;
        return rank(a->kind) != rank(b->kind) ? rank(a->kind) < rank(b->kind) : a->order < b->order;
    });
    // Collected locally, so the caller's hash is untouched when a change fails.
    QHash<int, TRow> stored;

    // Inside the session's transaction (a cursor reading the rest of the rows, or the
    // user's own) a savepoint, else a transaction of its own.
    const bool nested = connection.InTransaction();
    // PostgreSQL refuses further statements in a failed transaction, a savepoint included, so this
    // is reported before trying.
    if (nested && connection.TransactionFailed())
        throw EUniError(QStringLiteral("The session's transaction has failed; run the query again before posting."));
    std::optional<TUniSavepoint> point;  // undone when a change fails
    if (nested)
        point.emplace(connection, "morvane_post");
    else
        connection.StartTransaction();
    try {
        for (const auto& [id, c] : ordered) {
            TRow row;
            ApplyOne(connection, helper, *c, &row);
            if (!row.isEmpty())
                stored.insert(id, row);
        }
    } catch (...) {
        // Only a transaction started here is rolled back; in the nested case the savepoint is
        // undone as `point` goes out of scope, and the session's transaction stays open. An error
        // from Rollback is swallowed so that the original one reaches the caller.
        if (!nested) {
            try {
                connection.Rollback();
            } catch (...) {
            }
        }
        throw;
    }
    // Releasing keeps the changes within the outer transaction, so they become permanent only when
    // that one commits.
    if (point)
        point->Release();
    else
        connection.Commit();
    // Replaces whatever the caller's hash held; deleted rows get no entry.
    if (storedRows)
        *storedRows = stored;
}

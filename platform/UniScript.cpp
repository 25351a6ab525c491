/*
 * Runs a script statement by statement on one connection. Execute takes the text from Statements,
 * which fills in the macros first and splits afterwards, so a macro value may itself hold several
 * statements. With a DataSet the last statement is opened through it; the others run directly on
 * the connection. Callbacks report each outcome and choose how a failure ends.
 */
#include "platform/UniScript.h"

#include "platform/SqlLexer.h"
#include "platform/UniQuery.h"

#include <libpq-fe.h>

TUniScript::TUniScript(TUniConnection* connection) : Connection(connection)
{
}

TUniScript::~TUniScript() = default;

QStringList TUniScript::MacroNames() const
{
    QStringList out;
    for (const TSqlToken& t : TSqlLexer::FindMacros(m_sql)) {
        // Spellings that differ only in case count as one name, listed as first written.
        bool seen = false;
        for (const QString& n : out)
            seen = seen || n.compare(t.name, Qt::CaseInsensitive) == 0;
        if (!seen)
            out << t.name;
    }
    return out;
}

void TUniScript::SetMacro(const QString& name, const QString& value)
{
    // Replacing in place keeps one entry per name, so ExpandedSQL finds at most one match.
    for (auto& m : m_macros) {
        if (m.first.compare(name, Qt::CaseInsensitive) == 0) {
            m.second = value;
            return;
        }
    }
    m_macros.append({name, value});
}

QString TUniScript::ExpandedSQL() const
{
    if (m_macros.isEmpty())
        return m_sql;
    const auto tokens = TSqlLexer::FindMacros(m_sql);
    QString out;
    qsizetype last = 0;
    for (const TSqlToken& t : tokens) {
        const QPair<QString, QString>* found = nullptr;
        for (const auto& m : m_macros)
            if (m.first.compare(t.name, Qt::CaseInsensitive) == 0)
                found = &m;
        // last stays put here, so the unset macro's own text is copied with the next piece.
        if (!found)
            continue;
        out += QStringView(m_sql).mid(last, t.pos - last);
        // Positions come from m_sql, so a "&name" inside a value is not expanded again.
        out += found->second;
        last = t.pos + t.len;
    }
    out += QStringView(m_sql).mid(last);
    return out;
}

QStringList TUniScript::Statements() const
{
    return TSqlLexer::SplitStatements(ExpandedSQL());
}

bool TUniScript::Execute()
{
    if (!Connection)
        throw EUniError(QStringLiteral("Connection is not defined."));
    Connection->CheckConnected();
    // The list is fixed here: a callback that changes the script does not affect this run.
    const QStringList statements = Statements();
    bool ok = true;
    for (qsizetype i = 0; i < statements.size(); ++i) {
        const QString& stmt = statements[i];
        try {
            const bool last = i == statements.size() - 1;
            if (DataSet && last) {
                // The last statement runs through the data set, which may read it in batches.
                DataSet->SetConnection(Connection);
                DataSet->SetSQL(stmt);
                DataSet->Open();
                if (AfterExecute)
                    AfterExecute(stmt, DataSet->Active() ? 0 : DataSet->RowsAffected(), DataSet->Active());
                continue;
            }
            PGresult* res = Connection->Run(stmt.toUtf8());
            Connection->CheckResult(res);
            // Status and count are read before the result is handed over or cleared. A command
            // without a count gives an empty text, hence 0.
            const bool hasRows = PQresultStatus(res) == PGRES_TUPLES_OK;
            const qint64 affected = QByteArray(PQcmdTuples(res)).toLongLong();
            if (hasRows && DataSet)
                DataSet->AdoptResult(res);
            else
                PQclear(res);
            if (AfterExecute)
                AfterExecute(stmt, affected, hasRows);
        } catch (const EUniError& e) {
            ok = false;
            TErrorAction action = eaException;
            if (OnError)
                OnError(stmt, e, action);
            // ok is already false, so a run that went on still returns false.
            if (action == eaContinue)
                continue;
            if (action == eaAbort)
                return false;
            throw;
        }
    }
    return ok;
}

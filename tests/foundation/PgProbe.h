#pragma once
// A libpq connection to the test database for round trips: each call sends text parameters
// the way the writers bind values and reads back one row of text.
#include "support/TestEnv.h"

#include <libpq-fe.h>

#include <QString>
#include <QStringList>

#include <vector>

class PgProbe {
public:
    explicit PgProbe(const testenv::PgParams& p)
    {
        m_conn = PQconnectdb(testenv::pgConnInfo(p).toUtf8().constData());
    }
    ~PgProbe() { PQfinish(m_conn); }
    PgProbe(const PgProbe&) = delete;
    PgProbe& operator=(const PgProbe&) = delete;

    bool ok() const { return PQstatus(m_conn) == CONNECTION_OK; }
    QString lastError() const { return m_error; }

    // Runs the statement with text parameters; true on success. `row` gets the first row.
    bool exec(const QString& sql, const QStringList& params = {}, QStringList* row = nullptr)
    {
        std::vector<QByteArray> values;
        std::vector<const char*> pointers;
        for (const QString& p : params)
            values.push_back(p.toUtf8());
        for (const QByteArray& v : values)
            pointers.push_back(v.constData());
        PGresult* res = PQexecParams(m_conn, sql.toUtf8().constData(), int(pointers.size()), nullptr,
                                     pointers.data(), nullptr, nullptr, 0);
        const ExecStatusType st = PQresultStatus(res);
        const bool good = st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK;
        m_error = good ? QString() : QString::fromUtf8(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY));
        if (row) {
            row->clear();
            if (good && PQntuples(res) > 0)
                for (int c = 0; c < PQnfields(res); ++c)
                    *row << QString::fromUtf8(PQgetvalue(res, 0, c));
        }
        PQclear(res);
        return good;
    }

private:
    PGconn* m_conn = nullptr;
    QString m_error;
};

#pragma once
// Test support for the PostgreSQL layer: a connection to the test database and a schema of
// the test's own that is dropped again afterwards (tests run in parallel).
#include "support/TestEnv.h"

#include "platform/UniConnection.h"

#include <QString>

#include <ostream>

// Readable QString values in test failure messages.
static inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace testenv {

// Fills the connection's settings from the test database parameters.
void configure(TUniConnection& conn, const PgParams& p);
// Whether a table or view of that qualified name (quoted as SQL wants it) exists.
bool relationExists(TUniConnection& conn, const QString& qualifiedName);

}  // namespace testenv

// A schema named after the prefix, the process id and a counter; created at construction
// (on a connection of its own) and dropped with everything in it at destruction.
class ScopedPgSchema {
public:
    ScopedPgSchema(const testenv::PgParams& p, const QString& prefix);
    ~ScopedPgSchema();
    const QString& name() const { return m_name; }
    // The name in double quotes.
    QString quoted() const;

private:
    TUniConnection m_conn;
    QString m_name;
};

// A database of the test's own, named after the prefix, the process id and a counter, for
// tests that need the schema "public" and its default-schema role to themselves; created at
// construction and dropped, with any session still on it, at destruction.
class ScopedPgDatabase {
public:
    ScopedPgDatabase(const testenv::PgParams& p, const QString& prefix);
    ~ScopedPgDatabase();
    const QString& name() const { return m_name; }
    // The test database's parameters with this database in place of it.
    testenv::PgParams params() const;

private:
    testenv::PgParams m_params;
    TUniConnection m_conn;
    QString m_name;
};

// Per-kind classes by name, their error texts, the reader fetch size and the statement
// executor's script semantics.
#include "support/PgTestSchema.h"

#include "dataaccess/db/UDBConvertObjectFactory.h"
#include "dataaccess/db/UDBDictionary.h"
#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UDBReadSettings.h"
#include "dataaccess/db/UTableCreator.h"
#include "dataaccess/db/UTableInfo.h"
#include "dataaccess/db/UUniDBReader.h"
#include "dataaccess/db/UUniDBWriter.h"
#include "dataaccess/db/UUniSqlExecutor.h"
#include "dataaccess/postgres/UPostgresConvertClassInit.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "foundation/UDateFormatParser.h"
#include "foundation/ULog.h"
#include "platform/UniConnection.h"
#include "platform/UniProvider.h"

#include <gtest/gtest.h>

namespace {
// Gives the message of a raised Exception as a value to compare. When nothing is raised it returns
// a marker text, so a missing error fails the comparison instead of passing unnoticed. Exceptions
// of other types are not caught.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}
}  // namespace

TEST(TDBObjectFactory, CreatesPostgresClassesByKindOrProvider)
{
    // The classes are looked up by name, so they must be registered before the first New call.
    // Each test does this itself and therefore does not depend on another having run.
    RegisterPostgresDBClasses();
    EXPECT_EQ(TDBObjectFactory::NewDBHelper(QStringLiteral("PostgreSQL"))->className(), QStringLiteral("TPostgresDBHelper"));
    EXPECT_EQ(TDBObjectFactory::NewDBHelper(QStringLiteral("Postgres"))->className(), QStringLiteral("TPostgresDBHelper"));
    EXPECT_EQ(TDBObjectFactory::NewTableCreator(QStringLiteral("Postgres"))->className(), QStringLiteral("TPostgresTableCreator"));
    // A connection carries the provider name, not the kind: "Postgres" goes in and "PostgreSQL" is
    // stored. Creating it does not connect.
    auto conn = TDBObjectFactory::NewConnection(QStringLiteral("Postgres"));
    EXPECT_EQ(conn->ProviderName, QStringLiteral("PostgreSQL"));
    EXPECT_FALSE(conn->Connected());
    // No kind is passed here; the class follows from the connection. The test keeps ownership and
    // lends only the pointer.
    EXPECT_EQ(TDBObjectFactory::NewDBDictionary(conn.get())->className(), QStringLiteral("TPostgresDBDictionary"));
    // The lookup name is the unit and the class joined by a dot. The call returns a bare pointer,
    // which the unique_ptr takes over and deletes.
    std::unique_ptr<TUniProvider> provider(TRttiUtil::CreateComponentAs<TUniProvider>(
        QStringLiteral("PostgreSQLUniProvider.TPostgreSQLUniProvider"), nullptr));
    EXPECT_EQ(provider->className(), QStringLiteral("TPostgreSQLUniProvider"));

    TDBObjectFactory factory(QStringLiteral("Postgres"));
    EXPECT_EQ(factory.GetDBName(), QStringLiteral("Postgres"));
    // The dictionary and the executor must share the factory's one connection, so pointers are
    // compared here.
    EXPECT_EQ(factory.GetDBDictionary()->Connection(), factory.GetConnection());
    EXPECT_EQ(factory.GetSqlExecutor()->Connection(), factory.GetConnection());
}

TEST(TDBObjectFactory, UnknownAndWrongClassesGiveTheirTexts)
{
    RegisterPostgresDBClasses();
    // Declared before the attachment, so it is destroyed after it and the global log is not left
    // with a dead appender while the attachment lives.
    TMemoryLogAppender log;
    log.SetErrorLevel();
    TLogAppenderAttachment attach(TLog::Global(), &log);
    // The kind is inserted twice into the name, after U and after T. With "Mysql" this gives a
    // class that is not registered, and the error quotes the full name that was tried.
    EXPECT_EQ(errorOf([] { TDBConvertObjectFactory::NewDateFormatParser(QStringLiteral("Mysql")); }),
              QStringLiteral("Can not find class type: UMysqlDateFormatParser.TMysqlDateFormatParser"));
    // The failed lookup is also logged at error level, not only raised.
    EXPECT_TRUE(log.GetText().contains(QStringLiteral("Can not find class type: UMysqlDateFormatParser.TMysqlDateFormatParser")));

    // Registers an object of the wrong type under the name that the kind "Odd" leads to. The
    // lookup then succeeds and the cast is what fails, which gives the second error text.
    TRttiUtil::RegisterFactory(QStringLiteral("UOddDBHelper.TOddDBHelper"), QStringLiteral("TTableInfo"),
                               [] { return static_cast<TObject*>(new TTableInfo()); }, nullptr);
    EXPECT_EQ(errorOf([] { TDBObjectFactory::NewDBHelper(QStringLiteral("Odd")); }),
              QStringLiteral("Cast Error: TObject to TDBHelper, Real type: TTableInfo"));
}

TEST(TDBConvertObjectFactory, KindParserAndReaderFetchSize)
{
    RegisterPostgresConvertClasses();
    EXPECT_EQ(TDBConvertObjectFactory::NewDateFormatParser(QStringLiteral("PostgreSQL"))->className(),
              QStringLiteral("TPostgresDateFormatParser"));
    TUniConnection conn;
    TDBConvertObjectFactory f;
    f.SetConnection(&conn);
    // No provider name was set on the connection, so a default connection counts as PostgreSQL.
    EXPECT_EQ(f.GetDBKind(), QStringLiteral("Postgres"));
    // The read buffer is one setting for the whole process, so the test puts the old value back at
    // the end. The EXPECT checks in between do not leave the test early.
    const int saved = TDBReadSettings::ReadBuffer();
    // The accepted range is 1 to 65535. A value outside it gives the default 50, not the nearest
    // limit: 70000 becomes 50, not 65535.
    for (const auto& [setting, used] : {std::pair{0, 50}, {-5, 50}, {70000, 50}, {500, 500}, {1, 1}, {65535, 65535}}) {
        TDBReadSettings::SetReadBuffer(setting);
        EXPECT_EQ(TDBConvertObjectFactory::ReaderFetchRows(), used) << setting;
    }
    TDBReadSettings::SetReadBuffer(saved);
}

TEST(TDBConvertObjectFactory, ReaderByKindWithTheFetchSize)
{
    RegisterPostgresDBClasses();
    TUniConnection conn;
    TDBConvertObjectFactory f;
    f.SetConnection(&conn);
    const int saved = TDBReadSettings::ReadBuffer();
    for (const auto& [setting, used] : {std::pair{0, 50}, {70000, 50}, {500, 500}}) {
        TDBReadSettings::SetReadBuffer(setting);
        // The setting is changed first and the reader made afterwards; each pass makes a new
        // reader and expects the size in force at that moment.
        auto reader = f.NewDataReader();
        EXPECT_EQ(reader->className(), QStringLiteral("TUniDBReader"));
        EXPECT_EQ(reader->GetFetchRows(), used) << setting;
    }
    TDBReadSettings::SetReadBuffer(saved);

    // The factory keeps a pointer to the connection and works out the kind at each call, so
    // changing the provider name is enough to switch classes.
    conn.ProviderName = QStringLiteral("DB2");
    // This must come before the registration below: once the name is known, the same call gets
    // past the lookup and fails at the cast instead.
    EXPECT_EQ(errorOf([&] { f.NewDataReader(); }), QStringLiteral("Can not find class type: UDB2Reader.TDB2Reader"));
    TRttiUtil::RegisterFactory(QStringLiteral("UDB2Reader.TDB2Reader"), QStringLiteral("TTableInfo"),
                               [] { return static_cast<TObject*>(new TTableInfo()); }, nullptr);
    EXPECT_EQ(errorOf([&] { f.NewDataReader(); }), QStringLiteral("Cast Error: TObject to TDBReader, Real type: TTableInfo"));
}

TEST(TDBConvertObjectFactory, WriterByKind)
{
    RegisterPostgresDBClasses();
    TUniConnection conn;
    TDBConvertObjectFactory f;
    f.SetConnection(&conn);
    // PostgreSQL: the common writer, no class looked up by name.
    auto writer = f.NewDataWriter();
    EXPECT_EQ(writer->className(), QStringLiteral("TUniDBWriter"));
    // The writer arrives already bound to the factory's connection, with no further call needed.
    EXPECT_EQ(writer->Connection(), &conn);

    // Kinds with a writer of their own look it up by name.
    conn.ProviderName = QStringLiteral("MySQL");
    // The class name uses the kind's spelling, Mysql, and not the provider's, MySQL.
    EXPECT_EQ(errorOf([&] { f.NewDataWriter(); }), QStringLiteral("Can not find class type: UMysqlWriter.TMysqlWriter"));
    TRttiUtil::RegisterFactory(QStringLiteral("UOracleWriter.TOracleWriter"), QStringLiteral("TTableInfo"),
                               [] { return static_cast<TObject*>(new TTableInfo()); }, nullptr);
    conn.ProviderName = QStringLiteral("Oracle");
    EXPECT_EQ(errorOf([&] { f.NewDataWriter(); }), QStringLiteral("Cast Error: TObject to TDBWriter, Real type: TTableInfo"));
}

TEST(TUniSqlExecutor, SecondOfThreeFailsFirstStaysAndServerMessageRaised)
{
    REQUIRE_PG(pg);
    ScopedPgSchema schema(pg, QStringLiteral("exec3"));
    TUniConnection conn;
    testenv::configure(conn, pg);
    conn.Connect();
    auto exec = TDBObjectFactory::NewSqlExecutor(&conn);
    const QString t = schema.quoted() + QStringLiteral(".t");
    // The single argument replaces %1 in all three statements. The second one fails because 'x' is
    // no integer.
    const QString script = QStringLiteral("create table %1 (a int);\ninsert into %1 values ('x');\ninsert into %1 values (2);").arg(t);
    // The message is the server's own sentence, without a severity prefix or added context.
    EXPECT_EQ(errorOf([&] { exec->Execute(script); }), QStringLiteral("invalid input syntax for type integer: \"x\""));
    EXPECT_FALSE(exec->Succeeded());
    // A count of 0 proves two things: the table exists, so the first statement was not undone, and
    // the value 2 is absent, so the third never ran.
    EXPECT_EQ(conn.ExecScalar(QStringLiteral("select count(*) from %1").arg(t)), QStringLiteral("0"));
    // The executor works again after a failure, and the last statement needs no semicolon. The sum
    // is 5 + 6 = 11.
    EXPECT_TRUE(exec->Execute(QStringLiteral("insert into %1 values (5); insert into %1 values (6)").arg(t)));
    EXPECT_EQ(conn.ExecScalar(QStringLiteral("select sum(a) from %1").arg(t)), QStringLiteral("11"));

    // A routine whose body holds statements of its own runs as one statement.
    EXPECT_TRUE(exec->Execute(QStringLiteral("create function %1.f(x int) returns int language sql\n"
                                             "begin atomic select case when x > 0 then x else 0 end; end;\n"
                                             "insert into %2 values (%1.f(4))").arg(schema.quoted(), t)));
    // The function returns 4 for 4, so the sum grows from 11 to 15. Cutting the script at the
    // semicolons inside the body would have sent the server a broken create function.
    EXPECT_EQ(conn.ExecScalar(QStringLiteral("select sum(a) from %1").arg(t)), QStringLiteral("15"));
}

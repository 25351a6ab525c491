#pragma once
// What the SQL window tests share: a logon to the test PostgreSQL through the destination
// factory (as the main window's logon leaves it), a schema of the test's own, the scripted
// prompter, and SQL windows created with new and freed at the end.
#include "support/PgTestSchema.h"
#include "support/ui/ScriptedPrompter.h"

#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "platform/UniConnection.h"
#include "ui/sql/UPanDBGrid.h"
#include "ui/sql/USqlForm.h"
#include "ui/sql/USqlQueryModel.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

class SqlWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PG_IN(pg);
        RegisterPostgresDBClasses();
        TSqlForm::InstallValuePrompt();  // as the window's start installs it
        factory = std::make_unique<TDBObjectFactory>(QStringLiteral("Postgres"));
        testenv::configure(*factory->GetConnection(), pg);
        factory->GetConnection()->Connect();
        schema = std::make_unique<ScopedPgSchema>(pg, QStringLiteral("sqlwin"));
    }
    void TearDown() override
    {
        for (const QPointer<TSqlForm>& f : forms)
            delete f.data();
        forms.clear();
        schema.reset();
        factory.reset();
    }

    // A new window on the test logon, shown unless asked otherwise.
    TSqlForm* NewForm(bool show = true)
    {
        auto* form = new TSqlForm;
        form->SetDBObjectFactory(factory.get());
        form->resize(900, 600);
        forms << form;
        if (show) {
            form->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
        }
        return form;
    }
    // Until the window is idle again (the run, the reading or the post ended); false after
    // the time-out.
    static bool Wait(TSqlForm* form, int ms = 60000)
    {
        return QTest::qWaitFor([form] { return !form->IsRunning(); }, ms);
    }
    // Runs the editor's text as "Run" does and waits for its result.
    static void Execute(TSqlForm* form)
    {
        form->Execute();
        EXPECT_TRUE(Wait(form)) << "the run did not end";
    }
    // Sets the text, runs it and waits for its result.
    static void Run(TSqlForm* form, const QString& text)
    {
        form->SetSqlText(text);
        Execute(form);
    }
    // Reads every row of the grid's result and waits for them.
    static void FetchAll(TSqlForm* form)
    {
        form->Grid()->FetchAll();
        EXPECT_TRUE(QTest::qWaitFor([form] { return !form->IsRunning() && !form->Model()->Fetching(); }, 60000));
    }
    // The navigator's post, waited for; true when it wrote the changes.
    static bool Post(TSqlForm* form)
    {
        if (!form->PostEdits())
            return false;
        EXPECT_TRUE(Wait(form)) << "the post did not end";
        return !form->StatusIsError();
    }
    // A name in the test's schema.
    QString T(const QString& table) const { return schema->quoted() + u'.' + table; }
    // A value through the logon's connection.
    QString Scalar(const QString& sql) const { return factory->GetConnection()->ExecScalar(sql); }
    void Exec(const QString& sql) const { factory->GetConnection()->ExecSQL(sql); }

    static QString Cell(TSqlForm* form, int row, int col) { return form->Model()->Text(row, col); }

    testenv::PgParams pg;
    ScopedTestHome home;
    TScriptedPrompter prompter;
    TScopedPrompter usePrompter{&prompter};
    std::unique_ptr<TDBObjectFactory> factory;
    std::unique_ptr<ScopedPgSchema> schema;
    QList<QPointer<TSqlForm>> forms;
};

/*
 * Checks that one application object stands behind the global access functions. Before it is made
 * they throw fixed texts; once TMorvane::Instance has made it, they return that same object and
 * the factory it holds. Deleting it, as the test does itself, makes Exists false and the session
 * factory null again. The first test needs a process without an instance, so a test that makes one
 * must delete it.
 */
#include "engine/app/UApp.h"
#include "engine/app/UDBConvertApp.h"
#include "engine/app/UMorvane.h"
#include "engine/cmdline/UBatchOptions.h"
#include "engine/session/UConvertSessionObjectFactory.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

TEST(App, NameAndMissingInstanceTexts)
{
    // Both slashes and backslashes end the folder part. The ending is dropped only as ".exe" in
    // small letters, so "Tool.EXE" stays whole.
    EXPECT_EQ(TApp::AppNameOf(QStringLiteral("/usr/bin/morvane")), QStringLiteral("morvane"));
    EXPECT_EQ(TApp::AppNameOf(QStringLiteral("C:\\Tools\\conv.exe")), QStringLiteral("conv"));
    EXPECT_EQ(TApp::AppNameOf(QStringLiteral("Tool.EXE")), QStringLiteral("Tool.EXE"));
    ASSERT_FALSE(TApp::Exists());
    auto textOf = [](auto f) {
        try { f(); } catch (const std::exception& e) { return std::string(e.what()); }
        return std::string();
    };
    EXPECT_EQ(textOf([] { TApp::Instance(); }), "TApp not create.");
    EXPECT_EQ(textOf([] { ConvertApp(); }), "TConvertApp not create.");
    EXPECT_EQ(textOf([] { DBConvertApp(); }), "TDBConvertApp not create.");
    EXPECT_FALSE(IsGUIMode());
}

TEST(App, SingleInstanceWithFactoriesAndNoConnection)
{
    ScopedTestHome home;
    InitializeUnits();
    TMorvane* app = TMorvane::Instance(QStringLiteral("/opt/x/morvane"));
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(TMorvane::Instance(), app);  // the second call gives the same object
    EXPECT_EQ(app->AppName(), QStringLiteral("morvane"));
    EXPECT_EQ(ConvertApp(), app);
    EXPECT_EQ(DBConvertApp(), app);
    EXPECT_EQ(SessionObjectFactory(), app->SessionObjectFactory());
    EXPECT_EQ(app->SourceDBFactory(), nullptr);  // this product reads no database
    ASSERT_NE(app->DestDBFactory(), nullptr);
    EXPECT_EQ(app->DestDBType(), QStringLiteral("Postgres"));
    EXPECT_EQ(app->GetSystemInfo().split(QStringLiteral("\r\n")).size(), 3);
    EXPECT_TRUE(app->SourceDBInfo().isEmpty());
    EXPECT_TRUE(app->DestDBInfo().isEmpty());
    EXPECT_EQ(app->BatchFileCreator()->DestLogonOption, app->DestLogonOption());
    EXPECT_FALSE(IsGUIMode());
    delete app;
    EXPECT_FALSE(TApp::Exists());
    EXPECT_EQ(SessionObjectFactory(), nullptr);
}

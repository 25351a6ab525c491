#include "engine/app/UApp.h"
#include "engine/app/UDBConvertApp.h"

#include <gtest/gtest.h>

TEST(App, NameAndMissingInstanceTexts)
{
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

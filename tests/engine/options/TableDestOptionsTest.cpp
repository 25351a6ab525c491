// The table destination's keys and texts without a database.
#include "engine/options/UTableDestOptions.h"
#include "foundation/UMyIniFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(TableDestOptions, KeysTextsAndLoadTypes)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("s.xlf"));
    TTableDestOptions o;
    o.DestSchema = QStringLiteral(" ");
    o.DestTable = QStringLiteral(" items ");
    o.LoadType.clear();
    o.AddFieldEntry(QStringLiteral("day"), QStringLiteral("yyyy-mm-dd"), QStringLiteral("none"));
    o.SaveToFile(file, QStringLiteral("Load"));
    EXPECT_EQ(o.LoadType, QStringLiteral("Replace"));
    TMyIniFile ini(file);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Load"), QStringLiteral("LoadType"), QString()), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Load"), QStringLiteral("DestFields"), QString()), QStringLiteral("day**yyyy-mm-dd*none"));
    EXPECT_EQ(o.DestText(), QStringLiteral("DB: , Table: items"));
    o.DestSchema = QStringLiteral("stage");
    EXPECT_EQ(o.DestText(), QStringLiteral("DB: , Table: stage.items"));
    o.DestSchema.clear();
    o.DestTable = QStringLiteral("items");
    EXPECT_EQ(o.DestName(), QStringLiteral("items"));

    TTableDestOptions back;
    back.LoadFromFile(file, QStringLiteral("Load"));
    EXPECT_EQ(back.FieldFormat(0), QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(back.FieldNullIf(0), QStringLiteral("none"));
    EXPECT_TRUE(back.SameAs(&o));
    back.ContinueLoadType();
    EXPECT_EQ(back.LoadType, QStringLiteral("Append"));
    back.RestoreLoadType();
    EXPECT_EQ(back.LoadType, QStringLiteral("Replace"));
}

// The file-name and folder combo edits over the recent-file lists of the settings store.
#include "support/PgTestSchema.h"
#include "support/ui/ScriptedPrompter.h"

#include "engine/session/URecentFileList.h"
#include "ui/UDirectoryComboEdit.h"
#include "ui/UFilenameComboEdit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

QStringList stored(const QString& key)
{
    TRecentFileList list;
    list.SetKey(key);
    return list.Items();
}

void store(const QString& key, const QStringList& newestLast)
{
    TRecentFileList list;
    list.SetKey(key);
    for (const QString& s : newestLast)
        list.Add(s);
}

class ComboEdit : public ::testing::Test {
protected:
    ScopedTestHome home;
    TScriptedPrompter prompter;
    TScopedPrompter use{&prompter};
};

}  // namespace

TEST_F(ComboEdit, ASecondRegKeyListsOnlyItsOwnEntries)
{
    store(RecentKeys::ExcelList(), {QStringLiteral("/data/a.xlsx"), QStringLiteral("/data/b.xls")});
    store(RecentKeys::FileList(), {QStringLiteral("/out/rows.csv")});
    TFilenameComboEdit edit;
    edit.SetRegKey(RecentKeys::ExcelList());
    EXPECT_EQ(edit.Items(), (QStringList{QStringLiteral("/data/b.xls"), QStringLiteral("/data/a.xlsx")}));
    edit.SetRegKey(RecentKeys::FileList());
    EXPECT_EQ(edit.Items(), QStringList{QStringLiteral("/out/rows.csv")});
}

TEST_F(ComboEdit, TypingStoresThePathOnceNotItsPrefixes)
{
    TFilenameComboEdit edit;
    edit.SetRegKey(RecentKeys::ExcelList());
    QSignalSpy changes(&edit, &TRecentComboEdit::EditChange);
    edit.show();
    QTest::keyClicks(edit.LineEdit(), QStringLiteral("/data/orders.xlsx"));
    EXPECT_EQ(changes.count(), 17);  // every keystroke is a change
    EXPECT_TRUE(stored(RecentKeys::ExcelList()).isEmpty());
    QTest::keyClick(edit.LineEdit(), Qt::Key_Return);  // editing finished
    EXPECT_EQ(stored(RecentKeys::ExcelList()), QStringList{QStringLiteral("/data/orders.xlsx")});
    // A change in code reports a change but stores nothing until the value is used.
    edit.SetFileName(QStringLiteral("/data/other.xlsx"));
    EXPECT_EQ(changes.count(), 18);
    EXPECT_EQ(stored(RecentKeys::ExcelList()).size(), 1);
    edit.AddToRecent();
    EXPECT_EQ(stored(RecentKeys::ExcelList()),
              (QStringList{QStringLiteral("/data/other.xlsx"), QStringLiteral("/data/orders.xlsx")}));
    // Paths differ by case on this system: both are kept.
    edit.SetFileName(QStringLiteral("/data/Other.xlsx"));
    edit.AddToRecent();
    EXPECT_EQ(stored(RecentKeys::ExcelList()).size(), 3);
}

TEST_F(ComboEdit, TypingABeginningOfARecentEntryKeepsTheTypedText)
{
    // Completing in the edit itself would hand the page a whole recent path at the first
    // keystroke, which it opens at once (a damaged workbook's error in the middle of typing).
    store(RecentKeys::ExcelList(), {QStringLiteral("/data/damaged.xlsx"), QStringLiteral("/data/Orders.xlsx")});
    TFilenameComboEdit edit;
    edit.SetRegKey(RecentKeys::ExcelList());
    QStringList texts;
    QObject::connect(&edit, &TRecentComboEdit::EditChange, [&] { texts << edit.FileName(); });
    edit.show();
    edit.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    edit.LineEdit()->setFocus();
    QTest::keyClicks(edit.LineEdit(), QStringLiteral("/data/o"));
    EXPECT_EQ(texts, (QStringList{"/", "/d", "/da", "/dat", "/data", "/data/", "/data/o"}));
    EXPECT_EQ(edit.FileName(), QStringLiteral("/data/o"));
    EXPECT_EQ(edit.LineEdit()->selectedText(), QString());
}

TEST_F(ComboEdit, APickMovesToTheFrontAndAnEleventhDropsTheOldest)
{
    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten << QStringLiteral("/data/%1.xlsx").arg(i);
    store(RecentKeys::ExcelList(), ten);  // /data/10.xlsx is the newest
    TFilenameComboEdit edit;
    edit.Filter = QStringLiteral("Excel Files (*.xls;*.xlsx)|*.xls;*.xlsx");
    edit.DefaultExt = QStringLiteral("xlsx");
    edit.SetRegKey(RecentKeys::ExcelList());
    // A browse pick of an entry already listed moves it to the front.
    prompter.Files << QStringLiteral("/data/3.xlsx");
    edit.BrowseButton()->click();
    EXPECT_EQ(edit.FileName(), QStringLiteral("/data/3.xlsx"));
    EXPECT_EQ(prompter.DialogCaptions, QStringList{QStringLiteral("Open")});
    QStringList items = stored(RecentKeys::ExcelList());
    EXPECT_EQ(items.first(), QStringLiteral("/data/3.xlsx"));
    EXPECT_EQ(items.size(), 10);
    // A choice from the drop-down moves too, and the list shown follows the store.
    edit.ComboBox()->setCurrentIndex(5);  // what a click in the list does
    emit edit.ComboBox()->activated(5);
    QCoreApplication::processEvents();
    EXPECT_EQ(stored(RecentKeys::ExcelList()).first(), edit.FileName());
    EXPECT_EQ(edit.Items(), stored(RecentKeys::ExcelList()));
    // An eleventh entry drops the oldest.
    const QString oldest = stored(RecentKeys::ExcelList()).last();
    prompter.Files << QStringLiteral("/data/new.xlsx");
    edit.BrowseButton()->click();
    items = stored(RecentKeys::ExcelList());
    EXPECT_EQ(items.size(), 10);
    EXPECT_EQ(items.first(), QStringLiteral("/data/new.xlsx"));
    EXPECT_FALSE(items.contains(oldest));
    // A cancelled dialog changes nothing.
    edit.BrowseButton()->click();
    EXPECT_EQ(edit.FileName(), QStringLiteral("/data/new.xlsx"));
    EXPECT_EQ(stored(RecentKeys::ExcelList()), items);
}

TEST_F(ComboEdit, EnabledStateReachesTheButtonAndDirectInputLocksTyping)
{
    TDirectoryComboEdit folder;
    folder.SetRegKey(RecentKeys::FolderList());
    folder.setEnabled(false);
    EXPECT_FALSE(folder.BrowseButton()->isEnabled());
    EXPECT_FALSE(folder.ComboBox()->isEnabled());
    folder.setEnabled(true);
    EXPECT_TRUE(folder.BrowseButton()->isEnabled());
    prompter.Folders << home.path();
    folder.BrowseButton()->click();
    EXPECT_EQ(folder.Directory(), home.path());
    EXPECT_EQ(stored(RecentKeys::FolderList()), QStringList{home.path()});
    EXPECT_EQ(prompter.DialogCaptions, QStringList{QStringLiteral("Select Folder")});

    TFilenameComboEdit file;
    file.SetDirectInput(false);
    file.show();
    QTest::keyClicks(file.LineEdit(), QStringLiteral("typed"));
    EXPECT_TRUE(file.FileName().isEmpty());
}

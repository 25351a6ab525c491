// The rows and miscellaneous parts of the summary page on the real page: which rows a run
// loads, and the run log a user chooses with the browse button.
#include "support/TestEnv.h"
#include "support/ui/ScriptedPrompter.h"

#include "engine/options/UConvertMiscOptions.h"
#include "engine/options/UConvertRowsSelectOptions.h"
#include "ui/UFilenameEdit.h"
#include "ui/wizard/UConvertMiscController.h"
#include "ui/wizard/UConvertMiscUIPackage.h"
#include "ui/wizard/UConvertRowsSelectController.h"
#include "ui/wizard/UConvertRowsSelectUIPackage.h"
#include "ui/wizard/UPreviewSummaryDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The summary page shown, with a part bound to its options as the wizard binds it.
template <class Package, class Controller, class Options>
struct Part {
    // The order matters: the package is filled from the form before the controller is bound to it,
    // the model is set before Init, and OnChange is assigned last, so changes counts nothing
    // reported while binding. The lambda holds this, so a Part must stay where it was built.
    Part()
    {
        package.InitByForm(&page);
        controller.SetModel(&options);
        controller.Init(&package);
        controller.OnChange = [this](QObject*) { ++changes; };
        page.show();
    }
    // Members are destroyed in reverse order, so the controller goes first, while the options,
    // package and page it was given still exist. Keep it declared after them.
    TPreviewSummaryDlg page;
    Package package;
    Options options;
    Controller controller;
    int changes = 0;
};

using RowsPart = Part<TConvertRowsSelectUIPackage, TConvertRowsSelectController, TConvertRowsSelectOptions>;
using MiscPart = Part<TConvertMiscUIPackage, TConvertMiscController, TConvertMiscOptions>;

// Picks an entry as a user would. setCurrentIndex alone does not emit activated, which Qt keeps
// for user interaction, so it is emitted by hand. The text must match an entry exactly, case
// included; otherwise findText gives -1 and the selection is cleared.
void choose(QComboBox* combo, const QString& text)
{
    const int i = combo->findText(text);
    combo->setCurrentIndex(i);
    emit combo->activated(i);
}

// Answers whether the count field is visible and expects the skip field and its label to agree
// with it. isVisible is true only when the parents are shown too, so this depends on Part having
// called show.
bool partShown(const TPreviewSummaryDlg& page)
{
    const bool count = page.edtConvertRows->isVisible();
    EXPECT_EQ(page.edtSkipRows->isVisible(), count);
    EXPECT_EQ(page.lblSkipRows->isVisible(), count);
    return count;
}

}  // namespace

TEST(SummaryPage, AllSavesNoCountPartShowsItsFieldsAndALoadIsNoChange)
{
    RowsPart rows;
    EXPECT_EQ(rows.page.cbbConvertRows->currentText(), QStringLiteral("All"));
    EXPECT_FALSE(partShown(rows.page));

    choose(rows.page.cbbConvertRows, QStringLiteral("Part"));
    EXPECT_TRUE(partShown(rows.page));
    // A spin box signals only when its value differs from the one it holds, so 25 and 4 must be
    // new values for each to count as a change.
    rows.page.edtConvertRows->setValue(25);
    rows.page.edtSkipRows->setValue(4);
    EXPECT_EQ(rows.options.LoadRowsType, QStringLiteral("Part"));
    EXPECT_EQ(rows.options.LoadRows, 25);
    EXPECT_EQ(rows.options.SkipRows, 4);
    choose(rows.page.cbbConvertRows, QStringLiteral("All"));
    EXPECT_FALSE(partShown(rows.page));
    EXPECT_EQ(rows.options.LoadRows, 0) << "whatever the hidden count holds";
    EXPECT_EQ(rows.options.SkipRows, 4) << "the skip count is saved always";
    // One for choosing Part, one for 25, one for 4 and one for choosing All. choose raises two
    // combo signals, yet each choice counts once.
    EXPECT_EQ(rows.changes, 4);

    // The stored "part" and "ALL" differ in case from the entries "Part" and "All", so a load has
    // to match them regardless of case.
    const struct {
        const char* stored;
        const char* shown;
        bool part;
    } loads[] = {{"part", "Part", true}, {"ALL", "All", false}, {"", "All", false}};
    for (const auto& l : loads) {
        SCOPED_TRACE(l.stored);
        rows.options.LoadRowsType = QLatin1String(l.stored);
        rows.options.LoadRows = 7;
        rows.options.SkipRows = 3;
        rows.controller.LoadSessionOptions();
        EXPECT_EQ(rows.page.cbbConvertRows->currentText(), QLatin1String(l.shown));
        EXPECT_EQ(partShown(rows.page), l.part);
        // Loading fills the count field even when All hides it: 7 arrives in every pass, unlike
        // saving, which writes 0 for All.
        EXPECT_EQ(rows.page.edtConvertRows->value(), 7);
        EXPECT_EQ(rows.page.edtSkipRows->value(), 3);
    }
    EXPECT_EQ(rows.changes, 4) << "loading is not the user's change";
}

TEST(SummaryPage, TheLogFileIsBrowsedCheckedAtOnceAndAnExistingOneKept)
{
    ScopedTestHome home;
    TScriptedPrompter prompter;
    // Declared before the page, so the prompter is still in place while the page is destroyed.
    TScopedPrompter use(&prompter);
    MiscPart misc;
    TFilenameEdit* log = misc.page.edtLogFile;
    EXPECT_EQ(misc.page.edtErrorsToAllow->value(), 50);

    const QString existing = home.path() + QStringLiteral("/old.log");
    {
        // The inner block closes the file, which writes its text to disk before the page gets to
        // see it.
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an earlier run\r\n");
    }
    // Opening a file does not create missing folders, so this name fails without any change to
    // permissions.
    const QString unwritable = home.path() + QStringLiteral("/no/such/folder/run.log");
    const QString fresh = home.path() + QStringLiteral("/run.log");
    const struct {
        const char* trap;
        QString picked;
        QString kept;
        bool message;
    } cases[] = {
        {"a folder where nothing can be created: named, and the field emptied", unwritable, QString(), true},
        {"an existing log: kept as it is", existing, existing, false},
        {"a new log: created", fresh, fresh, false},
    };
    // The order of the cases counts: the last one leaves run.log in the field, and the save after
    // the loop expects that name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        prompter.Messages.clear();
        prompter.Files = QStringList{c.picked};
        QTest::mouseClick(log->BrowseButton(), Qt::LeftButton);
        EXPECT_EQ(log->FileName(), c.kept);
        if (c.message) {
            // An ASSERT, because the lines below index the first message and must not run on an
            // empty list.
            ASSERT_EQ(prompter.Messages.size(), 1);
            // Only the start and the end of the message are compared; the reason between them is
            // left unchecked, as its wording can vary with the system.
            EXPECT_TRUE(prompter.Messages[0].Text.startsWith(QStringLiteral("Can not create log file \"") + unwritable +
                                                            QStringLiteral("\": ")));
            EXPECT_TRUE(prompter.Messages[0].Text.endsWith(QStringLiteral(", please select another file.")));
        } else {
            EXPECT_TRUE(prompter.Messages.isEmpty());
            EXPECT_TRUE(QFile::exists(c.kept));
        }
    }
    // Existence alone would not show that the old log was spared, since opening with plain
    // WriteOnly empties a file. The bytes are read back without text mode, so the line ending is
    // compared as written.
    QFile old(existing);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("an earlier run\r\n"));

    // Zero is a value of its own here: it is saved as 0 and does not turn back into the initial
    // 50.
    misc.page.edtErrorsToAllow->setValue(0);
    misc.controller.SaveSessionOptions();
    EXPECT_EQ(misc.options.ErrorsToAllow, 0);
    EXPECT_EQ(misc.options.LogFile, fresh);
    // A session's log file is checked as it is shown.
    misc.options.ErrorsToAllow = 12;
    misc.options.LogFile = unwritable;
    prompter.Messages.clear();
    misc.controller.LoadSessionOptions();
    EXPECT_EQ(misc.page.edtErrorsToAllow->value(), 12);
    EXPECT_EQ(log->FileName(), QString());
    EXPECT_EQ(prompter.Messages.size(), 1);
}

// The field once took the focus and swallowed every key: nothing typed appeared, and the
// saved session had no LogFile.
TEST(SummaryPage, ATypedLogFileIsTakenWhenTheFieldIsLeftOrReturnPressedAndCheckedOnce)
{
    ScopedTestHome home;
    TScriptedPrompter prompter;
    TScopedPrompter use(&prompter);
    MiscPart misc;
    misc.page.activateWindow();
    // Focus events reach only a field in the active window, and leaving the field is what these
    // cases are about, so the test stops here if activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&misc.page));
    QLineEdit* edit = misc.page.edtLogFile->LineEdit();
    int returns = 0;  // the page's default button would be pressed with these
    const QString unwritable = home.path() + QStringLiteral("/no/such/folder/run.log");
    const struct {
        const char* trap;
        QString typed;
        Qt::Key leave;
        QString kept;
        bool message;
    } cases[] = {
        {"typed, then Tab", home.path() + QStringLiteral("/typed.log"), Qt::Key_Tab, home.path() + QStringLiteral("/typed.log"), false},
        {"typed, then Return: taken, nothing else", home.path() + QStringLiteral("/entered.log"), Qt::Key_Return,
         home.path() + QStringLiteral("/entered.log"), false},
        {"blanks around it", QStringLiteral("  ") + home.path() + QStringLiteral("/blanks.log "), Qt::Key_Tab,
         home.path() + QStringLiteral("/blanks.log"), false},
        {"a folder that cannot take it: named once, the field emptied", unwritable, Qt::Key_Tab, QString(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        prompter.Messages.clear();
        edit->setFocus();
        // With the old name selected, the first key replaces it; otherwise the new name would be
        // added to the one kept by the previous case.
        edit->selectAll();
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(edit->text(), c.typed) << "the keys reach the field";
        EXPECT_TRUE(prompter.Messages.isEmpty()) << "nothing is checked while typing";
        // The event is built by hand so that its accepted flag can be read after sendEvent
        // returns. An unaccepted key press would travel on to the parent widgets.
        QKeyEvent key(QEvent::KeyPress, c.leave, Qt::NoModifier);
        QApplication::sendEvent(edit, &key);
        // After Return the focus stays, so the checks below show that the key itself took the
        // name. The Tab cases clear the focus explicitly and do not depend on where Tab leads.
        if (c.leave == Qt::Key_Return)
            returns += key.isAccepted() ? 0 : 1;
        else
            edit->clearFocus();
        EXPECT_EQ(edit->text(), c.kept);
        EXPECT_EQ(prompter.Messages.size(), c.message ? 1 : 0) << prompter.Texts().join(u'|').toStdString();
        if (!c.kept.isEmpty())
            EXPECT_TRUE(QFile::exists(c.kept)) << "created once taken";
        // For the Return case this is the first time the field is left, for the Tab cases a
        // repeat; neither may add a message.
        edit->clearFocus();
        EXPECT_EQ(prompter.Messages.size(), c.message ? 1 : 0) << "leaving again checks nothing again";
    }
    EXPECT_EQ(returns, 0) << "Return that takes a new name goes no further";
    // A check on each keystroke would have created this file one letter before typed.log was
    // complete.
    EXPECT_FALSE(QFile::exists(home.path() + QStringLiteral("/typed.lo"))) << "no file for a name half typed";
    misc.controller.SaveSessionOptions();
    EXPECT_EQ(misc.options.LogFile, QString()) << "the last name was refused";
    // The refusal left the field empty, so nothing needs selecting first. Here losing the focus,
    // with no Tab or Return sent, is enough for the name to be taken and then saved.
    edit->setFocus();
    QTest::keyClicks(edit, home.path() + QStringLiteral("/typed.log"));
    edit->clearFocus();
    misc.controller.SaveSessionOptions();
    EXPECT_EQ(misc.options.LogFile, home.path() + QStringLiteral("/typed.log"));

    // Another file field (the Save Session dialog's) lets Return on to the default button.
    TFilenameEdit plain;
    // The keys are sent straight to the line edit, so this window need not be activated.
    plain.show();
    QTest::keyClicks(plain.LineEdit(), QStringLiteral("x.xlf"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(plain.LineEdit(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

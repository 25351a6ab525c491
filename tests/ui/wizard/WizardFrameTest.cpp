// The wizard frame of the one-workbook import with the real Excel source page and stand-ins
// for the later pages: its pages and steps, moving between them, the checks at Next, the run
// at the summary's Next, closing, and "Select Convert Type" before it.
#include "WizardStandIns.h"

#include "support/ui/ModalDriver.h"

#include "engine/options/UConvertTypeOptions.h"
#include "engine/options/UFileSourceOptions.h"
#include "engine/options/USourceSetOptions.h"
#include "engine/session/UConvertSession.h"
#include "ui/UComponentLookup.h"
#include "ui/UFilenameComboEdit.h"
#include "ui/UStepList.h"
#include "ui/wizard/U1To1Wizard.h"
#include "ui/wizard/UConvertSessionViewConfiguration.h"
#include "ui/wizard/UOpenExcelDlg.h"
#include "ui/wizard/UOpenUrlDlg.h"
#include "ui/wizard/USelectSourceFileTypeDlg.h"
#include "ui/wizard/UWizardFrame.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A save-and-load agent that only records being asked.
class TAskedAgent : public TSessionSaveLoadAgent {
    MORVANE_OBJECT(TAskedAgent)
public:
    // Recording first and then agreeing lets the window close, so a test can read from the trace
    // whether the question was put and still get its window shut.
    bool CanClose() override
    {
        standins::Trace() << QStringLiteral("agent:CanClose");
        return true;
    }
    bool Save() override { return false; }
    void Load(const QString&) override {}
};

// Looks the button up by its object name within the page. Callers use the result without a null
// check.
QPushButton* button(TWizardDlg* page, const char* name)
{
    return FindComponentOrRaise<QPushButton>(page, QLatin1String(name));
}

void click(TWizardDlg* page, const char* name)
{
    // QTest::mouseClick delivers press and release before it returns, so handlers connected
    // directly to the button have run when the next line checks the result.
    QTest::mouseClick(button(page, name), Qt::LeftButton);
}

QString current(const T1To1Wizard& wizard)
{
    // With no current page this gives an empty name, so a comparison with an expected class fails
    // instead of reading through a null pointer.
    TWizardDlg* page = wizard.Frame()->CurrentPage();
    return page ? page->className() : QString();
}

}  // namespace

TEST(WizardFrame, EachPageShowsTheStepsWithItsOwnHighlightedAndTheFirstHasNoBack)
{
    // The three lists run in parallel: entry i describes page i. "Url" puts one page in front,
    // which moves the Excel page from index 0 to 1 and changes its comment from "Open Source" to
    // "Config Source".
    const struct {
        const char* from;
        QStringList classes;
        QStringList names;
        QStringList comments;
    } cases[] = {
        {"File",
         {"TOpenExcelDlg", "TDestPage", "TSummaryPage", "TConvertPage"},
         {"Source", "Target", "Summary", "Convert"},
         {"Open Source", "Set Target", "Summary", "Convert Data"}},
        {"Url",
         {"TOpenUrlDlg", "TOpenExcelDlg", "TDestPage", "TSummaryPage", "TConvertPage"},
         {"Url", "Source", "Target", "Summary", "Convert"},
         {"Open Url", "Config Source", "Set Target", "Summary", "Convert Data"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        WizardStage stage;
        T1To1Wizard wizard(stage.Options(QLatin1String(c.from)));
        // ASSERT, not EXPECT, because the loop runs over the wizard's pages and indexes the
        // expected lists with the same i; a longer wizard would read past their end.
        ASSERT_EQ(wizard.Pages().size(), c.classes.size());
        for (int i = 0; i < wizard.Pages().size(); ++i) {
            TWizardDlg* page = wizard.Pages()[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(page->className(), c.classes[i]);
            EXPECT_EQ(page->Caption(), c.names[i]);
            ASSERT_EQ(page->StepImage()->Count(), c.names.size());
            EXPECT_EQ(page->StepImage()->ItemIndex(), i);
            EXPECT_EQ(page->StepImage()->ItemAt(i).Caption, c.names[i]);
            EXPECT_EQ(page->StepImage()->ItemAt(i).Comments, QStringList{c.comments[i]});
            // isHidden() rather than isVisible(): the frame has not been executed here, and a
            // child of a window that is not on screen is never visible, whether or not it was
            // hidden itself.
            EXPECT_EQ(button(page, "btnBack")->isHidden(), i == 0) << "only the first page has no Back";
        }
        // Goes to the last page directly instead of through Next. The frame is then expected to
        // carry that page's caption as its title and to have the size set by the constants of
        // TWizardDlg.
        wizard.Frame()->ShowPage(wizard.Pages().last());
        EXPECT_EQ(wizard.Frame()->windowTitle(), QStringLiteral("Convert"));
        EXPECT_EQ(wizard.Frame()->size(), QSize(TWizardDlg::ClientWidth, TWizardDlg::ClientHeight));
    }
}

// One walk through the wizard in a single driver step. The step is queued before Execute, runs
// while the frame is open, and ends with Cancel, which lets Execute return; the last checks follow
// after that.
TEST(WizardFrame, NextChecksThePageBackKeepsTheInputAndCancelClosesWithoutAQuestion)
{
    WizardStage stage;
    const QString file = stage.Workbook(QStringLiteral("book.xlsx"));
    T1To1Wizard wizard(stage.Options(QStringLiteral("File")));
    wizard.ViewConfiguration()->SetSaveLoadAgent(std::make_unique<TAskedAgent>());
    // The casts hold because "File" makes TOpenExcelDlg the source page, and because the stage
    // registers its own page class for the destination.
    auto* source = static_cast<TOpenExcelDlg*>(wizard.SourcePage());
    auto* dest = static_cast<standins::TDestPage*>(wizard.DestPage());
    QStringList titles;
    ModalDriver driver;
    driver.Then([&](QWidget* modal) {
        EXPECT_EQ(modal, wizard.Frame());
        titles << modal->windowTitle();
        // isAncestorOf is false for the widget itself, so this expects the focus on a control
        // inside the file edit, not on the edit as a whole.
        EXPECT_TRUE(source->edtDataFile->isAncestorOf(QApplication::focusWidget())) << "a path can be typed at once";
        click(source, "btnNext");  // no workbook yet
        EXPECT_EQ(current(wizard), QStringLiteral("TOpenExcelDlg"));
        EXPECT_EQ(stage.prompter.Texts(), QStringList{"Please select data file."});
        source->edtDataFile->SetFileName(file);
        click(source, "btnNext");
        EXPECT_EQ(current(wizard), QStringLiteral("TDestPage"));
        titles << modal->windowTitle();

        // First the page's own check fails, then the column map's. The trace must not show the
        // summary being filled after a refused Next.
        standins::Given().DestValid = false;
        click(dest, "btnNext");
        EXPECT_EQ(current(wizard), QStringLiteral("TDestPage"));
        EXPECT_FALSE(standins::Trace().contains(QStringLiteral("summary:ShowSession")));
        // The destination passes again before the column map is made to fail, so that only the map
        // can hold the page this time.
        standins::Given().DestValid = true;
        standins::Given().FieldMapValid = false;
        click(dest, "btnNext");
        EXPECT_EQ(current(wizard), QStringLiteral("TDestPage")) << "a column map that fails keeps the page";
        standins::Given().FieldMapValid = true;

        QTest::keyClicks(dest->edtTable, QStringLiteral("orders"));
        // Drops the records of the two refused tries, so the list below holds just what one
        // successful Next causes.
        standins::Trace().clear();
        click(dest, "btnNext");
        EXPECT_EQ(current(wizard), QStringLiteral("TSummaryPage"));
        titles << modal->windowTitle();
        // Both checks come before the column map is saved, and the save before the preview and the
        // summary are told, so these see a map that passed.
        EXPECT_EQ(standins::Trace(), QStringList({"dest:Validate", "fieldmap:Validate", "fieldmap:save",
                                                  "preview:FieldMapChanged", "summary:ShowSession"}));
        click(wizard.SummaryPage(), "btnBack");
        EXPECT_EQ(current(wizard), QStringLiteral("TDestPage"));
        titles << modal->windowTitle();
        EXPECT_EQ(dest->edtTable->text(), QStringLiteral("orders"));
        click(dest, "btnBack");
        EXPECT_EQ(source->edtDataFile->FileName(), file);
        // Sheet1 is the first sheet of the test workbook; the choice must survive the way to the
        // summary and back.
        EXPECT_EQ(source->cbbSheet->currentText(), QStringLiteral("Sheet1"));
        click(source, "btnCancel");
    });
    wizard.Execute();
    EXPECT_TRUE(driver.Done());
    EXPECT_FALSE(wizard.Frame()->isVisible());
    // Four titles from three pages: the second "Target" was noted after Back from the summary.
    EXPECT_EQ(titles, QStringList({"Source", "Target", "Summary", "Target"}));
    // The trace was last cleared before the Next that led to the summary, so it covers the time in
    // which Cancel was clicked.
    EXPECT_FALSE(standins::Trace().contains(QStringLiteral("agent:CanClose"))) << "Cancel asks nothing";
}

TEST(WizardFrame, AFailedRunStillEndsThePageAndTheItemMapBeforeTheErrorIsShown)
{
    WizardStage stage;
    const QString file = stage.Workbook(QStringLiteral("book.xlsx"));
    T1To1Wizard wizard(stage.Options(QStringLiteral("File")));
    wizard.ViewConfiguration()->SetSaveLoadAgent(std::make_unique<TAskedAgent>());
    auto* source = static_cast<TOpenExcelDlg*>(wizard.SourcePage());
    // Must come after the stage is built, whose constructor resets the answers. TExecute::Execute
    // then records its call and throws this text.
    standins::Given().ExecuteError = QStringLiteral("server closed the connection unexpectedly");
    ModalDriver driver;
    driver.Then([&](QWidget*) {
        source->edtDataFile->SetFileName(file);
        click(source, "btnNext");
        click(wizard.DestPage(), "btnNext");
        standins::Trace().clear();
        click(wizard.SummaryPage(), "btnNext");
        EXPECT_EQ(current(wizard), QStringLiteral("TConvertPage"));
        // The column map is checked again, then three parts save, and the page shows the running
        // state before Execute. "convert:finished" and "itemmap:AfterConvert" must follow although
        // Execute has thrown.
        EXPECT_EQ(standins::Trace(), QStringList({"fieldmap:Validate", "rows:save", "misc:save", "fieldmap:save",
                                                  "convert:running", "execute:Execute", "convert:finished",
                                                  "itemmap:AfterConvert"}));
        EXPECT_EQ(stage.prompter.Texts(QStringLiteral("Error Message")),
                  QStringList{"server closed the connection unexpectedly"});
        standins::Trace().clear();
        // Goes through DoCanClose, so the agent is asked; its yes closes the wizard and ends
        // Execute. With the trace cleared just before, its question must be the sole entry.
        click(wizard.ConvertPage(), "btnClose");  // the convert page's Close asks first
    });
    wizard.Execute();
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(standins::Trace(), QStringList{"agent:CanClose"});
    auto* options = static_cast<TFileSourceOptions*>(wizard.Session()->SourceSetOptions()->SourceOptions());
    EXPECT_EQ(options->DataFile(), file) << "saved before the run";
}

TEST(WizardFrame, SelectConvertTypeStartsTheWizardOnItsSourcePageAndItsCloseBoxStartsNothing)
{
    const struct {
        const char* chosen;  // "" closes the box
        bool started;
        const char* firstPage;
    } cases[] = {
        {"Url", true, "TOpenUrlDlg"},
        {"File", true, "TOpenExcelDlg"},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.chosen ? c.chosen : "close box");
        WizardStage stage;
        // Filled in by the second step alone, so it also tells whether a wizard appeared.
        QString shown;
        ModalDriver driver;
        driver.Then([&](QWidget* modal) {
            EXPECT_EQ(modal->windowTitle(), QStringLiteral("Select Convert Type"));
            auto* from = FindComponentOrRaise<QComboBox>(modal, QStringLiteral("cbbFrom"));
            EXPECT_EQ(from->currentText(), QStringLiteral("File"));
            EXPECT_TRUE(FindComponentOrRaise<QComboBox>(modal, QStringLiteral("cbbSourceFileType"))->isHidden());
            if (!*c.chosen) {
                modal->close();
                return;
            }
            from->setCurrentText(QLatin1String(c.chosen));
            QTest::mouseClick(FindComponentOrRaise<QPushButton>(modal, QStringLiteral("btnNext")), Qt::LeftButton);
        });
        // The second step is queued just for the cases that open a second window; otherwise it
        // would wait for a wizard that never comes and the driver would not be done.
        if (c.started)
            driver.Then([&](QWidget* modal) {
                auto* frame = qobject_cast<TWizardFrame*>(modal);
                ASSERT_NE(frame, nullptr);
                shown = frame->CurrentPage()->className();
                frame->close();  // the close box of the wizard
            });
        // Run tells whether a wizard was started, not whether it was completed: closing the wizard
        // at once still gives true.
        EXPECT_EQ(T1To1Wizard::Run(), c.started);
        EXPECT_TRUE(driver.Done());
        EXPECT_EQ(shown, QLatin1String(c.firstPage));
    }
}

// The session's UI package and view configuration: the parts a session package binds and
// the texts of missing ones, the controllers in their order, the way a change travels between
// them, the convert page of a folder session, and the one-workbook source set's saving order.
#include "WizardStandIns.h"

#include "engine/options/U1ItemSourceSetOptions.h"
#include "engine/options/UConvertTypeOptions.h"
#include "engine/options/UExcelSourceOptions.h"
#include "ui/UFilenameComboEdit.h"
#include "ui/wizard/U1ItemSourceSetController.h"
#include "ui/wizard/U1To1Wizard.h"
#include "ui/wizard/UConvertSessionViewConfiguration.h"
#include "ui/wizard/UDestSetController.h"
#include "ui/wizard/USourceSetController.h"
#include "ui/wizard/UExcelSourceUIPackage.h"
#include "ui/wizard/UNItemConvertExecuteUIPackage.h"
#include "ui/wizard/UOpenExcelDlg.h"
#include "ui/wizard/UXTo1UIPackage.h"

#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// The stand-ins' UI factory without the part named.
class TFactoryWithout : public standins::TUIFactory {
public:
    // A part name that matches none of the four literals takes nothing away, since each override
    // compares only its own literal and otherwise passes the call to the base factory. The
    // spellings must therefore agree with the case table of the first test.
    explicit TFactoryWithout(QString part) : m_part(std::move(part)) {}
    std::unique_ptr<TPartUIPackage> NewSourceAreaUIPackage(const TConvertTypeOptions& o) override
    {
        return m_part == QLatin1String("SourceArea") ? nullptr : TUIFactory::NewSourceAreaUIPackage(o);
    }
    std::unique_ptr<TPartUIPackage> NewDestAreaUIPackage(const TConvertTypeOptions& o) override
    {
        return m_part == QLatin1String("DestArea") ? nullptr : TUIFactory::NewDestAreaUIPackage(o);
    }
    std::unique_ptr<TItemMapUIPackage> NewItemMapUIPackage(const TConvertTypeOptions& o) override
    {
        return m_part == QLatin1String("ItemMap") ? nullptr : TUIFactory::NewItemMapUIPackage(o);
    }
    std::unique_ptr<TConvertExecuteUIPackage> NewExecuteUIPackage(const TConvertTypeOptions& o) override
    {
        return m_part == QLatin1String("ConvertExecute") ? nullptr : TUIFactory::NewExecuteUIPackage(o);
    }

private:
    QString m_part;
};

// One form carrying every part of a one-workbook session.
struct AllParts {
    // The pages are created without a parent and handed to the form, which then deletes them as
    // its children. An AllParts object can go out of scope with no clean-up of its own.
    AllParts()
    {
        // The element type is spelled out because the four pointers have different types, from
        // which a plain braced list could not deduce a common one.
        for (QWidget* page : std::initializer_list<QWidget*>{new TOpenExcelDlg, new standins::TDestPage,
                                                             new standins::TSummaryPage, new standins::TConvertPage})
            page->setParent(&form);
        form.setObjectName(QStringLiteral("AllParts"));
    }
    QWidget form;
};

}  // namespace

// Binding goes source area, destination area, item map, execute part, and stops with an error at
// the first one the factory returns as null. Each case takes one part away and compares the whole
// error text.
TEST(SessionPackages, AMissingPartIsNamedAndThePartsBeforeItStayBound)
{
    const struct {
        const char* part;
        const char* text;
        // Whether the sheet combo of the source page is expected to be bound after the error. With
        // "ItemMap" missing the source area has already been through its binding, so true; with
        // "SourceArea" missing there is nothing to bind, so false.
        bool sourceBound;
    } cases[] = {
        {"SourceArea", "TConvertUIPackage.InitByForm, SourceAreaUIPackage=nil", false},
        {"DestArea", "TConvertUIPackage.InitByForm, DestAreaUIPackage=nil", true},
        {"ItemMap", "TConvertUIPackage.InitByForm, ItemMapUIPackage=nil", true},
        {"ConvertExecute", "TConvertUIPackage.InitByForm, ConvertExecuteUIPackage=nil", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        WizardStage stage;
        TFactoryWithout factory{QLatin1String(c.part)};
        // The package is given only a bare pointer, so the options are declared before it and
        // outlive it.
        auto options = WizardStage::Options(QStringLiteral("File"));
        TXTo1UIPackage package(factory, options.get());
        AllParts all;
        EXPECT_EQ(testenv::messageOf([&] { package.InitByForm(&all.form); }), QLatin1String(c.text));
        auto* source = static_cast<TExcelSourceUIPackage*>(package.SourceAreaUIPackage());
        // The null test comes first because the source package itself may be absent, as in the
        // "SourceArea" case; the expression is then false without touching cbbSheet.
        EXPECT_EQ(source && source->cbbSheet, c.sourceBound);
    }
    // With every part, one form binds them all, the column map and preview last.
    WizardStage stage;
    auto options = WizardStage::Options(QStringLiteral("File"));
    TXTo1UIPackage package(stage.uiFactory, options.get());
    AllParts all;
    package.InitByForm(&all.form);
    // One control from each of three further parts stands for its whole part having been bound.
    EXPECT_NE(package.RowsSelectUIPackage()->lblSkipRows, nullptr);
    EXPECT_NE(package.ConvertExecuteUIPackage()->OutputUIPackage.memOutput, nullptr);
    EXPECT_NE(package.MiscUIPackage()->edtLogFile, nullptr);
}

TEST(SessionPackages, EightControllersInOrderAndEachChangeReachesItsDependantsInOrder)
{
    WizardStage stage;
    T1To1Wizard wizard(stage.Options(QStringLiteral("File")));
    TConvertSessionViewConfiguration* config = wizard.ViewConfiguration();
    QStringList classes;
    for (TDataConvertController* c : config->Controllers())
        classes << c->className() +
                       (dynamic_cast<standins::TRecording*>(c) ? u':' + static_cast<standins::TRecording*>(c)->Name()
                                                               : QString());
    EXPECT_EQ(classes, QStringList({"T1ItemSourceSetController", "T1ItemDestSetController", "TItemMap", "TRecording:rows",
                                    "TExecute", "TRecording:misc", "TFieldMap", "TPreview"}));
    // Compared as pointers, so the mapper must hold the very same controller objects, not just
    // ones of equal classes.
    const auto listed = config->FormMapper().Controllers();
    EXPECT_EQ(std::vector<TDataConvertController*>(listed.begin(), listed.end()), config->Controllers())
        << "loading, saving and checking go in the same order";

    const struct {
        const char* change;
        std::function<void()> make;
        // The trace entries expected, in call order. The lists are compared whole, so a missing,
        // additional, repeated or reordered notification fails the case. The cell selected with 1
        // and 2, for instance, must reach the preview as column 3.
        QStringList reaches;
    } cases[] = {
        {"a workbook chosen on the source page",
         [&] { config->SourceSetController()->SetDataFile(stage.Workbook(QStringLiteral("book.xlsx"))); },
         {"dest:SourceChanged", "itemmap:SourceSetChanged", "fieldmap:SourceChanged", "preview:SourceChanged"}},
        {"the destination page changed",
         [&] { config->DestSetController()->DestController()->ViewChanged(nullptr); },
         {"itemmap:DestSetChanged", "fieldmap:DestChanged"}},
        {"the column map changed", [&] { config->FieldMapController()->NotifyChanged(); },
         {"fieldmap:save", "preview:FieldMapChanged"}},
        {"row 2 of the column map selected", [&] { config->FieldMapController()->CellSelected(nullptr, 1, 2); },
         {"preview:SelectColumn 3"}},
        {"the convert page's View", [&] { wizard.ViewData(); }, {"dest:ViewData"}},
    };
    for (const auto& c : cases) {
        // All cases run on the same wizard, one after another, so the trace is emptied first; this
        // also drops what building the wizard recorded.
        standins::Trace().clear();
        c.make();
        EXPECT_EQ(standins::Trace(), c.reaches) << c.change;
    }
    EXPECT_TRUE(stage.prompter.Messages.isEmpty());
}

TEST(SessionPackages, AFolderConvertPageWithoutAnItemGridShowsTheBatchProgress)
{
    for (bool grid : {false, true}) {
        SCOPED_TRACE(grid ? "with grdTables" : "without grdTables");
        QWidget page;
        page.setObjectName(QStringLiteral("OutputAllDlg"));
        standins::TConvertPage parts;  // the one-item controls
        parts.setParent(&page);
        // The batch labels and the bar exist in both rounds, so the presence of grdTables alone
        // decides. With the grid, pbBatch must stay null although the page does have a bar of that
        // name.
        for (const char* name : {"lblBatchMessage", "lblBatchNotify", "lblBatchPercent"})
            (new QLabel(&page))->setObjectName(QLatin1String(name));
        (new QProgressBar(&page))->setObjectName(QStringLiteral("pbBatch"));
        if (grid)
            (new QTableWidget(&page))->setObjectName(QStringLiteral("grdTables"));
        TNItemConvertExecuteUIPackage package;
        package.InitByForm(&page);
        EXPECT_EQ(package.UsesGrid, grid);
        EXPECT_EQ(package.GridBatchOutputUIPackage.grdTables != nullptr, grid);
        EXPECT_EQ(package.ProgressBatchOutputUIPackage.pbBatch != nullptr, !grid);
        EXPECT_NE(package.btnView, nullptr);
        // This page part lives on the stack and must not be deleted by its parent; once detached,
        // it is left to its own scope whatever the order of the declarations.
        parts.setParent(nullptr);
    }
}

TEST(SessionPackages, TheOneWorkbookSetSavesTheSourcePageBeforeItsOwnPart)
{
    // A source set that notes, at its own save, what the source page's save left in the options.
    class TNotingSet : public T1ItemSourceSetController {
    public:
        using T1ItemSourceSetController::T1ItemSourceSetController;
        QString seen;

    protected:
        // Replaces the set's own saving step and does not call the base, so the test observes only
        // when the step runs, not what it would store.
        void DoSaveSessionOptions() override
        {
            seen = static_cast<TExcelSourceOptions*>(SourceSetOptions()->SourceOptions())->DataFile();
        }
    };
    WizardStage stage;
    const QString file = stage.Workbook(QStringLiteral("book.xlsx"));
    T1ItemSourceSetOptions options(&stage.wizards.Factory(), QStringLiteral("Excel"));
    TNotingSet set(stage.wizards.Factory(), QStringLiteral("Excel"));
    TOpenExcelDlg page;
    TExcelSourceUIPackage package;
    package.InitByForm(&page);
    set.SetModel(&options);
    set.Init(&package);
    EXPECT_EQ(set.SourceController()->className(), QStringLiteral("TExcelSourceController"));
    {
        // Events are held off just for this block, so the name sits in the edit without having
        // been passed on, and the save below runs after the block has ended.
        TViewEventsOff off(set.SourceController()->View());
        page.edtDataFile->SetFileName(file);  // typed, but not reported: only the save copies it
    }
    set.SaveSessionOptions();
    // Had the set's own part run first, it would have noted the data file as it was before the
    // page was saved, and not this name.
    EXPECT_EQ(set.seen, file);
}

#pragma once
// Stand-ins for the parts of the import wizard around its frame (destination page, column
// map, preview, summary and convert pages, the rows, miscellaneous, run and item-map
// controllers): small classes derived from the wizard's own bases that record what reaches
// them in one trace, so that the frame, the source pages and the session's wiring are tested
// apart from the real parts, which have tests of their own (DestinationPageTest,
// SummaryPageTest, OtherSessionKindsTest, ...).
//
//   WizardStage stage;                  // factory, pages, UI factory, home, prompter
//   T1To1Wizard wizard(stage.Options("File"));
//
// The workbook of the tests: Sheet1 (a header row whose "CustomerID" makes the header guess,
// 12 data rows, a long "Note") and Data (a header "Region", "Total" that guesses no header,
// 3 rows), as .xlsx or BIFF8 .xls.
#include "support/TestEnv.h"
#include "support/ui/ScopedWizardFactory.h"
#include "support/ui/ScriptedPrompter.h"

#include "ui/wizard/UConvertDlg.h"
#include "ui/wizard/UConvertSessionUIFactory.h"
#include "ui/wizard/UDestController.h"
#include "ui/wizard/UExecuteController.h"
#include "ui/wizard/UFieldMapController.h"
#include "ui/wizard/UItemMapController.h"
#include "ui/wizard/UPreviewController.h"
#include "ui/wizard/USummaryDlg.h"

#include <QByteArray>
#include <QStringList>

#include <memory>

class QLineEdit;
class TConvertTypeOptions;

namespace standins {

// What reached the stand-ins, in order ("dest:SourceChanged", "convert:running", ...).
QStringList& Trace();

// Answers the stand-ins give; reset by each WizardStage.
struct Answers {
    bool DestValid = true;
    bool FieldMapValid = true;
    QString ExecuteError;  // non-empty: Execute raises it
};
Answers& Given();

QByteArray TestWorkbook(bool xls);

class TDestPage : public TWizardDlg {
    MORVANE_OBJECT(TDestPage)
public:
    TDestPage();
    QLineEdit* edtTable;
};

class TSummaryPage : public TSummaryDlg {
    MORVANE_OBJECT(TSummaryPage)
public:
    TSummaryPage();
    void ShowSession(TConvertSession* session) override;
};

class TConvertPage : public TConvertDlg {
    MORVANE_OBJECT(TConvertPage)
public:
    TConvertPage();
    void SetRunningState() override;
    void SetFinishedState() override;
    // Its Close button: asks OnCanClose, then closes.
    void btnCloseClick();
};

class TTestDestUIPackage : public TPartUIPackage {
    MORVANE_OBJECT(TTestDestUIPackage)
public:
    void InitByForm(QWidget* form) override;
    QLineEdit* edtTable = nullptr;
};

class TTestDestController : public TDestController {
    MORVANE_OBJECT(TTestDestController)
public:
    void SourceChanged() override;
    void ViewData() override;

protected:
    bool CheckOptions() override;
};

class TItemMap : public TItemMapController {
    MORVANE_OBJECT(TItemMap)
public:
    void SourceSetChanged() override;
    void DestSetChanged() override;
    void AfterConvert() override;
};

class TFieldMap : public TFieldMapController {
    MORVANE_OBJECT(TFieldMap)
public:
    void SourceChanged() override;
    void DestChanged() override;

protected:
    bool CheckOptions() override;
    void DoSaveSessionOptions() override;
};

class TPreview : public TPreviewController {
    MORVANE_OBJECT(TPreview)
public:
    void SelectColumn(int column) override;
    void SourceChanged() override;
    void FieldMapChanged() override;
};

// A controller that records its saves under its name.
class TRecording : public TDataConvertController {
    MORVANE_OBJECT(TRecording)
public:
    explicit TRecording(QString name) : m_name(std::move(name)) {}
    const QString& Name() const { return m_name; }

protected:
    void DoSaveSessionOptions() override;

private:
    QString m_name;
};

class TExecute : public TExecuteController {
    MORVANE_OBJECT(TExecute)
public:
    void Execute() override;
    void Stop() override;
};

// The UI factory that makes the stand-ins in place of the real parts.
class TUIFactory : public TConvertSessionUIFactory {
public:
    std::unique_ptr<TExecuteController> NewExcuteController(const TConvertTypeOptions&) override;
    std::unique_ptr<TItemMapController> NewItemMapController(const TConvertTypeOptions&) override;
    std::unique_ptr<TPartUIPackage> NewFieldMapUIPackage(const TConvertTypeOptions&) override;
    std::unique_ptr<TFieldMapController> NewFieldMapController(const TConvertTypeOptions&) override;
    std::unique_ptr<TPartUIPackage> NewPreviewUIPackage(const TConvertTypeOptions&) override;
    std::unique_ptr<TPreviewController> NewPreviewController(const TConvertTypeOptions&) override;
    std::unique_ptr<TDataConvertController> NewRowsSelectController() override;
    std::unique_ptr<TDataConvertController> NewMiscController() override;
};

}  // namespace standins

// Everything a wizard test stands on: an own home, the scripted prompter, this product's
// factory with the real Excel source page and the stand-in pages and roles of the table
// destination, and the UI factory of the stand-ins. Answers and trace start afresh.
class WizardStage {
public:
    WizardStage();
    ~WizardStage();

    // "ExcelToTable" options with this SourceStoreType.
    static std::unique_ptr<TConvertTypeOptions> Options(const QString& sourceStoreType);
    // The test workbook written into the home; its path.
    QString Workbook(const QString& name, bool xls = false);

    ScopedTestHome home;
    TScriptedPrompter prompter;
    TScopedPrompter usePrompter{&prompter};
    TScopedWizardFactory wizards;
    standins::TUIFactory uiFactory;
    TScopedSessionUIFactory useUIFactory{&uiFactory};
};

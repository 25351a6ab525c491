// The view, controller and UI-package bases, exercised by small controllers derived from
// them: the visiting orders of a composite, the change report, the wrapped errors, the cast
// texts and the switching off and on of a view's hooks on real widgets.
#include "ui/wizard/UDataConvertController.h"
#include "ui/wizard/UDataConvertView.h"
#include "ui/wizard/UDestController.h"
#include "ui/wizard/UPartUIPackage.h"
#include "ui/wizard/USourceController.h"
#include "ui/wizard/USourceUIPackage.h"

#include "engine/options/UDataConvertModel.h"
#include "foundation/ULog.h"
#include "support/TestEnv.h"

#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class TTestModel : public TDataConvertModel {
    MORVANE_OBJECT(TTestModel)
public:
    void SaveToFile(const QString&, const QString&) override {}
    void LoadFromFile(const QString&, const QString&) override {}
    bool SameAs(TDataConvertModel*) override { return true; }
    void AfterLoad() override { ++AfterLoads; }
    QString Text;
    int AfterLoads = 0;
};

class TOtherModel : public TTestModel {
    MORVANE_OBJECT(TOtherModel)
};

class TEditPackage : public TPartUIPackage {
    MORVANE_OBJECT(TEditPackage)
public:
    QLineEdit* Edit = nullptr;
};

// One edit, its change hooked and registered.
class TEditView : public TDataConvertView {
    MORVANE_OBJECT(TEditView)
public:
    explicit TEditView(TEditPackage* package, QStringList* trace, QString name) : Edit(package->Edit)
    {
        HookEdit(Edit);
        m_trace = trace;
        m_name = std::move(name);
    }
    bool Validate() override
    {
        *m_trace << QStringLiteral("view:") + m_name;
        return ValidateAnswer;
    }
    QLineEdit* Edit;
    bool ValidateAnswer = true;

private:
    QStringList* m_trace;
    QString m_name;
};

// Records each visit in a shared trace; with a package it has a view over the edit.
class TRecordingController : public TDataConvertController {
    MORVANE_OBJECT(TRecordingController)
public:
    TRecordingController(QString name, QStringList* trace) : Name(std::move(name)), m_trace(trace) {}
    void SetModel(TDataConvertModel* model) override
    {
        TDataConvertController::SetModel(model);
        Typed = ModelAs<TTestModel>(model);
    }
    QString Name;
    TTestModel* Typed = nullptr;
    bool CheckAnswer = true;
    bool ViewAnswer = true;
    QString LoadError;

protected:
    void CreateView() override
    {
        if (auto* package = PartAs<TEditPackage>(UIPackage())) {
            auto view = std::make_unique<TEditView>(package, m_trace, Name);
            view->ValidateAnswer = ViewAnswer;
            SetView(std::move(view));
        }
    }
    void DoLoadSessionOptions() override
    {
        *m_trace << QStringLiteral("load:") + Name;
        if (!LoadError.isEmpty())
            throw Exception(LoadError);
        if (View() && Typed) {
            View()->DisableEvents();
            static_cast<TEditView*>(View())->Edit->setText(Typed->Text);
            View()->EnableEvents();
        }
    }
    void DoSaveSessionOptions() override
    {
        *m_trace << QStringLiteral("save:") + Name;
        if (View() && Typed)
            Typed->Text = static_cast<TEditView*>(View())->Edit->text();
    }
    bool CheckOptions() override
    {
        *m_trace << QStringLiteral("check:") + Name;
        return CheckAnswer;
    }

private:
    QStringList* m_trace;
};

// A parent over children A and B, binding both to no package.
class TCompositeController : public TRecordingController {
    MORVANE_OBJECT(TCompositeController)
public:
    explicit TCompositeController(QStringList* trace)
        : TRecordingController(QStringLiteral("P"), trace), A(QStringLiteral("A"), trace), B(QStringLiteral("B"), trace)
    {
        AddSubController(&A);
        AddSubController(&B);
    }
    TRecordingController A;
    TRecordingController B;

protected:
    void InitUIForSubControllers() override
    {
        A.Init(nullptr);
        B.Init(nullptr);
    }
};

// The same without its override of InitUIForSubControllers.
class TBareComposite : public TRecordingController {
    MORVANE_OBJECT(TBareComposite)
public:
    explicit TBareComposite(QStringList* trace)
        : TRecordingController(QStringLiteral("P"), trace), A(QStringLiteral("A"), trace)
    {
        AddSubController(&A);
    }
    TRecordingController A;
};

// A page with one edit "edtName" and its package.
struct TEditPage {
    TEditPage()
    {
        package.Edit = new QLineEdit(&page);
        package.Edit->setObjectName(QStringLiteral("edtName"));
    }
    QWidget page;
    TEditPackage package;
};

using testenv::messageOf;

}  // namespace

TEST(ViewControllerBases, ACompositeLoadsParentFirstSavesChildrenFirstAndValidatesUntilTheFirstFalse)
{
    QStringList trace;
    TCompositeController parent(&trace);
    TTestModel model;
    parent.SetModel(&model);
    parent.A.SetModel(&model);
    parent.B.SetModel(&model);
    parent.Init(nullptr);

    parent.LoadSessionOptions();
    EXPECT_EQ(trace, QStringList({"load:P", "load:A", "load:B"}));
    trace.clear();
    parent.SaveSessionOptions();
    EXPECT_EQ(trace, QStringList({"save:A", "save:B", "save:P"}));
    trace.clear();
    EXPECT_TRUE(parent.Validate());
    EXPECT_EQ(trace, QStringList({"check:P", "check:A", "check:B"}));  // no views: their step is skipped
    trace.clear();
    parent.A.CheckAnswer = false;
    EXPECT_FALSE(parent.Validate());
    EXPECT_EQ(trace, QStringList({"check:P", "check:A"}));  // B is never asked
}

TEST(ViewControllerBases, ViewValidationComesBeforeTheControllersOwnCheck)
{
    QStringList trace;
    TEditPage page;
    TEditPackage& package = page.package;
    TRecordingController c(QStringLiteral("C"), &trace);
    c.ViewAnswer = false;
    TTestModel model;
    c.SetModel(&model);
    c.Init(&package);
    EXPECT_FALSE(c.Validate());
    EXPECT_EQ(trace, QStringList({"view:C"}));  // a failed view check stops before CheckOptions
}

TEST(ViewControllerBases, ChangedCallsAfterLoadAndOnChangeOnlyWithAListener)
{
    QStringList trace;
    TRecordingController c(QStringLiteral("C"), &trace);
    TTestModel model;
    c.SetModel(&model);
    c.Init(nullptr);
    c.Changed(nullptr);
    EXPECT_EQ(model.AfterLoads, 0);  // nobody listens: the model is not re-derived either

    QObject* reported = reinterpret_cast<QObject*>(1);
    int changes = 0;
    c.OnChange = [&](QObject* sender) {
        EXPECT_EQ(model.AfterLoads, 1);  // AfterLoad runs first
        reported = sender;
        ++changes;
    };
    c.ViewChanged(nullptr);
    EXPECT_EQ(trace, QStringList({"save:C"}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(reported, nullptr);
}

// What the user reads of a failed load or save is the message as raised: no class of the
// program; the parts it passed, innermost first, go to the debug log.
TEST(ViewControllerBases, ErrorsReachTheUserAsRaisedAndTheDebugLogNamesTheParts)
{
    QStringList trace;
    TCompositeController parent(&trace);
    parent.Init(nullptr);
    parent.B.LoadError = QStringLiteral("Sheet \"Orders\" not found");
    TMemoryLogAppender log;
    {
        TLogAppenderAttachment attach(TLog::Global(), &log);
        EXPECT_EQ(messageOf([&] { parent.LoadSessionOptions(); }), QStringLiteral("Sheet \"Orders\" not found"));
    }
    EXPECT_TRUE(log.GetText().contains(QStringLiteral("TRecordingController.LoadSessionOptions: Sheet \"Orders\" not found")))
        << log.GetText().toStdString();
    EXPECT_GT(log.GetText().indexOf(QStringLiteral("TCompositeController.LoadSessionOptions: ")),
              log.GetText().indexOf(QStringLiteral("TRecordingController.LoadSessionOptions: ")));

    TBareComposite bare(&trace);
    EXPECT_EQ(messageOf([&] { bare.Init(nullptr); }),
              QStringLiteral("Should inherited InitUIForSubControllers for TBareComposite"));

    // The typed casts of a package and of a model.
    TPartUIPackage empty;
    TRecordingController c(QStringLiteral("C"), &trace);
    EXPECT_EQ(messageOf([&] { c.Init(&empty); }),
              QStringLiteral("Cast Error: TPartUIPackage to TEditPackage, Real type: TPartUIPackage"));
    TTestModel plain;
    class TNeedsOther : public TDataConvertController {
    public:
        void SetModel(TDataConvertModel* m) override { ModelAs<TOtherModel>(m); }
    } needsOther;
    EXPECT_EQ(messageOf([&] { needsOther.SetModel(&plain); }),
              QStringLiteral("Cast Error: TDataConvertModel to TOtherModel, Real type: TTestModel"));

    TSourceUIPackage source;
    EXPECT_EQ(source.SetType, QStringLiteral("SetType1To1"));
}

TEST(ViewControllerBases, DisableAndEnableEventsSilenceExactlyTheRegisteredHooks)
{
    QStringList trace;
    TEditPage page;
    TEditPackage& package = page.package;
    TRecordingController c(QStringLiteral("C"), &trace);
    TTestModel model;
    c.SetModel(&model);
    c.Init(&package);
    TDataConvertView* view = c.View();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Hooks(), QStringList{QStringLiteral("edtName.OnChange")});
    int changes = 0;
    c.OnChange = [&](QObject*) { ++changes; };
    int unregistered = 0;
    QObject::connect(package.Edit, &QLineEdit::textChanged, [&] { ++unregistered; });

    // | step                                 | the registered hook | a signal nobody registered |
    package.Edit->setText(QStringLiteral("a"));  // fires                 fires
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model.Text, QStringLiteral("a"));  // the change reached the model at once
    view->DisableEvents();
    view->DisableEvents();                        // a second one changes nothing
    package.Edit->setText(QStringLiteral("b"));  // silent                fires (no blockSignals)
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(unregistered, 2);
    EXPECT_TRUE(view->EventsDisabled());
    view->EnableEvents();                         // one enable brings the handler back
    EXPECT_FALSE(view->EventsDisabled());
    EXPECT_EQ(view->SavedEvents().Count(), 0);
    package.Edit->setText(QStringLiteral("c"));
    EXPECT_EQ(changes, 2);
    view->EnableEvents();                         // while on: nothing changes
    package.Edit->setText(QStringLiteral("d"));
    EXPECT_EQ(changes, 3);

    // A handler assigned after an EnableEvents is the one the next pair restores (not the
    // first one ever saved).
    int replaced = 0;
    view->Handler(package.Edit, QStringLiteral("OnChange")).Notify = [&](QObject* sender) {
        EXPECT_EQ(sender, package.Edit);
        ++replaced;
    };
    view->DisableEvents();
    package.Edit->setText(QStringLiteral("e"));
    view->EnableEvents();
    package.Edit->setText(QStringLiteral("f"));
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(changes, 3);

    // Loading shows the model without reporting a change.
    model.Text = QStringLiteral("loaded");
    c.LoadSessionOptions();
    EXPECT_EQ(package.Edit->text(), QStringLiteral("loaded"));
    EXPECT_EQ(replaced, 1);
    EXPECT_FALSE(view->EventsDisabled());
    EXPECT_THROW(view->Handler(package.Edit, QStringLiteral("OnClick")), Exception);
}

TEST(ViewControllerBases, AControlThatOutlivesItsControllerFiresIntoNothing)
{
    QStringList trace;
    TEditPage page;
    TEditPackage& package = page.package;
    TTestModel model;
    int changes = 0;
    {
        TRecordingController c(QStringLiteral("C"), &trace);
        c.SetModel(&model);
        c.Init(&package);
        c.OnChange = [&](QObject*) { ++changes; };
    }
    package.Edit->setText(QStringLiteral("after"));
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(trace.isEmpty());
}

namespace {
class TTestSource : public TSourceController {
public:
    void SetDataFile(const QString& fileName) override { File = fileName; }
    QString File;
};
class TTestDest : public TDestController {
public:
    void ViewData() override { ++Views; }
    int Views = 0;
};
}  // namespace

TEST(ViewControllerBases, SourceAndDestinationBasesKeepTheirSettings)
{
    TTestSource source;
    EXPECT_EQ(source.SetType(), QStringLiteral("SetType1To1"));
    source.SetSetType(QStringLiteral("SetTypeNTo1"));
    EXPECT_EQ(source.SetType(), QStringLiteral("SetTypeNTo1"));
    TTestDest dest;
    EXPECT_EQ(dest.SourceOptions(), nullptr);
    dest.SourceChanged();  // nothing in the base
    dest.ViewData();
    EXPECT_EQ(dest.Views, 1);
}

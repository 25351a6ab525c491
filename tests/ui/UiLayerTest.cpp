// The Qt layer the windows are built on: finding controls by name, the error road of slots
// and event handlers, the hourglass, the pump, the step list, and the event rule of each
// control kind.
#include "support/ui/ScriptedPrompter.h"

#include "foundation/UExceptionStat.h"
#include "foundation/ULog.h"
#include "platform/Exceptions.h"
#include "ui/UComponentLookup.h"
#include "ui/UEventBinding.h"
#include "ui/service/UExceptionReport.h"
#include "ui/UGuarded.h"
#include "ui/UProcessMessages.h"
#include "ui/UStepList.h"
#include "ui/UWaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs f and flattens the outcome into one string, class name first, so a test compares the kind
// of error and its words at one stroke. Only Exception and what derives from it is caught;
// anything else leaves the helper and fails the test by itself.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.className() + QStringLiteral(": ") + e.message();
    }
    // Reached only when f returned normally, so an expected error that never came shows up as a
    // readable mismatch.
    return QStringLiteral("<no error>");
}

// A widget whose mouse handler raises: only the application's notify stands between it and
// the event loop.
class ThrowingWidget : public QWidget {
protected:
    void mousePressEvent(QMouseEvent*) override { throw Exception(QStringLiteral("raised in an event handler")); }
};

}  // namespace

TEST(UiLayer, FindComponentByNameWithItsErrors)
{
    QWidget form;
    form.setObjectName(QStringLiteral("PostgresLogonForm"));
    // The edit sits in a panel and not directly in the form, so the lookup has to go through all
    // levels below the form to find it.
    auto* panel = new QWidget(&form);
    auto* edit = new QLineEdit(panel);
    edit->setObjectName(QStringLiteral("edServer"));
    EXPECT_EQ(FindComponentOrRaise<QLineEdit>(&form, QStringLiteral("edServer")), edit);  // found below a panel
    EXPECT_EQ(FindComponentOrNil<QLineEdit>(&form, QStringLiteral("edPort")), nullptr);
    EXPECT_EQ(errorOf([&] { FindComponentOrRaise(&form, QStringLiteral("btnConnect")); }),
              QStringLiteral("Exception: Can not find 'btnConnect' in 'PostgresLogonForm'"));
    // The name exists but belongs to another class: the error is a failed cast naming the real
    // type, not "Can not find".
    EXPECT_EQ(errorOf([&] { FindComponentOrRaise<QComboBox>(&form, QStringLiteral("edServer")); }),
              QStringLiteral("EInvalidCast: Cast Error: QObject to QComboBox, Real type: QLineEdit"));
    // Nil stands for a missing name only. A control of the wrong type raises here too, with the
    // same words as the raising variant.
    EXPECT_EQ(errorOf([&] { FindComponentOrNil<QLabel>(&form, QStringLiteral("edServer")); }),
              QStringLiteral("EInvalidCast: Cast Error: QObject to QLabel, Real type: QLineEdit"));
}

TEST(UiLayer, ExceptionsOfSlotsAndEventHandlersReachTheReportAndNeverTheEventLoop)
{
    TScriptedPrompter prompter;
    TScopedPrompter use(&prompter);
    InstallExceptionReport();
    TExceptionStat::Init();
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, &button,
                     guarded([] { throw Exception(QStringLiteral("raised in a slot")); }));
    // One mouse click sends pressed and then clicked, so the silent abort comes first and the
    // report of the clicked slot shows that it did not stop the button's later signal.
    QObject::connect(&button, &QPushButton::pressed, &button, guarded([] { throw EAbort(QStringLiteral("silent")); }));
    ThrowingWidget widget;
    button.show();
    widget.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&widget, Qt::LeftButton);
    // A standard exception, raised from the event loop rather than from a click: guarded must
    // catch more than the program's own classes. The timer fires only while the wait below runs
    // the loop.
    QTimer::singleShot(0, &button, guarded([] { throw std::runtime_error("not one of ours"); }));
    QTest::qWait(20);
    EXPECT_EQ(prompter.Texts(QStringLiteral("Error Message")),
              (QStringList{QStringLiteral("raised in a slot"), QStringLiteral("raised in an event handler"),
                           QStringLiteral("not one of ours")}));  // the EAbort stays silent
    EXPECT_FALSE(TExceptionStat::HasErrors());  // cleared after each report
    TExceptionStat::Done();
}

TEST(UiLayer, HourglassComesBackOnEveryExitPath)
{
    QWidget form;
    // The throw leaves the scope with the hourglass still on, so only the destructor of wait can
    // put the cursor back.
    EXPECT_THROW(
        {
            TWidgetWaitCursor wait(&form);
            EXPECT_EQ(form.cursor().shape(), Qt::WaitCursor);
            throw Exception(QStringLiteral("failed"));
        },
        Exception);
    EXPECT_EQ(form.cursor().shape(), Qt::ArrowCursor);
    // A form with a cursor of its own must get that one back; restoring to the default arrow would
    // pass the check above but fail here.
    form.setCursor(Qt::IBeamCursor);
    { TWidgetWaitCursor wait(&form); }
    EXPECT_EQ(form.cursor().shape(), Qt::IBeamCursor);
    {
        // Without a widget the hourglass is the application's override cursor. It is null when
        // none is set, so the assertion has to come before the shape is read.
        TWaitCursor wait;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    // Null again means that the override was popped and not merely replaced by an arrow, which
    // would go on hiding the cursors of the widgets.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(UiLayer, PumpRunsPendingEvents)
{
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    // The first call only makes the pump, the second runs it. The zero timer cannot fire before
    // events are processed, so ran turns true inside this line.
    ProcessMessagesPump()();
    EXPECT_TRUE(ran);
}

TEST(UiLayer, StepListHighlightsOneStep)
{
    TStepList steps;
    EXPECT_EQ(steps.width(), TStepList::FixedWidth);
    steps.AddItem(QStringLiteral("Source"), {QStringLiteral("Choose the workbook")});
    steps.AddItem(QStringLiteral("Destination"), {QStringLiteral("Choose the table")});
    steps.SetItemIndex(1);
    EXPECT_EQ(steps.ItemIndex(), 1);
    // With two steps the valid indexes are 0 and 1. Index 5 is not clamped to 1, nor does the
    // earlier choice stay: the list ends with no step chosen, -1.
    steps.SetItemIndex(5);
    EXPECT_EQ(steps.ItemIndex(), -1);
    steps.Clear();
    EXPECT_EQ(steps.Count(), 0);
}

// Whether a change made in code reaches the hook, per control kind; what the user does
// always does. The trap: a page filled from a loaded session would otherwise report user
// edits (combo and grid), or miss its own dependent updates (edit, spin, check box).
TEST(UiLayer, EventRulePerControlKind)
{
    struct Case {
        const char* kind;
        bool firesOnCode;
    };
    const Case cases[] = {{"edit", true}, {"spin", true}, {"combo", false}, {"check box", true}, {"grid", false},
                          {"grid check box", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        int fired = 0;
        QWidget host;
        // Filled by the branch of the kind under test. The lambdas hold references to this round's
        // locals, so both must run before the round ends.
        std::function<void()> changeInCode, changeByUser;
        // Each round makes its controls afresh, so no binding carries over. They are declared
        // after host and so destroyed before it, which takes them off its child list before host
        // would delete its children.
        QLineEdit edit(&host);
        QSpinBox spin(&host);
        QComboBox combo(&host);
        QCheckBox check(&host);
        QStandardItemModel model(2, 2);
        QTableView grid(&host);
        grid.setModel(&model);
        const QString kind = QString::fromLatin1(c.kind);
        if (kind == QLatin1String("edit")) {
            BindEditChange(&edit, [&] { ++fired; });
            changeInCode = [&] { edit.setText(QStringLiteral("loaded")); };
            changeByUser = [&] { QTest::keyClicks(&edit, QStringLiteral("x")); };
        } else if (kind == QLatin1String("spin")) {
            BindSpinChange(&spin, [&] { ++fired; });
            changeInCode = [&] { spin.setValue(7); };
            // The change in code has run by now, so the key steps the spin box from 7 to 8, a real
            // change of value.
            changeByUser = [&] { QTest::keyClick(&spin, Qt::Key_Up); };
        } else if (kind == QLatin1String("combo")) {
            // Only an editable combo has the line edit that the user's typing goes to.
            combo.setEditable(true);
            combo.addItems({QStringLiteral("a"), QStringLiteral("b")});
            BindComboChange(&combo, [&] { ++fired; });
            // Both ways of changing the combo in code are tried, the index and the edit text;
            // neither may reach the hook.
            changeInCode = [&] {
                combo.setCurrentIndex(1);
                combo.setEditText(QStringLiteral("typed in code"));
            };
            changeByUser = [&] { QTest::keyClicks(combo.lineEdit(), QStringLiteral("z")); };
        } else if (kind == QLatin1String("check box")) {
            BindCheckClick(&check, [&] { ++fired; });
            changeInCode = [&] { check.setChecked(true); };
            changeByUser = [&] { QTest::mouseClick(&check, Qt::LeftButton, {}, check.rect().center()); };
        } else if (kind == QLatin1String("grid check box")) {
            // A check cell toggled by a click is the user's edit; a column delegate set before
            // the binding keeps its editor.
            auto* item = new QStandardItem;
            item->setCheckable(true);
            item->setCheckState(Qt::Unchecked);
            model.setItem(0, 1, item);
            auto* own = new QStyledItemDelegate(&grid);
            grid.setItemDelegateForColumn(0, own);
            BindGridAfterEdit(&grid, [&](int row, int column) {
                EXPECT_EQ(row, 0);
                EXPECT_EQ(column, 1);
                ++fired;
            });
            EXPECT_NE(grid.itemDelegateForColumn(0), nullptr);
            changeInCode = [&] { item->setCheckState(Qt::Checked); };
            changeByUser = [&] {
                // The view does not tell where it draws a check box, so the style is asked, with
                // the cell's rectangle and the check indicator switched on. Cell rectangles are in
                // viewport coordinates, hence the click on the viewport.
                const QRect cell = grid.visualRect(model.index(0, 1));
                QStyleOptionViewItem option;
                option.initFrom(&grid);
                option.rect = cell;
                option.features |= QStyleOptionViewItem::HasCheckIndicator;
                const QRect box = grid.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &grid);
                QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, box.center());
                // The code set the cell to Checked before, so Unchecked proves that the click hit
                // the box and not just the cell.
                EXPECT_EQ(item->checkState(), Qt::Unchecked);
            };
        } else {
            BindGridAfterEdit(&grid, [&](int row, int column) {
                EXPECT_EQ(row, 1);
                EXPECT_EQ(column, 0);
                ++fired;
            });
            changeInCode = [&] { model.setData(model.index(1, 0), QStringLiteral("set in code")); };
            changeByUser = [&] {
                grid.setCurrentIndex(model.index(1, 0));
                grid.edit(model.index(1, 0));
                auto* editor = grid.viewport()->findChild<QLineEdit*>();
                // Inside a lambda the assertion leaves the lambda only; the test goes on, and the
                // count of zero fails as well.
                ASSERT_NE(editor, nullptr);
                editor->setText(QStringLiteral("typed"));
                QTest::keyClick(editor, Qt::Key_Return);
                QCoreApplication::processEvents();  // the delegate commits on a queued call
            };
        }
        host.show();
        // Cell rectangles and mouse clicks need a window that is really shown and laid out.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        changeInCode();
        // Asks whether the hook fired, not how often, since one change may reach it several times.
        EXPECT_EQ(fired > 0, c.firesOnCode);
        // Without the reset, a hook fired by the change in code would pass for the user's.
        fired = 0;
        changeByUser();
        EXPECT_GT(fired, 0);
    }
}

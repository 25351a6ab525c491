// The edit keys of the main window (Ctrl+C, Ctrl+V, Ctrl+X, Ctrl+A, Ctrl+Z, Del) with the focus
// on every kind of widget it holds, and on none: the process lives, a widget that has the
// command does it, and any other ignores the key.
#include "ui/sql/SqlWindowFixture.h"

#include "ui/main/UDBConvertFormManager.h"
#include "ui/main/UMDIPager.h"
#include "ui/main/UMainForm.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QTabBar>
#include <QTreeWidget>

// Puts each kind of widget the main window can hold on screen, sends the six edit keys to each in
// turn, and then to the window with nothing focused. That sweep has no expectations of its own: it
// passes if the process is still running. The second half checks results on the grid and on a line
// edit, which share the clipboard, so each check relies on the key before it.
TEST_F(SqlWindowTest, EveryEditKeyOnEveryKindOfFocusedWidget)
{
    TMainForm main(factory.get());
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    main.EnableDBActions();
    main.BindObjectView();
    auto* form = qobject_cast<TSqlForm*>(main.FormManager()->RunSqlText(QStringLiteral("select 1 as a, 'two' as b")));
    ASSERT_NE(form, nullptr);
    // The grid appears with the query's result, so the wait has to come before the check and
    // before the grid gets a key.
    ASSERT_TRUE(Wait(form));
    ASSERT_TRUE(form->GridShown()) << form->InfoText().toStdString();
    QLineEdit* line = nullptr;
    // The callback builds the page and hands its edit out through the captured pointer; the
    // assertion after the call shows that it ran.
    main.FormManager()->Pager()->NewChild(
        [&line] {
            auto* w = new QWidget;
            line = new QLineEdit(w);
            line->setObjectName(QStringLiteral("edtLine"));
            return w;
        },
        QStringLiteral(" Line"));
    ASSERT_NE(line, nullptr);

    const QList<QPair<const char*, QWidget*>> widgets = {
        {"grid", form->Grid()},
        {"object tree", main.findChild<QTreeWidget*>(QStringLiteral("tvDB"))},
        {"SQL editor", form->Editor()},
        {"message panel", form->findChild<QPlainTextEdit*>(QStringLiteral("memInfo"))},
        {"line edit", line},
        {"schema list", main.findChild<QComboBox*>(QStringLiteral("cbbSchema"))},
        {"tab strip", main.findChild<QTabBar*>(QStringLiteral("pgcChild"))},
        {"nothing", nullptr},
    };
    const QList<QKeyCombination> keys = {
        Qt::ControlModifier | Qt::Key_C, Qt::ControlModifier | Qt::Key_V, Qt::ControlModifier | Qt::Key_X,
        Qt::ControlModifier | Qt::Key_A, Qt::ControlModifier | Qt::Key_Z, QKeyCombination(Qt::Key_Delete),
    };
    for (const auto& [kind, widget] : widgets) {
        SCOPED_TRACE(kind);
        QWidget* target = widget;
        if (widget) {
            // A disabled widget takes neither focus nor keys, so it would pass the sweep without
            // being tested.
            widget->setEnabled(true);
            widget->setFocus();
        } else {
            if (QWidget* focused = QApplication::focusWidget())
                focused->clearFocus();
            // With no focus widget the key goes to the window itself.
            target = &main;
        }
        for (const QKeyCombination key : keys) {
            QTest::keyClick(target, key.key(), key.keyboardModifiers());
            // Runs what the key has queued, so that a late failure falls under the widget that
            // caused it.
            QCoreApplication::processEvents();
        }
    }

    // What the keys do where a widget has the command.
    TPanDBGrid* grid = form->Grid();
    form->Grid()->setFocus();
    // Row 0, column 1 is the cell of b, whose value is 'two'.
    const QRect cell = grid->visualRect(grid->model()->index(0, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("two")) << "the grid's selection, as its Copy";
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid->SelectOptions().Mode(), TGridSelectMode::All);

    line->setFocus();
    line->setText(QStringLiteral("abc"));
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(line, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(line->text(), QString());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("abc"));
    // Two pastes make "abcabc"; one undo takes back just the second and leaves "abc".
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(line->text(), QStringLiteral("abcabc"));
    QTest::keyClick(line, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(line->text(), QStringLiteral("abc"));
}

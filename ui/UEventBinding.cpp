/*
 * Connects change signals of input controls and item views to plain callbacks, each wrapped by
 * guarded(). The edit, spin and check bindings also fire when code changes the value, while the
 * combo and grid bindings follow user actions. For grids, a delegate is placed in front of the
 * installed ones, lets them do the work and then runs the callback.
 */
#include "ui/UEventBinding.h"

#include "ui/UGuarded.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QStyledItemDelegate>

namespace {

// Sits in front of the delegate the view had (for the whole view or for one column), which
// keeps painting and editing, and reports each user commit after the value reached the
// model: an editor's commit, or a click or key that toggled a check box cell. Values set in
// code never pass through a delegate, so they are not reported.
class TCommitReportingDelegate : public QStyledItemDelegate {
public:
    // The parent owns this delegate, but the inner one is not owned. If inner is null or is
    // destroyed later, the overrides fall back to QStyledItemDelegate.
    TCommitReportingDelegate(QObject* parent, QAbstractItemDelegate* inner, std::function<void(int, int)> afterEdit)
        : QStyledItemDelegate(parent), m_inner(inner), m_afterEdit(std::move(afterEdit))
    {
        if (m_inner) {
            // An editor that commits by itself (a list that commits on choice) signals from
            // the inner delegate; the view listens to this one.
            connect(m_inner, &QAbstractItemDelegate::commitData, this, &QAbstractItemDelegate::commitData);
            connect(m_inner, &QAbstractItemDelegate::closeEditor, this, &QAbstractItemDelegate::closeEditor);
            connect(m_inner, &QAbstractItemDelegate::sizeHintChanged, this, &QAbstractItemDelegate::sizeHintChanged);
        }
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_inner ? m_inner->paint(painter, option, index) : QStyledItemDelegate::paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return m_inner ? m_inner->sizeHint(option, index) : QStyledItemDelegate::sizeHint(option, index);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return m_inner ? m_inner->createEditor(parent, option, index)
                       : QStyledItemDelegate::createEditor(parent, option, index);
    }
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        m_inner ? m_inner->destroyEditor(editor, index) : QStyledItemDelegate::destroyEditor(editor, index);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        m_inner ? m_inner->setEditorData(editor, index) : QStyledItemDelegate::setEditorData(editor, index);
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override
    {
        m_inner ? m_inner->updateEditorGeometry(editor, option, index)
                : QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    }
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        return m_inner ? m_inner->helpEvent(event, view, option, index)
                       : QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    // The model is written first, so a callback that reads the cell finds the result of the
    // commit. It runs even when the committed value equals the old one.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        m_inner ? m_inner->setModelData(editor, model, index) : QStyledItemDelegate::setModelData(editor, model, index);
        guarded(m_afterEdit)(index.row(), index.column());
    }

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        // A toggle shows as a difference in check state across the event: Unchecked before and
        // Checked after is reported. A handled event that leaves the state alone is not, nor is a
        // cell without a check state, whose variant is invalid.
        const QVariant before = index.data(Qt::CheckStateRole);
        const bool handled = m_inner ? m_inner->editorEvent(event, model, option, index)
                                     : QStyledItemDelegate::editorEvent(event, model, option, index);
        if (handled && before.isValid() && index.isValid() && index.data(Qt::CheckStateRole) != before)
            guarded(m_afterEdit)(index.row(), index.column());
        return handled;
    }

private:
    QPointer<QAbstractItemDelegate> m_inner;
    std::function<void(int, int)> m_afterEdit;
};

}  // namespace

void BindEditChange(QLineEdit* edit, std::function<void()> onChange)
{
    // The edit is also the connection's context, so the binding ends with it; whatever the
    // callback captures must live that long.
    QObject::connect(edit, &QLineEdit::textChanged, edit, guarded([f = std::move(onChange)](const QString&) { f(); }));
}

void BindSpinChange(QSpinBox* spin, std::function<void()> onChange)
{
    // Narrowing the range can fire this too: with the value at 8, lowering the maximum to 5
    // changes it to 5.
    QObject::connect(spin, &QSpinBox::valueChanged, spin, guarded([f = std::move(onChange)](int) { f(); }));
}

void BindComboChange(QComboBox* combo, std::function<void()> onChange)
{
    // Two connections use the one callback, so it is shared and freed when both are gone.
    auto hook = std::make_shared<std::function<void()>>(std::move(onChange));
    QObject::connect(combo, &QComboBox::activated, combo, guarded([hook](int) { (*hook)(); }));
    // Only an editable combo has a line edit, so it must be made editable before it is bound for
    // typing to be reported.
    if (QLineEdit* edit = combo->lineEdit())
        QObject::connect(edit, &QLineEdit::textEdited, combo, guarded([hook](const QString&) { (*hook)(); }));
}

void BindCheckClick(QAbstractButton* check, std::function<void()> onClick)
{
    // Reacts to the state, not the click: a radio button that loses its check to another one fires
    // as well.
    QObject::connect(check, &QAbstractButton::toggled, check, guarded([f = std::move(onClick)](bool) { f(); }));
}

// Call this after the model and the column delegates are set. Binding the same grid twice nests
// the wrappers, and both callbacks then run on each commit.
void BindGridAfterEdit(QAbstractItemView* grid, std::function<void(int row, int column)> afterEdit)
{
    if (QAbstractItemModel* model = grid->model()) {
        // A column's own delegate takes precedence over the view's, so it needs its own wrapper.
        // If only column 1 of three has one, columns 0 and 2 are covered by the view's wrapper
        // below.
        for (int c = 0; c < model->columnCount(); ++c)
            if (QAbstractItemDelegate* own = grid->itemDelegateForColumn(c))
                grid->setItemDelegateForColumn(c, new TCommitReportingDelegate(grid, own, afterEdit));
    }
    // The callback is moved only here, after the loop has made its copies.
    grid->setItemDelegate(new TCommitReportingDelegate(grid, grid->itemDelegate(), std::move(afterEdit)));
}

#include "ui/UEventBinding.h"

#include "ui/UGuarded.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyledItemDelegate>

namespace {

// Keeps the view's delegate for painting and editing and reports each commit after the
// value reached the model.
class TCommitReportingDelegate : public QStyledItemDelegate {
public:
    TCommitReportingDelegate(QObject* parent, std::function<void(int, int)> afterEdit)
        : QStyledItemDelegate(parent), m_afterEdit(std::move(afterEdit))
    {
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        QStyledItemDelegate::setModelData(editor, model, index);
        guarded(m_afterEdit)(index.row(), index.column());
    }

private:
    std::function<void(int, int)> m_afterEdit;
};

}  // namespace

void BindEditChange(QLineEdit* edit, std::function<void()> onChange)
{
    QObject::connect(edit, &QLineEdit::textChanged, edit, guarded([f = std::move(onChange)](const QString&) { f(); }));
}

void BindSpinChange(QSpinBox* spin, std::function<void()> onChange)
{
    QObject::connect(spin, &QSpinBox::valueChanged, spin, guarded([f = std::move(onChange)](int) { f(); }));
}

void BindComboChange(QComboBox* combo, std::function<void()> onChange)
{
    auto hook = std::make_shared<std::function<void()>>(std::move(onChange));
    QObject::connect(combo, &QComboBox::activated, combo, guarded([hook](int) { (*hook)(); }));
    if (QLineEdit* edit = combo->lineEdit())
        QObject::connect(edit, &QLineEdit::textEdited, combo, guarded([hook](const QString&) { (*hook)(); }));
}

void BindCheckClick(QAbstractButton* check, std::function<void()> onClick)
{
    QObject::connect(check, &QAbstractButton::toggled, check, guarded([f = std::move(onClick)](bool) { f(); }));
}

void BindGridAfterEdit(QAbstractItemView* grid, std::function<void(int row, int column)> afterEdit)
{
    grid->setItemDelegate(new TCommitReportingDelegate(grid, std::move(afterEdit)));
}

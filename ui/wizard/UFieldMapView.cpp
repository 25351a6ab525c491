/*
 * Presents a column map as an editable grid: the model holds the map, combo box delegates edit two
 * of its columns, and the view sizes columns and reports changes. A committed edit goes from the
 * delegate into the model and, through the grid hook, to CellEdited, which raises OnChange. Model
 * signals refit the name columns, whoever made the change. Widths depend on whether the format
 * column is hidden, so that state is set before they are fitted.
 */
#include "ui/wizard/UFieldMapView.h"

#include "engine/wizard/UPreviewLayout.h"
#include "ui/UGuarded.h"
#include "ui/UPrompter.h"
#include "ui/wizard/UFieldMapUIPackage.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>

namespace {

// A combo box over the cell's ItemsRole list: a list to choose from (committed as soon as an
// item is chosen) or, editable, a list of proposals for a text typed freely.
class TListDelegate : public QStyledItemDelegate {
public:
    TListDelegate(QObject* parent, bool editable, bool emptyEntry)
        : QStyledItemDelegate(parent), m_editable(editable), m_emptyEntry(emptyEntry)
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* combo = new QComboBox(parent);
        combo->setEditable(m_editable);
        // The blank entry goes in first, so it is current until setEditorData finds a match.
        if (m_emptyEntry)
            combo->addItem(QString());
        combo->addItems(index.data(TColumnMapModel::ItemsRole).toStringList());
        // The list as wide as its widest entry, wider than the column if need be: a date
        // format cut to "YYYY-M...:MI:SS" cannot be told from its neighbours.
        QAbstractItemView* list = combo->view();
        list->setMinimumWidth(list->sizeHintForColumn(0) + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                              2 * list->frameWidth());
        if (!m_editable) {
            auto* self = const_cast<TListDelegate*>(this);
            // activated fires for the user's choice, not for setCurrentIndex, so filling the
            // editor commits nothing. The commit precedes the close because setModelData still
            // reads the combo. The cast is there because createEditor is const and the signals are
            // not.
            QObject::connect(combo, &QComboBox::activated, self, [self, combo] {
                emit self->commitData(combo);
                emit self->closeEditor(combo);
            });
        }
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* combo = static_cast<QComboBox*>(editor);
        const QString text = index.data(Qt::EditRole).toString();
        // MatchFixedString ignores case: a stored "id" selects the entry "ID".
        const int i = combo->findText(text, Qt::MatchFixedString);
        if (i >= 0)
            combo->setCurrentIndex(i);
        // Set after the index, so the stored text wins: a format missing from the list is kept as
        // it was.
        if (m_editable)
            combo->setEditText(text);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }

private:
    bool m_editable;
    bool m_emptyEntry;
};

}  // namespace

TFieldMapView::TFieldMapView(TFieldMapUIPackage* package) : m_grid(package->grdFields)
{
    // The grid, as parent, deletes the model and both delegates; setItemDelegateForColumn takes no
    // ownership. The model is set before ShowColumns because the header has no sections to size
    // until then.
    m_model = new TColumnMapModel(m_grid);
    m_grid->setModel(m_model);
    m_grid->setItemDelegateForColumn(TColumnMapModel::clmFieldName, new TListDelegate(m_grid, false, true));
    m_grid->setItemDelegateForColumn(TColumnMapModel::clmDataFormat, new TListDelegate(m_grid, true, false));
    // A cell opens its editor when clicked again, double-clicked or typed into; moving the
    // current cell (a message pointing at a row) opens none.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    ShowColumns(true);
    QObject::connect(m_model, &QAbstractItemModel::modelReset, m_grid, [this] { FitNameColumns(); });
    QObject::connect(m_model, &QAbstractItemModel::dataChanged, m_grid, [this] { FitNameColumns(); });
    HookGrid(m_grid, [this](int row, int column) { CellEdited(row, column); });
    auto all = [this](bool included) {
        // This writes through the model, not through a cell edit, so the button raises OnChange
        // itself, once for all rows.
        SetAllIncluded(included);
        DoChange(m_grid);
    };
    QObject::connect(package->btnSelectAll, &QPushButton::clicked, m_grid, guarded([all] { all(true); }));
    QObject::connect(package->btnSelectNone, &QPushButton::clicked, m_grid, guarded([all] { all(false); }));
}

QTableView* TFieldMapView::Grid() const
{
    return m_grid;
}

void TFieldMapView::CellEdited(int, int)
{
    DoChange(m_grid);
}

int TFieldMapView::BaseWidth(int column, bool formatShown) const
{
    // The hidden format column's width is shared out. The second part is the remainder, so no
    // pixel is lost: 130 gives 65 and 65, 131 would give 65 and 66.
    const int share = formatShown ? 0 : ColumnWidths[TColumnMapModel::clmDataFormat];
    int width = ColumnWidths[column];
    if (column == TColumnMapModel::clmFileData)
        width += share / 2;
    else if (column == TColumnMapModel::clmFieldName)
        width += share - share / 2;
    return width;
}

void TFieldMapView::ShowColumns(bool formatShown)
{
    for (int c = 0; c < TColumnMapModel::ColumnCount; ++c)
        m_grid->setColumnWidth(c, BaseWidth(c, formatShown));
    // Must precede FitNameColumns, which asks FormatColumnShown and would otherwise start from the
    // base widths of the old state.
    m_grid->setColumnHidden(TColumnMapModel::clmDataFormat, !formatShown);
    FitNameColumns();
}

void TFieldMapView::FitNameColumns()
{
    for (int c : {int(TColumnMapModel::clmFileData), int(TColumnMapModel::clmFieldName)}) {
        int wanted = m_grid->horizontalHeader()->sectionSizeHint(c);
        // The item's own size and the grid line on either side of it.
        for (int r = 0; r < m_model->rowCount(); ++r)
            wanted = std::max(wanted, m_grid->sizeHintForIndex(m_model->index(r, c)).width() + 2 * m_grid->showGrid());
        // Starts from the base width, not the current one, so a column narrows again when its
        // longest name goes.
        m_grid->setColumnWidth(c, PreviewLayout::FittedWidth(BaseWidth(c, FormatColumnShown()), wanted));
    }
}

void TFieldMapView::SetFormatList(const QStringList& formats)
{
    m_model->SetFormatList(formats);
    // Equal means the column is in the wrong state: an empty list while it is shown, or a filled
    // one while it is hidden.
    if (formats.isEmpty() == FormatColumnShown())
        ShowColumns(!formats.isEmpty());
}

bool TFieldMapView::FormatColumnShown() const
{
    return !m_grid->isColumnHidden(TColumnMapModel::clmDataFormat);
}

void TFieldMapView::SetAllIncluded(bool included)
{
    m_model->Change([included](TColumnMap& map) { map.SetAllIncluded(included); });
}

int TFieldMapView::SelectedRow() const
{
    return m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : -1;
}

void TFieldMapView::FocusRow(int row)
{
    // Focus comes before the range check, so a row of -1 or one past the end still brings the user
    // to the grid.
    m_grid->setFocus();
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex cell = m_model->index(row, TColumnMapModel::clmFieldName);
    m_grid->setCurrentIndex(cell);
    m_grid->scrollTo(cell);
}

bool TFieldMapView::Validate()
{
    const TColumnMapProblem problem = Map().Problem();
    if (!problem)
        return true;
    Prompter().ShowMessage(problem.Text);
    FocusRow(problem.Row);
    return false;
}

#include "ui/sql/UPanDBGrid.h"

#include "ui/UGuarded.h"
#include "ui/UWaitCursor.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

const QString kTab = QStringLiteral("\t");
const QString kLineEnd = QStringLiteral("\r\n");

// Paints the selected columns blue (white text), everything else as the view does.
class TPanDBGridDelegate : public QStyledItemDelegate {
public:
    explicit TPanDBGridDelegate(TPanDBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (m_grid->SelectOptions().IsColumnPainted(index.column())) {
            option->backgroundBrush = QColor(Qt::blue);
            option->palette.setColor(QPalette::Text, Qt::white);
        }
    }

private:
    TPanDBGrid* m_grid;
};

int digitsOf(qint64 n)
{
    int d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}

}  // namespace

// ---- TDBGridSelectOptions ------------------------------------------------------------------

bool TDBGridSelectOptions::IsColumnPainted(int col) const
{
    return m_mode == TGridSelectMode::All || (m_mode == TGridSelectMode::Column && col == m_col);
}

void TDBGridSelectOptions::ResetColors()
{
    // Painting follows the mode; the repaint happens with the next selection.
    Repaint();
}

void TDBGridSelectOptions::Clear()
{
    m_mode = TGridSelectMode::None;
    m_col = -1;
    m_row = -1;
    if (m_grid)
        m_grid->SetRowSelect(false);
    Repaint();
}

void TDBGridSelectOptions::SelectColumn(int index)
{
    if (!m_grid || !m_grid->model())
        return;
    m_mode = TGridSelectMode::Column;
    m_col = index;
    m_row = -1;
    m_grid->SetRowSelect(false);
    const int row = qMax(0, m_grid->CurrentRow());
    if (row < m_grid->RowCount())
        m_grid->setCurrentIndex(m_grid->model()->index(row, index));
    Repaint();
}

void TDBGridSelectOptions::SelectRow(int recNo)
{
    if (!m_grid || !m_grid->model())
        return;
    m_mode = TGridSelectMode::Row;
    m_col = -1;
    m_row = recNo;
    m_grid->SetRowSelect(true);
    Repaint();
}

void TDBGridSelectOptions::SelectCell(int col, int row)
{
    if (!m_grid || !m_grid->model())
        return;
    m_mode = TGridSelectMode::Cell;
    m_col = col;
    m_row = row;
    m_grid->SetRowSelect(false);
    Repaint();
}

void TDBGridSelectOptions::SelectAll()
{
    if (!m_grid || !m_grid->model() || m_mode == TGridSelectMode::All)
        return;
    m_mode = TGridSelectMode::All;
    m_col = -1;
    m_row = -1;
    m_grid->SetRowSelect(false);
    Repaint();
}

void TDBGridSelectOptions::Repaint() const
{
    if (m_grid)
        m_grid->viewport()->update();
}

QString TDBGridSelectOptions::ColumnText() const
{
    const QAbstractItemModel* model = m_grid->model();
    if (m_col < 0 || m_col >= model->columnCount())
        return QString();
    QString text = model->headerData(m_col, Qt::Horizontal).toString() + kLineEnd;
    const int rows = model->rowCount();
    for (int r = 0; r < rows; ++r) {
        text += model->data(model->index(r, m_col)).toString();
        text += kLineEnd;
    }
    return text;
}

QString TDBGridSelectOptions::RowText() const
{
    const QAbstractItemModel* model = m_grid->model();
    const int row = m_grid->CurrentRow();
    if (row < 0)
        return QString();
    QStringList values;
    for (int c = 0; c < model->columnCount(); ++c)
        values << model->data(model->index(row, c)).toString();
    return values.join(kTab);
}

QString TDBGridSelectOptions::CellText() const
{
    const QAbstractItemModel* model = m_grid->model();
    const int row = m_grid->CurrentRow();
    if (row < 0 || m_col < 0 || m_col >= model->columnCount())
        return QString();
    return model->data(model->index(row, m_col)).toString();
}

QString TDBGridSelectOptions::AllText() const
{
    const QAbstractItemModel* model = m_grid->model();
    const int cols = model->columnCount();
    QString text;
    for (int c = 0; c < cols; ++c) {
        if (c)
            text += kTab;
        text += model->headerData(c, Qt::Horizontal).toString();
    }
    text += kLineEnd;
    const int rows = model->rowCount();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            if (c)
                text += kTab;
            text += model->data(model->index(r, c)).toString();
        }
        text += kLineEnd;
    }
    return text;
}

QString TDBGridSelectOptions::CopyText() const
{
    if (!m_grid || !m_grid->model() || m_grid->RowCount() == 0)
        return QString();
    switch (m_mode) {
    case TGridSelectMode::Column:
        return ColumnText();
    case TGridSelectMode::Row:
        return RowText();
    case TGridSelectMode::Cell:
        return CellText();
    case TGridSelectMode::All:
        return AllText();
    case TGridSelectMode::None:
        break;
    }
    return QString();
}

void TDBGridSelectOptions::PutOnClipboard(const QString& text) const
{
    if (!text.isNull())
        QGuiApplication::clipboard()->setText(text);
}

void TDBGridSelectOptions::CopyColumn()
{
    if (!m_grid || !m_grid->model() || m_grid->RowCount() == 0)
        return;
    m_grid->FetchAll();
    PutOnClipboard(ColumnText());
}

void TDBGridSelectOptions::CopyRow()
{
    if (m_grid && m_grid->model() && m_grid->RowCount() > 0)
        PutOnClipboard(RowText());
}

void TDBGridSelectOptions::CopyCell()
{
    if (m_grid && m_grid->model() && m_grid->RowCount() > 0)
        PutOnClipboard(CellText());
}

void TDBGridSelectOptions::CopyAll()
{
    if (!m_grid || !m_grid->model() || m_grid->RowCount() == 0)
        return;
    m_grid->FetchAll();
    TWaitCursor wait;
    PutOnClipboard(AllText());
}

void TDBGridSelectOptions::Copy()
{
    switch (m_mode) {
    case TGridSelectMode::Column:
        CopyColumn();
        break;
    case TGridSelectMode::Row:
        CopyRow();
        break;
    case TGridSelectMode::Cell:
        CopyCell();
        break;
    case TGridSelectMode::All:
        CopyAll();
        break;
    case TGridSelectMode::None:
        break;
    }
}

// ---- TRowNumberHeader ----------------------------------------------------------------------

TRowNumberHeader::TRowNumberHeader(TPanDBGrid* grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid)
{
    setObjectName(QStringLiteral("RowHeader"));
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
}

int TRowNumberHeader::WidthFor(qint64 recNo) const
{
    const QFont f = m_grid->font();
    int points = f.pointSize();
    if (points <= 0)
        points = QFontInfo(f).pointSize();
    return digitsOf(recNo) * points + 11;
}

void TRowNumberHeader::NoteRowDrawn(qint64 recNo)
{
    const int needed = WidthFor(recNo);
    if (needed <= m_width)
        return;
    m_width = needed;
    // The layout is refreshed after this paint, not inside it.
    QMetaObject::invokeMethod(m_grid, "updateGeometries", Qt::QueuedConnection);
}

QSize TRowNumberHeader::sizeHint() const
{
    return QSize(m_width, QHeaderView::sizeHint().height());
}

void TRowNumberHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    const qint64 recNo = qint64(logicalIndex) + 1;
    const_cast<TRowNumberHeader*>(this)->NoteRowDrawn(recNo);
    painter->save();
    painter->fillRect(rect, palette().button());
    painter->setPen(palette().mid().color());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    // The number from the left edge to 13 pixels short of the right one, 2 below the top.
    const QRect number(rect.left() + 2, rect.top() + 2, qMax(0, rect.width() - 13 - 2), rect.height() - 2);
    painter->setPen(palette().buttonText().color());
    painter->setFont(m_grid->font());
    painter->drawText(number, Qt::AlignLeft | Qt::AlignVCenter, QString::number(recNo));
    if (logicalIndex == m_grid->CurrentRow()) {
        // The arrow of the current row in the 13 pixels kept for it.
        const int cx = rect.right() - 9;
        const int cy = rect.center().y();
        QPolygon arrow;
        arrow << QPoint(cx, cy - 4) << QPoint(cx + 4, cy) << QPoint(cx, cy + 4);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(palette().buttonText());
        painter->setPen(Qt::NoPen);
        painter->drawPolygon(arrow);
    }
    painter->restore();
}

// ---- TPanDBGrid ------------------------------------------------------------------------------

TPanDBGrid::TPanDBGrid(QWidget* parent) : QTableView(parent), m_select(this)
{
    setObjectName(QStringLiteral("SqlGrid"));
    m_rowHeader = new TRowNumberHeader(this);
    setVerticalHeader(m_rowHeader);
    setItemDelegate(new TPanDBGridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setCornerButtonEnabled(true);
    setWordWrap(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    FitRowHeight();
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            guarded([this](int section) { m_select.SelectColumn(section); }));
    connect(m_rowHeader, &QHeaderView::sectionClicked, this, guarded([this](int section) {
                if (!model() || section < 0 || section >= RowCount())
                    return;
                setCurrentIndex(model()->index(section, qMax(0, CurrentColumn())));
                m_select.SelectRow(section + 1);
            }));
    connect(this, &QAbstractItemView::clicked, this,
            guarded([this](const QModelIndex& index) { m_select.SelectCell(index.column(), index.row()); }));
    if (auto* corner = findChild<QAbstractButton*>())
        connect(corner, &QAbstractButton::clicked, this, guarded([this] { CornerClicked(); }));
}

TPanDBGrid::~TPanDBGrid() = default;

void TPanDBGrid::setModel(QAbstractItemModel* model)
{
    disconnect(m_resetConnection);
    disconnect(m_currentConnection);
    QTableView::setModel(model);
    m_select.Clear();
    if (!model)
        return;
    // A new result of the same model clears the selection too.
    m_resetConnection = connect(model, &QAbstractItemModel::modelReset, this, [this] { m_select.Clear(); });
    // The arrow of the current row moves with it.
    m_currentConnection = connect(selectionModel(), &QItemSelectionModel::currentRowChanged, m_rowHeader,
                                  [this] { m_rowHeader->viewport()->update(); });
}

void TPanDBGrid::CornerClicked()
{
    m_select.SelectAll();
}

void TPanDBGrid::Copy()
{
    m_select.Copy();
}

int TPanDBGrid::IndicatorWidth() const
{
    return m_rowHeader->IndicatorWidth();
}

int TPanDBGrid::CurrentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

int TPanDBGrid::CurrentColumn() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : -1;
}

int TPanDBGrid::RowCount() const
{
    return model() ? model()->rowCount() : 0;
}

void TPanDBGrid::FetchAll()
{
    QAbstractItemModel* m = model();
    if (!m || !m->canFetchMore(QModelIndex()))
        return;
    TWaitCursor wait;
    const QPersistentModelIndex current = currentIndex();
    while (m->canFetchMore(QModelIndex())) {
        const int before = m->rowCount();
        m->fetchMore(QModelIndex());
        if (m->rowCount() == before && m->canFetchMore(QModelIndex()))
            break;  // a model that cannot bring more rows now
    }
    if (current.isValid() && current != currentIndex())
        setCurrentIndex(current);
    // The scroll range covers the new rows at once (scrolling to the last row may follow).
    updateGeometries();
}

void TPanDBGrid::SetRowSelect(bool on)
{
    const auto behaviour = on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems;
    if (selectionBehavior() != behaviour)
        setSelectionBehavior(behaviour);
    if (!selectionModel())
        return;
    const QModelIndex current = currentIndex();
    if (current.isValid())
        selectionModel()->select(current, QItemSelectionModel::ClearAndSelect |
                                              (on ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
}

void TPanDBGrid::FitRowHeight()
{
    // Compact rows, as a data grid has them: the text and a few pixels.
    m_rowHeader->setMinimumSectionSize(fontMetrics().height() + 2);
    m_rowHeader->setDefaultSectionSize(fontMetrics().height() + 6);
}

void TPanDBGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        FitRowHeight();
        m_rowHeader->viewport()->update();
    }
}

void TPanDBGrid::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Copy && m_select.Mode() != TGridSelectMode::None) {
        Copy();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

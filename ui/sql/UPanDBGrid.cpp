/*
 * Shows a query result and copies parts of it as text. Clicks and keys set a mode in
 * TDBGridSelectOptions; the delegate reads that mode to paint columns, and Copy reads it to choose
 * the text. Column and full copies go through FetchAll, which runs their callback at once or keeps
 * it until the model's FetchEnded. A new model or a model reset drops both the mode and the
 * waiting callback. The row header widens itself while painting, and arriving rows widen the
 * columns.
 */
#include "ui/sql/UPanDBGrid.h"

#include "ui/UGuarded.h"
#include "ui/UWaitCursor.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>

namespace {

const QString kTab = QStringLiteral("\t");
const QString kLineEnd = QStringLiteral("\r\n");
// The role by which a model says a cell holds NULL (TSqlQueryModel::NullRole).
constexpr int kNullRole = Qt::UserRole + 1;

// A value as a copy takes it: whole.
QString valueOf(const QAbstractItemModel* model, int row, int col)
{
    // A NULL held as an invalid variant turns into an empty string here, so a copy has nothing
    // between its separators.
    return model->data(model->index(row, col), Qt::EditRole).toString();
}

// Paints the selected columns blue (white text), everything else as the view does.
class TPanDBGridDelegate : public QStyledItemDelegate {
public:
    explicit TPanDBGridDelegate(TPanDBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call fills text, font and palette from the model, so it must run before the
        // changes below or it would overwrite them.
        QStyledItemDelegate::initStyleOption(option, index);
        const bool painted = m_grid->SelectOptions().IsColumnPainted(index.column());
        if (painted) {
            option->backgroundBrush = QColor(Qt::blue);
            option->palette.setColor(QPalette::Text, Qt::white);
        }
        if (index.data(kNullRole).toBool()) {
            // NULL apart from an empty text.
            option->text = QStringLiteral("NULL");
            option->font.setItalic(true);
            // On a painted column NULL keeps the white set above, since grey would be hard to read
            // on blue.
            if (!painted)
                option->palette.setColor(QPalette::Text, QColor(0x9a, 0x9a, 0x9a));
        }
    }

private:
    TPanDBGrid* m_grid;
};

// Counts decimal digits by dividing: 1234 becomes 123, 12, 1 and gives 4. Values below 10, zero
// included, give 1.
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
    // Row and Cell modes paint no column here; they show through the view's own selection.
    return m_mode == TGridSelectMode::All || (m_mode == TGridSelectMode::Column && col == m_col);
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
    // Without a grid and a model the mode stays as it was; the other Select methods keep the same
    // rule.
    if (!m_grid || !m_grid->model())
        return;
    m_mode = TGridSelectMode::Column;
    m_col = index;
    m_row = -1;
    // Whole-row selection is switched off before the current cell moves, so that the move selects
    // one cell and not its row.
    m_grid->SetRowSelect(false);
    // The current cell moves into the column but keeps its row. With no current row, -1 becomes 0;
    // in an empty result 0 < 0 fails and nothing moves.
    const int row = qMax(0, m_grid->CurrentRow());
    if (row < m_grid->RowCount())
        m_grid->setCurrentIndex(m_grid->model()->index(row, index));
    Repaint();
}

// Marks the row by its 1-based number, but SetRowSelect highlights the view's current row. The
// caller therefore has to make that row current first, as the row header's click handler does.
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
    // The view does not know the mode, so a change of mode needs an explicit repaint for the
    // delegate to recolour the cells.
    if (m_grid)
        m_grid->viewport()->update();
}

QString TDBGridSelectOptions::ColumnText() const
{
    const QAbstractItemModel* model = m_grid->model();
    // The null string tells PutOnClipboard that there is nothing to copy.
    if (m_col < 0 || m_col >= model->columnCount())
        return QString();
    // The title has its own line and each value ends with one too: title "ID" with values 1 and 2
    // gives "ID\r\n1\r\n2\r\n".
    QString text = model->headerData(m_col, Qt::Horizontal).toString() + kLineEnd;
    const int rows = model->rowCount();
    for (int r = 0; r < rows; ++r) {
        text += valueOf(model, r, m_col);
        text += kLineEnd;
    }
    return text;
}

QString TDBGridSelectOptions::RowText() const
{
    const QAbstractItemModel* model = m_grid->model();
    // The view's current row decides, not m_row: the arrow keys move the current row without
    // changing the mode, and the copy follows them.
    const int row = m_grid->CurrentRow();
    if (row < 0)
        return QString();
    QStringList values;
    for (int c = 0; c < model->columnCount(); ++c)
        values << valueOf(model, row, c);
    return values.join(kTab);
}

QString TDBGridSelectOptions::CellText() const
{
    const QAbstractItemModel* model = m_grid->model();
    const int row = m_grid->CurrentRow();
    if (row < 0 || m_col < 0 || m_col >= model->columnCount())
        return QString();
    // The row is the current one while the column is the one clicked. After a click in column 2 of
    // row 0 and two presses of the down key, the copy takes column 2 of row 2.
    return valueOf(model, row, m_col);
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
    // The rows are counted here, after CopyAll's fetch, so the count includes those just read.
    const int rows = model->rowCount();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            if (c)
                text += kTab;
            text += valueOf(model, r, c);
        }
        text += kLineEnd;
    }
    return text;
}

void TDBGridSelectOptions::PutOnClipboard(const QString& text) const
{
    // A null string leaves the clipboard as it was; an empty string that is not null is still put
    // there.
    if (!text.isNull())
        QGuiApplication::clipboard()->setText(text);
}

void TDBGridSelectOptions::CopyColumn()
{
    if (!m_grid || !m_grid->model() || m_grid->RowCount() == 0)
        return;
    // The column is remembered because the callback may run much later. If column 2 was copied and
    // column 3 is clicked before the rows are in, m_col no longer matches and the clipboard stays
    // untouched.
    const int col = m_col;
    m_grid->FetchAll([this, col] {
        if (m_mode == TGridSelectMode::Column && m_col == col)
            PutOnClipboard(ColumnText());
    });
}

void TDBGridSelectOptions::CopyRow()
{
    // No fetch is needed here, because the current row is one the model has already read.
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
    m_grid->FetchAll([this] {
        // The selection may have changed while the rows were being read; the copy is then dropped.
        if (m_mode != TGridSelectMode::All)
            return;
        TWaitCursor wait;
        PutOnClipboard(AllText());
    });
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
    // A header view created by hand sends sectionClicked only once its sections are clickable, and
    // row selection depends on that signal.
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
}

int TRowNumberHeader::WidthFor(qint64 recNo) const
{
    const QFont f = m_grid->font();
    int points = f.pointSize();
    // A font sized in pixels reports -1 points; QFontInfo then gives the size of the font really
    // used.
    if (points <= 0)
        points = QFontInfo(f).pointSize();
    // With a 10-point font, row 1000 needs 4 * 10 + 11 = 51 pixels. Row 9 needs 21, which stays
    // under the initial 30.
    return digitsOf(recNo) * points + 11;
}

// Called for each row number painted, so the width follows the rows actually seen and no scan of
// the result is needed.
void TRowNumberHeader::NoteRowDrawn(qint64 recNo)
{
    const int needed = WidthFor(recNo);
    if (needed <= m_width)
        return;
    m_width = needed;
    // The layout is refreshed after this paint, not inside it.
    QMetaObject::invokeMethod(m_grid, "updateGeometries", Qt::QueuedConnection);
}

void TRowNumberHeader::Reset()
{
    m_width = InitialWidth;
    // The table view reads the width from sizeHint when it lays itself out, so changing m_width
    // alone would show nothing. The queued call also keeps the layout out of the signal being
    // handled.
    QMetaObject::invokeMethod(m_grid, "updateGeometries", Qt::QueuedConnection);
}

QSize TRowNumberHeader::sizeHint() const
{
    // Only the width is ours; the height stays with the base class.
    return QSize(m_width, QHeaderView::sizeHint().height());
}

void TRowNumberHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    const qint64 recNo = qint64(logicalIndex) + 1;
    // Painting is const in the base class, yet it is where the drawn row numbers become known,
    // hence the cast. The width grows only for later paints; this one still uses the given
    // rectangle.
    const_cast<TRowNumberHeader*>(this)->NoteRowDrawn(recNo);
    // The painter is shared with the other sections, so pen, brush, font and render hint are put
    // back at the end.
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
    // CurrentRow gives -1 without a current cell, which matches no section, so no arrow appears.
    if (logicalIndex == m_grid->CurrentRow()) {
        // The arrow of the current row in the 13 pixels kept for it.
        const int cx = rect.right() - 9;
        const int cy = rect.center().y();
        QPolygon arrow;
        // A triangle pointing right, 8 pixels high and 4 wide, with its tip 5 pixels from the
        // right edge.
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
    // The own header has to be in place before FitRowHeight and the click connections below use
    // it.
    setVerticalHeader(m_rowHeader);
    setItemDelegate(new TPanDBGridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // With editing off, the view opens no cell editor by itself, and keys such as Ctrl+V reach
    // keyPressEvent.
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
                // The clicked row becomes current before SelectRow, which highlights the current
                // row. The column is kept, or 0 when there is none. Section 4 is passed on as
                // record number 5.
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
    // Connections to the earlier model are cut first: its signals would otherwise still act on
    // this grid, and setting the same model twice would run each handler twice.
    for (const QMetaObject::Connection& c : m_modelConnections)
        disconnect(c);
    m_modelConnections.clear();
    QTableView::setModel(model);
    // Comes after the base call, so that SetRowSelect works on the selection model belonging to
    // the new model.
    m_select.Clear();
    // A copy or move still waiting for rows of the old result is forgotten and never runs on the
    // new one.
    m_afterFetchAll = nullptr;
    m_waitingForRows = false;
    m_longestTexts.clear();
    if (!model)
        return;
    // A new result of the same model clears the selection too, and sizes its own row header.
    m_modelConnections << connect(model, &QAbstractItemModel::modelReset, this, [this] {
        // The model object stays the same on a reset, so setModel is not called and its clearing
        // has to be repeated here.
        m_select.Clear();
        m_rowHeader->Reset();
        m_afterFetchAll = nullptr;
        m_waitingForRows = false;
        m_longestTexts.clear();
    });
    m_modelConnections << connect(model, &QAbstractItemModel::rowsInserted, this,
                                  [this](const QModelIndex& parent, int first, int last) {
                                      // A valid parent means child rows of a tree model, which a
                                      // table does not show.
                                      if (!parent.isValid())
                                          RowsArrived(first, last);
                                  });
    // The signal is looked up by name because the grid accepts any table model; one without it is
    // served by the loop in FetchAll.
    if (model->metaObject()->indexOfSignal("FetchEnded()") >= 0)
        m_modelConnections << connect(model, SIGNAL(FetchEnded()), this, SLOT(FetchEnded()));
    // The arrow of the current row moves with it.
    m_modelConnections << connect(selectionModel(), &QItemSelectionModel::currentRowChanged, m_rowHeader,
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

// Takes one of three ways: nothing left to read, so `then` runs at once; a model that reads later,
// so `then` is stored for FetchEnded; or a loop of fetchMore calls right here. Without a model
// `then` is not called.
void TPanDBGrid::FetchAll(std::function<void()> then)
{
    QAbstractItemModel* m = model();
    if (!m)
        return;
    if (!m->canFetchMore(QModelIndex())) {
        if (then)
            then();
        return;
    }
    if (m->metaObject()->indexOfMethod("FetchAllRows()") >= 0) {
        // The rows arrive later: `then` waits for the end of the reading.
        m_afterFetchAll = std::move(then);
        m_waitingForRows = true;
        QMetaObject::invokeMethod(m, "FetchAllRows");
        return;
    }
    TWaitCursor wait;
    // A persistent index stays on its row while the model inserts others.
    const QPersistentModelIndex current = currentIndex();
    while (m->canFetchMore(QModelIndex())) {
        const int before = m->rowCount();
        m->fetchMore(QModelIndex());
        // A round that adds no row although more are promised would repeat for ever, so the loop
        // stops there.
        if (m->rowCount() == before && m->canFetchMore(QModelIndex()))
            break;  // a model that cannot bring more rows now
    }
    if (current.isValid() && current != currentIndex())
        setCurrentIndex(current);
    // The scroll range covers the new rows at once (scrolling to the last row may follow).
    updateGeometries();
    if (then)
        then();
}

void TPanDBGrid::FetchEnded()
{
    // Ordinary reading, such as that caused by scrolling, ends with the same signal and must not
    // start anything.
    if (!m_waitingForRows)
        return;
    QAbstractItemModel* m = model();
    if (!m || !m->property("fetchError").toString().isEmpty()) {
        // The reading failed or was stopped: nothing waits for the rest any longer.
        m_waitingForRows = false;
        m_afterFetchAll = nullptr;
        return;
    }
    // The flag and the callback stay set, so the next FetchEnded comes back here until nothing
    // more can be fetched.
    if (m->canFetchMore(QModelIndex())) {
        // Another reading ended (the request for the rest came while it ran): ask again.
        QMetaObject::invokeMethod(m, "FetchAllRows");
        return;
    }
    m_waitingForRows = false;
    updateGeometries();
    // The member is emptied before the call, so `then` may itself call FetchAll and store a new
    // callback without losing it.
    if (auto then = std::exchange(m_afterFetchAll, nullptr))
        then();
}

void TPanDBGrid::GoToLastRow()
{
    // The row count is taken inside the callback, since the last row is known only when the
    // reading is over.
    FetchAll([this] {
        const int rows = RowCount();
        if (rows == 0)
            return;
        const QModelIndex last = model()->index(rows - 1, qMax(0, CurrentColumn()));
        setCurrentIndex(last);
        scrollTo(last);
    });
}

void TPanDBGrid::FitColumns(int maxWidth)
{
    m_maxTextWidth = maxWidth;
    resizeColumnsToContents();
    QHeaderView* header = horizontalHeader();
    // With maxWidth 300, a text column that needs 450 is cut to 300, while a number column keeps
    // its 450.
    for (int c = 0; c < header->count(); ++c)
        if (!IsNumberColumn(c) && header->sectionSize(c) > maxWidth)
            header->resizeSection(c, maxWidth);
    // The view sizes columns from a limited number of rows. This pass looks at every row present
    // and records the longest texts, against which later rows are compared.
    if (RowCount() > 0)
        RowsArrived(0, RowCount() - 1);
}

bool TPanDBGrid::IsNumberColumn(int col) const
{
    const QAbstractItemModel* m = model();
    if (!m || m->rowCount() == 0)
        return false;
    // The alignment of row 0 decides for the whole column; an empty result has no number columns.
    return m->data(m->index(0, col), Qt::TextAlignmentRole).toInt() & Qt::AlignRight;
}

void TPanDBGrid::RowsArrived(int first, int last)
{
    // A column widens to the widest value of the rows that arrive: a column of numbers without
    // limit, so that a number is never cut short, one of text up to the width FitColumns was
    // given. The longest text of the new rows is measured, and only when it is longer than any
    // before; a column of text at its limit is not looked at again.
    const QAbstractItemModel* m = model();
    for (int c = 0; c < m->columnCount(); ++c) {
        const bool number = IsNumberColumn(c);
        // Text columns are passed over before FitColumns has given a limit and once they have
        // reached it, which saves reading their new rows.
        if (!number && (m_maxTextWidth <= 0 || columnWidth(c) >= m_maxTextWidth))
            continue;
        // If 5 was the longest so far and the new rows have lengths 4, 7 and 6, `at` ends on the
        // row with 7. It stays -1 when none is longer.
        int longest = m_longestTexts.value(c, 0), at = -1;
        for (int r = first; r <= last; ++r) {
            const int length = int(m->data(m->index(r, c), Qt::DisplayRole).toString().size());
            if (length > longest) {
                longest = length;
                at = r;
            }
        }
        if (at < 0)
            continue;
        m_longestTexts.insert(c, longest);
        // Length in characters is only a cheap way to pick the candidate; its width in pixels is
        // measured for this one cell. showGrid counts as 1 or 0, adding 2 pixels for the grid
        // line.
        int wanted = sizeHintForIndex(m->index(at, c)).width() + 2 * showGrid();
        if (!number)
            wanted = std::min(wanted, m_maxTextWidth);
        // Columns only grow here, so one the user has made wider keeps its width.
        if (wanted > columnWidth(c))
            setColumnWidth(c, wanted);
    }
}

void TPanDBGrid::SetRowSelect(bool on)
{
    const auto behaviour = on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems;
    if (selectionBehavior() != behaviour)
        setSelectionBehavior(behaviour);
    // Before the first model is set there is no selection model.
    if (!selectionModel())
        return;
    const QModelIndex current = currentIndex();
    // Changing the behaviour does not alter what is already selected, so the current cell is
    // selected again, with its whole row or alone. NoUpdate is zero and adds nothing to the flags.
    if (current.isValid())
        selectionModel()->select(current, QItemSelectionModel::ClearAndSelect |
                                              (on ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
}

void TPanDBGrid::FitRowHeight()
{
    // Compact rows, as a data grid has them: the text and a few pixels.
    m_rowHeader->setMinimumSectionSize(fontMetrics().height() + 2);
    // A font 15 pixels high gives rows of 21 pixels, which can be dragged down to 17.
    m_rowHeader->setDefaultSectionSize(fontMetrics().height() + 6);
}

void TPanDBGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        FitRowHeight();
        // Repainting also measures the row numbers in the new font, so the header widens for a
        // larger one; for a smaller one it keeps its width.
        m_rowHeader->viewport()->update();
    }
}

void TPanDBGrid::selectAll()
{
    // Only the mode changes: the delegate paints every column, and the view's own selection stays
    // at most one cell.
    m_select.SelectAll();
}

bool TPanDBGrid::event(QEvent* event)
{
    // The grid serves its own copy, paste and select-all keys before any window shortcut.
    if (event->type() == QEvent::ShortcutOverride && state() != EditingState) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key == QKeySequence::Copy || key == QKeySequence::Paste || key == QKeySequence::SelectAll) {
            // Accepting the override makes Qt deliver the same key as a normal press, which
            // keyPressEvent then handles. Otherwise a window action with that shortcut would take
            // it.
            event->accept();
            return true;
        }
    }
    return QTableView::event(event);
}

void TPanDBGrid::keyPressEvent(QKeyEvent* event)
{
    // Has to come before the base handler, which would answer the copy key with the current cell's
    // displayed text. In mode None the key is used up and nothing is copied.
    if (event == QKeySequence::Copy) {
        Copy();
        event->accept();
        return;
    }
    if (event == QKeySequence::Paste) {
        emit PasteRequested();
        event->accept();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        event->accept();
        return;
    }
    if (event == QKeySequence::MoveToEndOfDocument) {
        // Ctrl+End: the last record, as the navigator's last button.
        GoToLastRow();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

/*
 * Lets the user design a table in three grids, look at its SQL and create it. The name edit, the
 * schema list and the grid models all work on the one m_design, from which the table creator
 * builds the SQL and the table. Content arrives as name=type lines or as a finished design; both
 * replace m_design and end in Reload. OK runs Validate, then CreateTable, and closes the dialog
 * when a table was made. A table creator must be set before validating, showing SQL or creating; a
 * dictionary with a connection adds the wait window and the transaction.
 */
#include "ui/sql/UCreateTableDlg.h"

#include "dataaccess/db/UDBDictionary.h"
#include "dataaccess/db/UTableCreator.h"
#include "dataaccess/db/UTableInfo.h"
#include "platform/Exceptions.h"
#include "platform/UniConnection.h"
#include "platform/UniTransaction.h"
#include "ui/UGuarded.h"
#include "ui/UPrompter.h"
#include "ui/UServerWaitDlg.h"
#include "ui/sql/USqlMessageForm.h"
#include "ui/sql/USyntaxHighlighters.h"
#include "ui/sql/UTableDesignModel.h"

#include <QAction>
#include <QComboBox>
#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// A cell chosen from a drop-down list: fixed items only, or items and any typed text. The
// list opens as wide as its longest item, so every type reads whole.
class TListDelegate : public QStyledItemDelegate {
public:
    // The flag decides what happens to a text outside Items: an editable cell shows and accepts
    // it, a fixed one shows no choice.
    TListDelegate(QObject* parent, bool editable) : QStyledItemDelegate(parent), m_editable(editable) {}

    // Read anew for each editor opened, so a list replaced later takes effect at the next edit.
    QStringList Items;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* combo = new QComboBox(parent);
        combo->setEditable(m_editable);
        // Typed text goes to the cell and is not added to the drop-down list.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setFrame(false);
        combo->setMaxVisibleItems(20);
        combo->addItems(Items);
        int widest = 0;
        for (const QString& item : Items)
            widest = std::max(widest, combo->fontMetrics().horizontalAdvance(item));
        // The popup gets a width of its own, so it may be wider than the cell: a longest item of
        // 150 pixels gives at least 198.
        combo->view()->setMinimumWidth(widest + 48);
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* combo = static_cast<QComboBox*>(editor);
        const QString text = index.data(Qt::EditRole).toString();
        // MatchFixedString alone ignores case; the second flag makes the comparison exact, so a
        // text differing in case from a listed item is not silently replaced by that item.
        const int at = combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (at >= 0)
            combo->setCurrentIndex(at);
        else if (m_editable)
            combo->setEditText(text);
        else
            combo->setCurrentIndex(-1);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // currentText serves both kinds of cell: the chosen item, or what was typed into an
        // editable one.
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }

private:
    bool m_editable;
};

namespace {
const QString kSelectColumn = QStringLiteral("Please select the COLUMN you want to delete.");
const QString kSelectIndex = QStringLiteral("Please select the INDEX you want to delete.");
const QString kSelectConstraint = QStringLiteral("Please select the CONSTRAINT you want to delete.");
}  // namespace

// The controls are made once and kept for later showings; creator, dictionary and content come
// afterwards through the setters and loaders.
TCreateTableDlg::TCreateTableDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CreateTableDlg"));
    setWindowTitle(QStringLiteral("Create Table"));
    setModal(true);
    BuildControls();
    setFixedSize(ClientWidth, ClientHeight);
}

TCreateTableDlg::~TCreateTableDlg() = default;

// Makes one design grid. pnlDesign must exist already, as it is the first parent. One cell at a
// time can be selected, and InsertRow and DeleteRow take their row from the current cell.
QTableView* TCreateTableDlg::BuildGrid(TTableDesignModel* model, const char* name)
{
    auto* grid = new QTableView(pnlDesign);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->verticalHeader()->setMinimumWidth(22);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setAlternatingRowColors(true);
    grid->setWordWrap(false);
    return grid;
}

// Builds the whole window in dependency order: the design panel before the grids that sit on it,
// the models before their grids, and the connections once the buttons exist.
void TCreateTableDlg::BuildControls()
{
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };

    // The design panel: schema and name on top, the three grids on their pages.
    pnlDesign = named(new QWidget(this), "pnlDesign");
    lblSchema = static_cast<QLabel*>(named(new QLabel(QStringLiteral("Schema"), pnlDesign), "lblSchema"));
    cbbSchema = static_cast<QComboBox*>(named(new QComboBox(pnlDesign), "cbbSchema"));
    cbbSchema->setMinimumWidth(150);
    cbbSchema->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lbl1 = static_cast<QLabel*>(named(new QLabel(QStringLiteral("Table Name"), pnlDesign), "lbl1"));
    edtTableName = static_cast<QLineEdit*>(named(new QLineEdit(pnlDesign), "edtTableName"));
    lblSchema->setBuddy(cbbSchema);
    lbl1->setBuddy(edtTableName);
    // The two edits are faces of the design's schema and name.
    connect(edtTableName, &QLineEdit::textChanged, this, [this](const QString& text) { m_design.TableName = text; });
    // Clearing the list also signals a change, with an empty text. The count check keeps that from
    // wiping the schema, which m_design alone holds while the list is empty.
    connect(cbbSchema, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (cbbSchema->count() > 0)
            m_design.Schema = text;
    });

    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(lblSchema);
    top->addWidget(cbbSchema);
    top->addSpacing(14);
    top->addWidget(lbl1);
    top->addWidget(edtTableName, 1);

    // The three models share m_design, each showing one part of it, so cell edits need no copying
    // back before the SQL is built or the table created.
    m_columns = new TTableDesignModel(m_design, TTableDesign::Part::Columns,
                                      {QStringLiteral("Field Name"), QStringLiteral("Data Type"), QStringLiteral("Default "),
                                       QStringLiteral("Not Null"), QStringLiteral("Primary Key"),
                                       QStringLiteral("Auto Increament")},
                                      this);
    m_indexes = new TTableDesignModel(m_design, TTableDesign::Part::Indexes,
                                      {QStringLiteral("Index Name"), QStringLiteral("Columns"), QStringLiteral("Index Type")},
                                      this);
    m_constraints = new TTableDesignModel(m_design, TTableDesign::Part::Constraints,
                                          {QStringLiteral("Constraint Name"), QStringLiteral("Definition")}, this);
    grdColumns = BuildGrid(m_columns, "grdColumns");
    grdColumns->setColumnWidth(clmFieldName, 120);
    grdColumns->setColumnWidth(clmDataType, 120);
    grdColumns->setColumnWidth(clmDefaultValue, 110);
    grdColumns->setColumnWidth(clmNotNull, 60);
    grdColumns->setColumnWidth(clmPK, 80);
    grdColumns->setColumnWidth(clmAutoInc, 100);
    // Editable, because a type may need a length or precision that the list does not spell out.
    // Kept in a member since its items arrive later, with the table creator.
    m_typeDelegate = new TListDelegate(grdColumns, true);
    grdColumns->setItemDelegateForColumn(clmDataType, m_typeDelegate);
    grdIndexes = BuildGrid(m_indexes, "grdIndexes");
    grdIndexes->setColumnWidth(clmIndexName, 143);
    grdIndexes->setColumnWidth(clmColumns, 200);
    grdIndexes->setColumnWidth(clmIndexType, 120);
    // A view does not own the delegates set on it; the grid passed as parent deletes this one.
    auto* kinds = new TListDelegate(grdIndexes, false);
    // The offered texts come from KindText, the design's own wording, so the list and the design
    // cannot drift apart.
    kinds->Items = {TTableDesign::KindText(TIndexKind::Unique), TTableDesign::KindText(TIndexKind::NonUnique)};
    grdIndexes->setItemDelegateForColumn(clmIndexType, kinds);
    grdConstraints = BuildGrid(m_constraints, "grdConstraints");
    grdConstraints->setColumnWidth(clmConstraintName, 160);

    // Kept in a member, unlike the constraint hint below, because ApplyCreatorToGrid hides it
    // together with the default column.
    lblDefaultHint = static_cast<QLabel*>(named(
        new QLabel(QStringLiteral("Default: an SQL expression, as psql takes it: 0, 'n/a', now(), nextval('orders_id_seq')"),
                   pnlDesign),
        "lblDefaultHint"));
    lblDefaultHint->setForegroundRole(QPalette::PlaceholderText);
    auto* constraintHint = new QLabel(QStringLiteral("As in CHECK (amount > 0), UNIQUE (code, region) or "
                                                     "FOREIGN KEY (customer_id) REFERENCES customers (id)"),
                                      pnlDesign);
    constraintHint->setForegroundRole(QPalette::PlaceholderText);

    auto tool = [](QWidget* parent, const char* name, const char* text, const char* hint) {
        auto* b = new QToolButton(parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromLatin1(text));
        b->setToolTip(QString::fromLatin1(hint));
        b->setStatusTip(QString::fromLatin1(hint));
        b->setFixedSize(24, 24);
        return b;
    };
    btnInsertColumn = tool(pnlDesign, "btnInsertColumn", "+", "Insert Column");
    btnDeleteColumn = tool(pnlDesign, "btnDeleteColumn", "-", "Delete Column");
    btnInsertIndex = tool(pnlDesign, "btnInsertIndex", "+", "Insert Index");
    btnDeleteIndex = tool(pnlDesign, "btnDeleteIndex", "-", "Delete Index");
    btnInsertConstraint = tool(pnlDesign, "btnInsertConstraint", "+", "Insert Constraint");
    btnDeleteConstraint = tool(pnlDesign, "btnDeleteConstraint", "-", "Delete Constraint");

    pcTable = static_cast<QTabWidget*>(named(new QTabWidget(pnlDesign), "pcTable"));
    // The pages must stay in the order columns, indexes, constraints: FocusCell picks them by the
    // numbers 0, 1 and 2.
    pcTable->addTab(BuildGridPage(grdColumns, btnInsertColumn, btnDeleteColumn, lblDefaultHint), QStringLiteral("Columns"));
    pcTable->addTab(BuildGridPage(grdIndexes, btnInsertIndex, btnDeleteIndex), QStringLiteral("Indexes"));
    pcTable->addTab(BuildGridPage(grdConstraints, btnInsertConstraint, btnDeleteConstraint, constraintHint),
                    QStringLiteral("Constraints"));

    auto* design = new QVBoxLayout(pnlDesign);
    design->setContentsMargins(0, 0, 0, 0);
    design->setSpacing(8);
    design->addLayout(top);
    design->addWidget(pcTable, 1);

    // The SQL panel, in the same place.
    pnlSql = named(new QWidget(this), "pnlSql");
    synSql = static_cast<QPlainTextEdit*>(named(new QPlainTextEdit(pnlSql), "synSql"));
    // The SQL is output of the design. Nothing reads edits back from it, so it takes none.
    synSql->setReadOnly(true);
    synSql->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSize(10);
    synSql->setFont(mono);
    new TSqlHighlighter(synSql->document());
    auto* sqlLayout = new QVBoxLayout(pnlSql);
    sqlLayout->setContentsMargins(0, 0, 0, 0);
    sqlLayout->addWidget(synSql);

    m_stack = new QStackedWidget(this);
    // The first page added becomes the current one, so the dialog starts on the design, in step
    // with the "View Form" text the button gets below.
    m_stack->addWidget(pnlDesign);
    m_stack->addWidget(pnlSql);

    // The buttons below.
    btnChangeView = static_cast<QToolButton*>(named(new QToolButton(this), "btnChangeView"));
    btnChangeView->setText(QStringLiteral("View Form"));
    // Splits the button: the arrow opens the menu with both views, while the main part emits
    // clicked and toggles between them.
    btnChangeView->setPopupMode(QToolButton::MenuButtonPopup);
    btnChangeView->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnChangeView->setMinimumSize(96, 26);
    auto* menu = new QMenu(btnChangeView);
    pmiViewSQL = menu->addAction(QStringLiteral("View SQL"));
    pmiViewSQL->setObjectName(QStringLiteral("pmiViewSQL"));
    pmiViewForm = menu->addAction(QStringLiteral("View Form"));
    pmiViewForm->setObjectName(QStringLiteral("pmiViewForm"));
    btnChangeView->setMenu(menu);
    OKBtn = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("OK"), this), "OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("Cancel"), this), "CancelBtn"));
    // A dialog button with auto-default takes over the default role while it has the focus;
    // switching that off leaves the role with OK.
    CancelBtn->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnChangeView);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(10);
    outer->addWidget(m_stack, 1);
    outer->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, guarded([this] { OKBtnClick(); }));
    connect(CancelBtn, &QPushButton::clicked, this, guarded([this] { CancelBtnClick(); }));
    connect(pmiViewSQL, &QAction::triggered, this, guarded([this] { pmiViewSQLClick(); }));
    connect(pmiViewForm, &QAction::triggered, this, guarded([this] { pmiViewFormClick(); }));
    // The button's own part switches to the other view.
    connect(btnChangeView, &QToolButton::clicked, this, guarded([this] {
                SqlViewShown() ? pmiViewFormClick() : pmiViewSQLClick();
            }));
    connect(btnInsertColumn, &QToolButton::clicked, this, guarded([this] { btnInsertColumnClick(); }));
    connect(btnDeleteColumn, &QToolButton::clicked, this, guarded([this] { btnDeleteColumnClick(); }));
    connect(btnInsertIndex, &QToolButton::clicked, this, guarded([this] { btnInsertIndexClick(); }));
    connect(btnDeleteIndex, &QToolButton::clicked, this, guarded([this] { btnDeleteIndexClick(); }));
    connect(btnInsertConstraint, &QToolButton::clicked, this, guarded([this] { btnInsertConstraintClick(); }));
    connect(btnDeleteConstraint, &QToolButton::clicked, this, guarded([this] { btnDeleteConstraintClick(); }));

    const QList<QWidget*> order = {cbbSchema,      edtTableName,   pcTable,         grdColumns,
                                   btnInsertColumn, btnDeleteColumn, grdIndexes,     btnInsertIndex,
                                   btnDeleteIndex, grdConstraints, btnInsertConstraint, btnDeleteConstraint,
                                   btnChangeView,  OKBtn,          CancelBtn};
    // Links neighbours pairwise: 15 widgets give 14 links. A new control belongs in the list at
    // its place in the keyboard order.
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
}

// Lays out one tab page: the grid, its two buttons at the right and an optional hint underneath.
// The page has no parent until addTab takes it over, and the layouts move the widgets from
// pnlDesign to the page.
QWidget* TCreateTableDlg::BuildGridPage(QTableView* grid, QToolButton* insert, QToolButton* remove, QWidget* below)
{
    auto* page = new QWidget;
    auto* side = new QVBoxLayout;
    side->setSpacing(4);
    side->addWidget(insert);
    side->addWidget(remove);
    side->addStretch(1);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(grid, 1);
    row->addLayout(side);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(4);
    column->addLayout(row, 1);
    // The index page passes no hint.
    if (below)
        column->addWidget(below);
    return page;
}

// The creator is borrowed and must live as long as the dialog uses it. Set it before SetTableName
// and FillColumnsFromFieldTypes, which clean names and choose types with it.
void TCreateTableDlg::SetTableCreator(TTableCreator* creator)
{
    m_creator = creator;
    ApplyCreatorToGrid();
}

void TCreateTableDlg::ApplyCreatorToGrid()
{
    // With the creator taken away the grid keeps its last type list and column set.
    if (!m_creator)
        return;
    m_typeDelegate->Items = m_creator->DataTypes;
    // What the creator does not support is hidden rather than removed, so the column numbers stay
    // the same for all creators.
    grdColumns->setColumnHidden(clmAutoInc, !m_creator->SupportsAutoIncrement());
    grdColumns->setColumnHidden(clmDefaultValue, !m_creator->SupportsDefaultValue());
    lblDefaultHint->setVisible(m_creator->SupportsDefaultValue());
}

// Fills the schema list and remembers the dictionary for CreateTable. One without a connection can
// still supply schemas but is not remembered, so m_dictionary, when set, had a connection at that
// time. Without schemas the label and the list disappear.
void TCreateTableDlg::SetDBDictionary(TDBDictionary* dictionary)
{
    m_dictionary = dictionary && dictionary->Connection() ? dictionary : nullptr;
    const bool schemas = dictionary && dictionary->HasSchemas();
    lblSchema->setVisible(schemas);
    cbbSchema->setVisible(schemas);
    if (!schemas) {
        cbbSchema->clear();
        return;
    }
    QStringList names;
    // The dictionary's current schema wins; the default one is asked for when that is empty, and
    // inside read, so that this lookup too runs under the wait window.
    QString chosen = dictionary->CurrentSchema;
    auto read = [&] {
        names = dictionary->GetSchemas();
        if (chosen.isEmpty())
            chosen = dictionary->GetDefaultSchema();
    };
    if (m_dictionary)
        TServerWaitDlg::Run(*m_dictionary->Connection(), QStringLiteral("Reading the schemas"), read);
    else
        read();
    // The old items go after the read has finished, so a read that raises leaves them in place.
    cbbSchema->clear();
    cbbSchema->addItems(names);
    // Filling an empty list makes its first item current, and the change handler writes that into
    // the design. This call then puts the intended schema in its place.
    SelectSchema(chosen);
}

void TCreateTableDlg::SelectSchema(const QString& name)
{
    // Selecting updates m_design through the change handler. A name not in the list gives index
    // -1: with "public" current in a list of "public" and "sales", asking for "Sales" leaves
    // nothing selected and the schema empty.
    cbbSchema->setCurrentIndex(cbbSchema->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    // An empty list has nothing to select, so the name goes straight into the design, where
    // SchemaName looks for it in this case.
    if (cbbSchema->count() == 0)
        m_design.Schema = name;
}

void TCreateTableDlg::SetTableName(const QString& name)
{
    // The edit's change signal carries the text on into m_design.TableName.
    edtTableName->setText(m_creator ? m_creator->CleanTableName(name) : name);
}

QString TCreateTableDlg::GetTableName() const
{
    // The text as typed, blanks included; callers that need the bare name trim it.
    return edtTableName->text();
}

QString TCreateTableDlg::SchemaName() const
{
    return cbbSchema->count() > 0 ? cbbSchema->currentText() : m_design.Schema;
}

// Must follow any assignment to m_design, because the models are not told of it otherwise. The
// column widths come after the models' reload, as they are measured from the new cells.
void TCreateTableDlg::Reload()
{
    for (TTableDesignModel* model : {m_columns, m_indexes, m_constraints})
        model->Reload();
    for (QTableView* grid : {grdColumns, grdIndexes, grdConstraints})
        grid->scrollToTop();
    SizeColumns();
    if (SqlViewShown())
        ShowSql();
}

void TCreateTableDlg::SizeColumns()
{
    // Names taken from a workbook ("order_reference_number") and the database's own type and
    // default texts ("character varying(20)") may be long: each column widens to them.
    const struct {
        int column, least;
    } fitted[] = {{clmFieldName, 120}, {clmDataType, 110}, {clmDefaultValue, 110}};
    for (const auto& f : fitted) {
        grdColumns->resizeColumnToContents(f.column);
        // Fits the content within limits: for the field name, 80 pixels become 120, 180 stay and
        // 300 become 220.
        grdColumns->setColumnWidth(f.column, std::clamp(grdColumns->columnWidth(f.column), f.least, 220));
    }
    grdIndexes->resizeColumnToContents(clmColumns);
    grdIndexes->setColumnWidth(clmColumns, std::clamp(grdIndexes->columnWidth(clmColumns), 200, 300));
}

// Replaces the design by one built from the name=type lines. Schema and table name are carried
// over, while indexes and constraints of the earlier design are dropped. Without a line list the
// table starts with no columns.
void TCreateTableDlg::FillColumnsFromFieldTypes()
{
    TTableDesign proposal;
    proposal.Schema = m_design.Schema;
    proposal.TableName = m_design.TableName;
    if (m_fieldTypes) {
        for (qsizetype i = 0; i < m_fieldTypes->size(); ++i) {
            const QString name = m_fieldTypes->NameAt(i);
            TColumnDesign c;
            // The type is looked up by the cleaned name, not taken from line i. If cleaning turns
            // "order no" into "order_no" and no line bears that name, the column falls through to
            // the default type. Of several matching lines the first with a type counts.
            c.Name = m_creator ? m_creator->CleanFieldName(name) : name;
            // A name the cleaning changed has no proposed type of its own.
            for (qsizetype j = 0; j < m_fieldTypes->size() && c.Type.isEmpty(); ++j)
                if (m_fieldTypes->NameAt(j) == c.Name)
                    c.Type = m_fieldTypes->ValueAt(j);
            // Without a creator there is no default to fall back on, and the type stays empty for
            // the user to fill in.
            if (c.Type.isEmpty() && m_creator)
                c.Type = m_creator->DefaultType;
            proposal.Columns << c;
        }
    }
    m_design = proposal;
    Reload();
}

// Converts the description into a design first, so both kinds of input share one loading path.
void TCreateTableDlg::LoadTableInfo(const TTableInfo& info)
{
    LoadTableDesign(TTableDesign::FromTableInfo(info));
}

// Shows a finished design, replacing the current one whole, with its indexes and constraints.
void TCreateTableDlg::LoadTableDesign(const TTableDesign& design)
{
    m_design = design;
    // A schema the list does not hold yet (made since it was filled) is added.
    if (cbbSchema->count() > 0 && !design.Schema.isEmpty()
        && cbbSchema->findText(design.Schema, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
        cbbSchema->addItem(design.Schema);
    SelectSchema(design.Schema);
    // Selecting may have written to the schema through the list's signal; the design keeps the one
    // it was loaded with.
    m_design.Schema = design.Schema;
    // The name goes in unchanged, without the cleaning SetTableName does, so an existing table
    // appears under its real name.
    edtTableName->setText(design.TableName);
    if (m_viewOnly)
        setWindowTitle(StructureCaption(design.Schema, design.TableName));
    Reload();
}

// "sales" and "orders" give "Table Structure - sales.orders"; without a schema it is "Table
// Structure - orders", and without a table just "Table Structure".
QString TCreateTableDlg::StructureCaption(const QString& schema, const QString& table)
{
    QString caption = QStringLiteral("Table Structure");
    if (table.isEmpty())
        return caption;
    return caption + QStringLiteral(" - ") + (schema.isEmpty() ? table : schema + u'.' + table);
}

// Turns the dialog into a viewer: OK then closes it without validating or creating. Call this
// before loading the design, since it sets the bare caption and LoadTableDesign adds the table's
// name.
void TCreateTableDlg::SetViewOnly()
{
    m_viewOnly = true;
    setWindowTitle(StructureCaption(QString(), QString()));
    ApplyViewOnly();
}

void TCreateTableDlg::ApplyViewOnly()
{
    for (QToolButton* b : {btnInsertColumn, btnDeleteColumn, btnInsertIndex, btnDeleteIndex, btnInsertConstraint,
                           btnDeleteConstraint})
        b->hide();
    // A structure being viewed is not edited: OK only closes.
    for (TTableDesignModel* model : {m_columns, m_indexes, m_constraints})
        model->SetReadOnly(true);
    edtTableName->setReadOnly(true);
}

// Builds a new description from the design as it stands, the user's edits included and without
// validating it; the caller owns the result.
std::unique_ptr<TTableInfo> TCreateTableDlg::BuildTableInfo() const
{
    return m_design.ToTableInfo();
}

void TCreateTableDlg::FocusCell(QTableView* grid, int row, int column)
{
    // The grid's page comes to the front first, so that the focused cell can be seen.
    pcTable->setCurrentIndex(grid == grdColumns ? 0 : grid == grdIndexes ? 1 : 2);
    grid->setFocus();
    // A negative row means the fault lies with the grid as a whole, so no cell is picked.
    if (row < 0)
        return;
    const QModelIndex index = grid->model()->index(row, column);
    grid->setCurrentIndex(index);
    grid->scrollTo(index);
}

// Returns false so that a check can show its message and fail in one statement.
bool TCreateTableDlg::Fail(const QString& message)
{
    Prompter().ShowMessage(message);
    return false;
}

// Checks the design against the creator and stops at the fault CheckDesign reports. The focus
// moves to the faulty place before the message appears, so the user is there once it is closed.
bool TCreateTableDlg::Validate()
{
    if (!m_creator)
        throw Exception(QStringLiteral("TCreateTableDlg.Validate: no table creator is set."));
    const TTableDesign::Fault fault = m_design.CheckDesign(*m_creator);
    if (!fault)
        return true;
    if (fault.Table) {
        edtTableName->setFocus();
    } else {
        QTableView* grid = fault.Where == TTableDesign::Part::Columns   ? grdColumns
                           : fault.Where == TTableDesign::Part::Indexes ? grdIndexes
                                                                        : grdConstraints;
        FocusCell(grid, fault.Row, fault.Field);
    }
    return Fail(fault.Message);
}

// BuildSql leaves its text in the creator, where GetSql picks it up, so the two calls belong in
// this order. The design is not validated first, so one still in progress can be shown as well.
void TCreateTableDlg::ShowSql()
{
    if (!m_creator)
        throw Exception(QStringLiteral("TCreateTableDlg.ShowSql: no table creator is set."));
    m_creator->BuildSql(m_design);
    synSql->setPlainText(m_creator->GetSql());
}

QString TCreateTableDlg::SqlText() const
{
    // The text of the last ShowSql; later edits of the design appear after the next build.
    return synSql->toPlainText();
}

// Creates the table and shows the SQL used. With a connection the work runs in a transaction under
// the wait window; without one the creator is called directly. A false result returns silently,
// and OKBtnClick then leaves the dialog open.
bool TCreateTableDlg::CreateTable()
{
    if (!m_creator)
        throw Exception(QStringLiteral("TCreateTableDlg.CreateTable: no table creator is set."));
    bool created = false;
    if (TUniConnection* session = m_dictionary ? m_dictionary->Connection() : nullptr) {
        // The qualified name serves the wait window's caption; the creator takes its names from
        // m_design.
        const QString table = m_dictionary->GetQualifiedName(SchemaName(), GetTableName().trimmed());
        TServerWaitDlg::Run(*session, QStringLiteral("Creating table ") + table, [&] {
            // The transaction lives inside the callback, so it starts and ends within the run and
            // is settled before the wait window's call returns.
            TUniTransaction transaction(*session);
            created = m_creator->CreateTable(m_design);
            if (created)
                transaction.Commit();
            else
                transaction.RollBack();
        });
    } else {
        created = m_creator->CreateTable(m_design);
    }
    if (!created)
        return false;
    // Shown after the commit, so no transaction stays open while the user reads the message.
    TSqlMessageForm message(this);
    message.SetMessage(QStringLiteral("Table created."), false);
    message.SetSqlText(m_creator->GetSql());
    message.exec();
    return true;
}

bool TCreateTableDlg::SqlViewShown() const
{
    // Asks the stack itself instead of keeping a flag, so the answer cannot differ from the panel
    // on view.
    return m_stack->currentWidget() == pnlSql;
}

void TCreateTableDlg::OKBtnClick()
{
    // m_created keeps the false that showEvent gave it, so viewing never counts as creating.
    if (m_viewOnly) {
        accept();
        return;
    }
    // Cleared before the checks: if validation fails or either step raises, Created does not
    // report a table from an earlier attempt.
    m_created = false;
    if (!Validate())
        return;
    m_created = CreateTable();
    // The dialog closes on success alone; otherwise it stays open with the design intact for
    // another try.
    if (m_created)
        accept();
}

void TCreateTableDlg::CancelBtnClick()
{
    m_created = false;
    QDialog::reject();
}

void TCreateTableDlg::reject()
{
    // Escape and the close box leave no earlier creation behind either.
    m_created = false;
    QDialog::reject();
}

// One dialog serves many executions, so each showing starts with no table created, whatever the
// previous one ended with.
void TCreateTableDlg::showEvent(QShowEvent* event)
{
    m_created = false;
    QDialog::showEvent(event);
}

void TCreateTableDlg::pmiViewSQLClick()
{
    btnChangeView->setText(QStringLiteral("View SQL"));
    m_stack->setCurrentWidget(pnlSql);
    // Built afresh at each switch, so the SQL includes the latest edits in the grids.
    ShowSql();
}

void TCreateTableDlg::pmiViewFormClick()
{
    btnChangeView->setText(QStringLiteral("View Form"));
    // Nothing is carried back: the SQL is read-only and the grids still hold the design.
    m_stack->setCurrentWidget(pnlDesign);
}

// Adds a row below the current one, or at the top when there is no current cell or no row. The
// cast holds because BuildGrid gives each grid a TTableDesignModel.
void TCreateTableDlg::InsertRow(QTableView* grid)
{
    auto* model = static_cast<TTableDesignModel*>(grid->model());
    const int rows = model->rowCount();
    const int selected = grid->currentIndex().isValid() ? grid->currentIndex().row() : -1;
    // With 3 rows and row 1 current the new row becomes 2; with row 2 current it becomes 3, at the
    // end. The min keeps a stale row number within the table.
    const int at = (rows == 0 || selected < 0) ? 0 : std::min(selected, rows - 1) + 1;
    model->InsertRow(at);
    // The new row's first cell becomes current, ready for typing, and a further insert goes below
    // it.
    grid->setCurrentIndex(model->index(at, 0));
    grid->setFocus();
}

// Removes the current row. An empty grid is left without a word, while rows without a current cell
// bring up the message, which names what to select.
void TCreateTableDlg::DeleteRow(QTableView* grid, const QString& message)
{
    auto* model = static_cast<TTableDesignModel*>(grid->model());
    if (model->rowCount() == 0)
        return;
    if (!grid->currentIndex().isValid()) {
        Prompter().ShowMessage(message);
        return;
    }
    // The same bound as in InsertRow: the row removed is at most the last one.
    model->RemoveRow(std::min(grid->currentIndex().row(), model->rowCount() - 1));
}

void TCreateTableDlg::btnInsertColumnClick()
{
    InsertRow(grdColumns);
}

void TCreateTableDlg::btnDeleteColumnClick()
{
    DeleteRow(grdColumns, kSelectColumn);
}

void TCreateTableDlg::btnInsertIndexClick()
{
    InsertRow(grdIndexes);
}

void TCreateTableDlg::btnDeleteIndexClick()
{
    DeleteRow(grdIndexes, kSelectIndex);
}

void TCreateTableDlg::btnInsertConstraintClick()
{
    InsertRow(grdConstraints);
}

void TCreateTableDlg::btnDeleteConstraintClick()
{
    DeleteRow(grdConstraints, kSelectConstraint);
}

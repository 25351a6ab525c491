#include "ui/sql/UCreateTableDlg.h"

#include "dataaccess/db/UDBDictionary.h"
#include "dataaccess/db/UTableCreator.h"
#include "dataaccess/db/UTableInfo.h"
#include "platform/Exceptions.h"
#include "ui/UEventBinding.h"
#include "ui/UGuarded.h"
#include "ui/UPrompter.h"
#include "ui/sql/USqlMessageForm.h"
#include "ui/sql/USyntaxHighlighters.h"

#include <QAction>
#include <QComboBox>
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
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kUnique = QStringLiteral("UNIQUE");
const QString kNonUnique = QStringLiteral("NON_UNIQUE");

// A cell chosen from a drop-down list: fixed items only, or items and any typed text.
class TListDelegate : public QStyledItemDelegate {
public:
    TListDelegate(QObject* parent, bool editable) : QStyledItemDelegate(parent), m_editable(editable) {}

    QStringList Items;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* combo = new QComboBox(parent);
        combo->setEditable(m_editable);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setFrame(false);
        combo->setMaxVisibleItems(16);
        combo->addItems(Items);
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* combo = static_cast<QComboBox*>(editor);
        const QString text = index.data(Qt::EditRole).toString();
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
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }

private:
    bool m_editable;
};

QString cellText(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

bool cellChecked(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item && item->checkState() == Qt::Checked;
}

// The value of the line whose name is exactly `name` (case counts); '' when there is none.
QString exactValue(const TStringList& list, const QString& name)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.NameAt(i) == name)
            return list.ValueAt(i);
    return QString();
}

// A type that takes no length: an entry of the creator's list, where "(n)" stands for any
// length ("bit varying(n)" covers "bit varying(8)" and "bit varying").
bool takesNoLength(const TStringList& typesWithoutLength, const QString& type)
{
    const QString t = type.trimmed().toLower();
    for (const QString& entry : typesWithoutLength) {
        const QString e = entry.trimmed().toLower();
        if (t == e)
            return true;
        if (e.endsWith(QLatin1String("(n)"))) {
            const QString stem = e.left(e.size() - 3).trimmed();
            if (t == stem)
                return true;
            if (t.startsWith(stem) && t.endsWith(u')') && t.mid(stem.size()).trimmed().startsWith(u'('))
                return true;
        }
    }
    return false;
}

}  // namespace

class TDataTypeDelegate : public TListDelegate {
public:
    using TListDelegate::TListDelegate;
};

TCreateTableDlg::TCreateTableDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CreateTableDlg"));
    setWindowTitle(QStringLiteral("Create Table"));
    setModal(true);
    BuildControls();
    setFixedSize(ClientWidth, ClientHeight);
}

TCreateTableDlg::~TCreateTableDlg() = default;

void TCreateTableDlg::BuildControls()
{
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };

    // The design panel: schema and name on top, the two grids on their pages.
    pnlDesign = named(new QWidget(this), "pnlDesign");
    lblSchema = static_cast<QLabel*>(named(new QLabel(QStringLiteral("Schema"), pnlDesign), "lblSchema"));
    cbbSchema = static_cast<QComboBox*>(named(new QComboBox(pnlDesign), "cbbSchema"));
    cbbSchema->setMinimumWidth(150);
    cbbSchema->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lbl1 = static_cast<QLabel*>(named(new QLabel(QStringLiteral("Table Name"), pnlDesign), "lbl1"));
    edtTableName = static_cast<QLineEdit*>(named(new QLineEdit(pnlDesign), "edtTableName"));
    lblSchema->setBuddy(cbbSchema);
    lbl1->setBuddy(edtTableName);

    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(lblSchema);
    top->addWidget(cbbSchema);
    top->addSpacing(14);
    top->addWidget(lbl1);
    top->addWidget(edtTableName, 1);

    grdColumns = static_cast<QTableWidget*>(named(new QTableWidget(0, ColumnsCount, pnlDesign), "grdColumns"));
    grdColumns->setHorizontalHeaderLabels({QStringLiteral("Field Name"), QStringLiteral("Data Type"),
                                           QStringLiteral("Default "), QStringLiteral("Not Null"),
                                           QStringLiteral("Primary Key"), QStringLiteral("Auto Increament")});
    grdColumns->setColumnWidth(clmFieldName, 120);
    grdColumns->setColumnWidth(clmDataType, 120);
    grdColumns->setColumnWidth(clmDefaultValue, 100);
    grdColumns->setColumnWidth(clmNotNull, 60);
    grdColumns->setColumnWidth(clmPK, 80);
    grdColumns->setColumnWidth(clmAutoInc, 100);
    m_typeDelegate = new TDataTypeDelegate(grdColumns, true);
    grdColumns->setItemDelegateForColumn(clmDataType, m_typeDelegate);

    grdIndexes = static_cast<QTableWidget*>(named(new QTableWidget(0, IndexesCount, pnlDesign), "grdIndexes"));
    grdIndexes->setHorizontalHeaderLabels(
        {QStringLiteral("Index Name"), QStringLiteral("Columns"), QStringLiteral("Index Type")});
    grdIndexes->setColumnWidth(clmIndexName, 143);
    grdIndexes->setColumnWidth(clmColumns, 170);
    grdIndexes->setColumnWidth(clmIndexType, 120);
    auto* kinds = new TListDelegate(grdIndexes, false);
    kinds->Items = {kUnique, kNonUnique};
    grdIndexes->setItemDelegateForColumn(clmIndexType, kinds);

    for (QTableWidget* grid : {grdColumns, grdIndexes}) {
        grid->setSelectionBehavior(QAbstractItemView::SelectItems);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                              | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
        grid->verticalHeader()->setDefaultSectionSize(22);
        grid->verticalHeader()->setMinimumWidth(22);
        grid->horizontalHeader()->setHighlightSections(false);
        grid->horizontalHeader()->setStretchLastSection(true);
        grid->setAlternatingRowColors(true);
        BindGridAfterEdit(grid, [this](int row, int column) { grdColumnsAfterEdit(row, column); });
    }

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
    btnInsertIndex = tool(pnlDesign, "btnInsertIndex", "+", "Insert Column");
    btnDeleteIndex = tool(pnlDesign, "btnDeleteIndex", "-", "Delete Column");

    pcTable = static_cast<QTabWidget*>(named(new QTabWidget(pnlDesign), "pcTable"));
    pcTable->addTab(BuildGridPage(grdColumns, btnInsertColumn, btnDeleteColumn), QStringLiteral("Columns"));
    pcTable->addTab(BuildGridPage(grdIndexes, btnInsertIndex, btnDeleteIndex), QStringLiteral("Indexes"));

    auto* design = new QVBoxLayout(pnlDesign);
    design->setContentsMargins(0, 0, 0, 0);
    design->setSpacing(8);
    design->addLayout(top);
    design->addWidget(pcTable, 1);

    // The SQL panel, in the same place.
    pnlSql = named(new QWidget(this), "pnlSql");
    synSql = static_cast<QPlainTextEdit*>(named(new QPlainTextEdit(pnlSql), "synSql"));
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
    m_stack->addWidget(pnlDesign);
    m_stack->addWidget(pnlSql);

    // The buttons below.
    btnChangeView = static_cast<QToolButton*>(named(new QToolButton(this), "btnChangeView"));
    btnChangeView->setText(QStringLiteral("View Form"));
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

    setTabOrder(cbbSchema, edtTableName);
    setTabOrder(edtTableName, pcTable);
    setTabOrder(pcTable, grdColumns);
    setTabOrder(grdColumns, btnInsertColumn);
    setTabOrder(btnInsertColumn, btnDeleteColumn);
    setTabOrder(btnDeleteColumn, grdIndexes);
    setTabOrder(grdIndexes, btnInsertIndex);
    setTabOrder(btnInsertIndex, btnDeleteIndex);
    setTabOrder(btnDeleteIndex, btnChangeView);
    setTabOrder(btnChangeView, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
}

QWidget* TCreateTableDlg::BuildGridPage(QTableWidget* grid, QToolButton* insert, QToolButton* remove)
{
    auto* page = new QWidget;
    auto* side = new QVBoxLayout;
    side->setSpacing(4);
    side->addWidget(insert);
    side->addWidget(remove);
    side->addStretch(1);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(6);
    row->addWidget(grid, 1);
    row->addLayout(side);
    return page;
}

void TCreateTableDlg::SetTableCreator(TTableCreator* creator)
{
    m_creator = creator;
    ApplyCreatorToGrid();
}

void TCreateTableDlg::ApplyCreatorToGrid()
{
    if (!m_creator)
        return;
    m_typeDelegate->Items = m_creator->DataTypes;
    grdColumns->setColumnHidden(clmAutoInc, !m_creator->SupportsAutoIncrement());
    grdColumns->setColumnHidden(clmDefaultValue, !m_creator->SupportsDefaultValue());
}

void TCreateTableDlg::SetDBDictionary(TDBDictionary* dictionary)
{
    cbbSchema->clear();
    const bool schemas = dictionary && dictionary->HasSchemas();
    lblSchema->setVisible(schemas);
    cbbSchema->setVisible(schemas);
    if (!schemas)
        return;
    cbbSchema->addItems(dictionary->GetSchemas());
    SelectSchema(dictionary->CurrentSchema.isEmpty() ? dictionary->GetDefaultSchema() : dictionary->CurrentSchema);
}

void TCreateTableDlg::SelectSchema(const QString& name)
{
    cbbSchema->setCurrentIndex(cbbSchema->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

void TCreateTableDlg::SetTableName(const QString& name)
{
    edtTableName->setText(m_creator ? m_creator->CleanTableName(name) : name);
}

QString TCreateTableDlg::GetTableName() const
{
    return edtTableName->text();
}

QString TCreateTableDlg::SchemaName() const
{
    return cbbSchema->currentText();
}

void TCreateTableDlg::ClearGrids()
{
    grdColumns->setRowCount(0);
    grdIndexes->setRowCount(0);
}

int TCreateTableDlg::AddColumnRow(int at)
{
    grdColumns->insertRow(at);
    const Qt::ItemFlags text = m_viewOnly ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable)
                                          : (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    const Qt::ItemFlags check = m_viewOnly ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable)
                                           : (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    for (int c = 0; c < ColumnsCount; ++c) {
        auto* item = new QTableWidgetItem;
        const bool isCheck = c == clmNotNull || c == clmPK || c == clmAutoInc;
        item->setFlags(isCheck ? check : text);
        if (isCheck)
            item->setCheckState(Qt::Unchecked);
        grdColumns->setItem(at, c, item);
    }
    return at;
}

int TCreateTableDlg::AddIndexRow(int at)
{
    grdIndexes->insertRow(at);
    const Qt::ItemFlags text = m_viewOnly ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable)
                                          : (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    for (int c = 0; c < IndexesCount; ++c) {
        auto* item = new QTableWidgetItem;
        item->setFlags(text);
        grdIndexes->setItem(at, c, item);
    }
    // The type list's default.
    grdIndexes->item(at, clmIndexType)->setText(kUnique);
    return at;
}

void TCreateTableDlg::FillColumnsFromFieldTypes()
{
    ClearGrids();
    if (!m_fieldTypes || m_fieldTypes->isEmpty())
        return;
    for (qsizetype i = 0; i < m_fieldTypes->size(); ++i) {
        const QString name = m_fieldTypes->NameAt(i);
        const QString cleaned = m_creator ? m_creator->CleanFieldName(name) : name;
        // A name the cleaning changed has no proposed type of its own.
        QString type = exactValue(*m_fieldTypes, cleaned);
        if (type.isEmpty() && m_creator)
            type = m_creator->DefaultType;
        const int row = AddColumnRow(grdColumns->rowCount());
        grdColumns->item(row, clmFieldName)->setText(cleaned);
        grdColumns->item(row, clmDataType)->setText(type);
    }
}

void TCreateTableDlg::LoadTableInfo(const TTableInfo& info)
{
    SelectSchema(info.Schema);
    SetTableName(info.TableName);
    ClearGrids();
    if (info.FieldNames.isEmpty())
        return;
    for (const QString& name : info.FieldNames) {
        const QString cleaned = m_creator ? m_creator->CleanFieldName(name) : name;
        QString type = info.FieldTypes.Value(cleaned);
        if (type.isEmpty() && m_creator)
            type = m_creator->DefaultType;
        const int row = AddColumnRow(grdColumns->rowCount());
        grdColumns->item(row, clmFieldName)->setText(cleaned);
        grdColumns->item(row, clmDataType)->setText(type);
        grdColumns->item(row, clmDefaultValue)->setText(info.DefaultValues.Value(cleaned));
        auto check = [&](int column, const TStringList& flags) {
            grdColumns->item(row, column)->setCheckState(TTableInfo::FlagOf(flags, cleaned) ? Qt::Checked : Qt::Unchecked);
        };
        check(clmNotNull, info.NotNulls);
        check(clmPK, info.PrimaryKeys);
        check(clmAutoInc, info.AutoIncrements);
    }
    // The database's own type and default texts may be long ("character varying(20)").
    for (int column : {int(clmDataType), int(clmDefaultValue)}) {
        grdColumns->resizeColumnToContents(column);
        grdColumns->setColumnWidth(column, std::clamp(grdColumns->columnWidth(column), 120, 220));
    }
    for (int r = 0; r < grdColumns->rowCount(); ++r)
        for (int column : {int(clmDataType), int(clmDefaultValue)})
            grdColumns->item(r, column)->setToolTip(grdColumns->item(r, column)->text());
    for (qsizetype i = 0; i < info.IndexColumns.size(); ++i) {
        const QString index = info.IndexColumns.NameAt(i);
        const QString columns = info.IndexColumns.ValueAt(i);
        const int row = AddIndexRow(grdIndexes->rowCount());
        grdIndexes->item(row, clmIndexName)->setText(index);
        grdIndexes->item(row, clmColumns)->setText(m_creator ? m_creator->NormalizeName(columns) : columns);
        // A kind that is not in the list leaves the list's default, UNIQUE.
        if (info.IndexKinds.Value(index) == kNonUnique)
            grdIndexes->item(row, clmIndexType)->setText(kNonUnique);
    }
}

void TCreateTableDlg::SetViewOnly()
{
    m_viewOnly = true;
    ApplyViewOnly();
}

void TCreateTableDlg::ApplyViewOnly()
{
    for (QToolButton* b : {btnInsertColumn, btnDeleteColumn, btnInsertIndex, btnDeleteIndex})
        b->hide();
    // A structure being viewed is not edited: OK only closes.
    for (QTableWidget* grid : {grdColumns, grdIndexes})
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    edtTableName->setReadOnly(true);
}

std::unique_ptr<TTableInfo> TCreateTableDlg::BuildTableInfo() const
{
    auto info = std::make_unique<TTableInfo>();
    info->Schema = cbbSchema->currentText();
    info->TableName = edtTableName->text().trimmed();
    // SetValue leaves out a pair whose value is empty.
    for (int r = 0; r < grdColumns->rowCount(); ++r) {
        const QString name = cellText(grdColumns, r, clmFieldName).trimmed();
        info->FieldNames << name;
        info->FieldTypes.SetValue(name, cellText(grdColumns, r, clmDataType).trimmed());
        info->NotNulls.SetValue(name, TTableInfo::FlagText(cellChecked(grdColumns, r, clmNotNull)));
        info->PrimaryKeys.SetValue(name, TTableInfo::FlagText(cellChecked(grdColumns, r, clmPK)));
        info->AutoIncrements.SetValue(name, TTableInfo::FlagText(cellChecked(grdColumns, r, clmAutoInc)));
        info->DefaultValues.SetValue(name, cellText(grdColumns, r, clmDefaultValue).trimmed());
    }
    for (int r = 0; r < grdIndexes->rowCount(); ++r) {
        const QString name = cellText(grdIndexes, r, clmIndexName).trimmed();
        info->IndexColumns.SetValue(name, cellText(grdIndexes, r, clmColumns).trimmed());
        info->IndexKinds.SetValue(name, cellText(grdIndexes, r, clmIndexType) == kNonUnique ? kNonUnique : kUnique);
    }
    return info;
}

void TCreateTableDlg::FocusCell(QTableWidget* grid, int row, int column)
{
    pcTable->setCurrentIndex(grid == grdColumns ? 0 : 1);
    grid->setFocus();
    if (row < 0)
        return;
    grid->setCurrentCell(row, column);
    if (QTableWidgetItem* item = grid->item(row, column))
        grid->scrollToItem(item);
}

bool TCreateTableDlg::Fail(const QString& message)
{
    Prompter().ShowMessage(message);
    return false;
}

bool TCreateTableDlg::Validate()
{
    if (!m_creator)
        throw Exception(QStringLiteral("TCreateTableDlg.Validate: no table creator is set."));
    const QString tableName = edtTableName->text().trimmed();
    if (tableName.isEmpty()) {
        edtTableName->setFocus();
        return Fail(QStringLiteral("Please input Table Name"));
    }
    if (const QString msg = m_creator->CheckTableName(tableName); !msg.isEmpty()) {
        edtTableName->setFocus();
        return Fail(msg);
    }
    if (grdColumns->rowCount() == 0) {
        FocusCell(grdColumns, -1, 0);
        return Fail(QStringLiteral("No Field, Please add"));
    }
    for (int r = 0; r < grdColumns->rowCount(); ++r) {
        const QString n = QString::number(r + 1);
        const QString name = cellText(grdColumns, r, clmFieldName).trimmed();
        if (name.isEmpty()) {
            FocusCell(grdColumns, r, clmFieldName);
            return Fail(QStringLiteral("Please input Field Name, Row: ") + n);
        }
        if (const QString msg = m_creator->CheckFieldName(name); !msg.isEmpty()) {
            FocusCell(grdColumns, r, clmFieldName);
            return Fail(msg + QStringLiteral(" Row: ") + n);
        }
        const QString type = cellText(grdColumns, r, clmDataType).trimmed();
        if (type.isEmpty()) {
            FocusCell(grdColumns, r, clmDataType);
            return Fail(QStringLiteral("Please select Data Type, Row: ") + n);
        }
        if (cellChecked(grdColumns, r, clmPK) && takesNoLength(m_creator->TypesWithoutLength, type)) {
            pcTable->setCurrentIndex(0);
            Fail(QStringLiteral("can not set primary key to data type ") + type);
            FocusCell(grdColumns, r, clmPK);
            return false;
        }
        for (int m = 0; m < r; ++m) {
            if (cellText(grdColumns, m, clmFieldName).trimmed() == name) {
                FocusCell(grdColumns, r, clmFieldName);
                return Fail(QStringLiteral("Duplicate column name \"%1\" at row %2 and row %3").arg(name).arg(m + 1).arg(n));
            }
        }
    }
    for (int r = 0; r < grdIndexes->rowCount(); ++r) {
        const QString n = QString::number(r + 1);
        const QString name = cellText(grdIndexes, r, clmIndexName).trimmed();
        if (name.isEmpty()) {
            FocusCell(grdIndexes, r, clmIndexName);
            return Fail(QStringLiteral("Please input Index Name, Row: ") + n);
        }
        if (const QString msg = m_creator->CheckIndexName(name); !msg.isEmpty()) {
            FocusCell(grdIndexes, r, clmIndexName);
            return Fail(msg + QStringLiteral(" Row: ") + n);
        }
        if (cellText(grdIndexes, r, clmColumns).trimmed().isEmpty()) {
            FocusCell(grdIndexes, r, clmColumns);
            return Fail(QStringLiteral("Please input Columns, Row: ") + n);
        }
        for (int m = 0; m < r; ++m) {
            if (cellText(grdIndexes, m, clmIndexName).trimmed() == name) {
                FocusCell(grdIndexes, r, clmIndexName);
                return Fail(QStringLiteral("Duplicate index name \"%1\" at row %2 and row %3").arg(name).arg(m + 1).arg(n));
            }
        }
    }
    return true;
}

namespace {
// The creator keeps a pointer to the description only while it is being used.
struct TTableInfoLoan {
    TTableCreator* creator;
    TTableInfoLoan(TTableCreator* c, TTableInfo* info) : creator(c) { creator->SetTableInfo(info); }
    ~TTableInfoLoan() { creator->SetTableInfo(nullptr); }
};
}  // namespace

void TCreateTableDlg::ShowSql()
{
    if (!m_creator)
        throw Exception(QStringLiteral("TCreateTableDlg.ShowSql: no table creator is set."));
    auto info = BuildTableInfo();
    TTableInfoLoan loan(m_creator, info.get());
    m_creator->BuildSql();
    synSql->setPlainText(m_creator->GetSql());
}

bool TCreateTableDlg::CreateTable()
{
    if (!m_creator)
        throw Exception(QStringLiteral("TCreateTableDlg.CreateTable: no table creator is set."));
    QString sql;
    {
        auto info = BuildTableInfo();
        TTableInfoLoan loan(m_creator, info.get());
        if (!m_creator->CreateTable())
            return false;
        sql = m_creator->GetSql();
    }
    TSqlMessageForm message(this);
    message.SetMessage(QStringLiteral("Table created."), false);
    message.SetSqlText(sql);
    message.exec();
    return true;
}

bool TCreateTableDlg::SqlViewShown() const
{
    return m_stack->currentWidget() == pnlSql;
}

void TCreateTableDlg::OKBtnClick()
{
    if (m_viewOnly) {
        accept();
        return;
    }
    m_created = false;
    if (!Validate())
        return;
    m_created = CreateTable();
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

void TCreateTableDlg::showEvent(QShowEvent* event)
{
    m_created = false;
    QDialog::showEvent(event);
}

void TCreateTableDlg::pmiViewSQLClick()
{
    btnChangeView->setText(QStringLiteral("View SQL"));
    m_stack->setCurrentWidget(pnlSql);
    ShowSql();
}

void TCreateTableDlg::pmiViewFormClick()
{
    btnChangeView->setText(QStringLiteral("View Form"));
    m_stack->setCurrentWidget(pnlDesign);
}

void TCreateTableDlg::grdColumnsAfterEdit(int row, int column)
{
    // Called for both grids; only the columns grid has "Not Null" in column 3, and the
    // indexes grid has no column 3.
    if (column != clmNotNull || row < 0 || row >= grdColumns->rowCount())
        return;
    if (cellChecked(grdColumns, row, clmNotNull))
        return;
    grdColumns->item(row, clmPK)->setCheckState(Qt::Unchecked);
    grdColumns->item(row, clmAutoInc)->setCheckState(Qt::Unchecked);
}

void TCreateTableDlg::InsertRow(QTableWidget* grid, bool columns)
{
    const int selected = grid->currentRow();
    const int at = (grid->rowCount() == 0 || selected < 0) ? 0 : std::min(selected, grid->rowCount() - 1) + 1;
    columns ? AddColumnRow(at) : AddIndexRow(at);
    grid->setCurrentCell(at, 0);
    grid->setFocus();
}

void TCreateTableDlg::DeleteRow(QTableWidget* grid, const QString& message)
{
    if (grid->rowCount() == 0)
        return;
    const int selected = grid->currentRow();
    if (selected < 0) {
        Prompter().ShowMessage(message);
        return;
    }
    grid->removeRow(std::min(selected, grid->rowCount() - 1));
}

void TCreateTableDlg::btnInsertColumnClick()
{
    InsertRow(grdColumns, true);
}

void TCreateTableDlg::btnDeleteColumnClick()
{
    DeleteRow(grdColumns, QStringLiteral("Please select the COLUMN you want to delete."));
}

void TCreateTableDlg::btnInsertIndexClick()
{
    InsertRow(grdIndexes, false);
}

void TCreateTableDlg::btnDeleteIndexClick()
{
    DeleteRow(grdIndexes, QStringLiteral("Please select the INDEX you want to delete."));
}

/*
 * Lets the user pick or type the default column type. The constructor builds the widgets and ends
 * with FillFieldTypes, which takes the list from a table creator of the dialog's kind. OK stores
 * the text before it accepts, so the setting is written by the time ShowModal returns true.
 */
#include "ui/main/ULoadOptionDlg.h"

#include "dataaccess/db/UDBImportSettings.h"
#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UTableCreator.h"
#include "ui/UGuarded.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TLoadOptionDlg::TLoadOptionDlg(const QString& kind, QWidget* parent)
    : QDialog(parent), m_kind(kind)
{
    setObjectName(QStringLiteral("LoadOptionDlg"));
    setWindowTitle(QStringLiteral("Options"));

    auto* label = new QLabel(QStringLiteral("Default Field Type"), this);
    label->setObjectName(QStringLiteral("lblDefaultFieldType"));
    cbbDefaultFieldType = new QComboBox(this);
    cbbDefaultFieldType->setObjectName(QStringLiteral("cbbDefaultFieldType"));
    // Editable, so a type missing from the list can be typed; NoInsert keeps Enter from adding
    // that text to the list.
    cbbDefaultFieldType->setEditable(true);
    cbbDefaultFieldType->setInsertPolicy(QComboBox::NoInsert);
    cbbDefaultFieldType->setMinimumWidth(200);
    label->setBuddy(cbbDefaultFieldType);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOKBtn"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancelBtn"));
    connect(ok, &QPushButton::clicked, this, guarded([this] { btnOKBtnClick(); }));
    connect(cancel, &QPushButton::clicked, this, guarded([this] { btnCancelBtnClick(); }));

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(cbbDefaultFieldType, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addStretch();
    layout->addLayout(buttons);
    setTabOrder(cbbDefaultFieldType, ok);
    setTabOrder(ok, cancel);
    resize(360, 120);

    FillFieldTypes();
}

void TLoadOptionDlg::FillFieldTypes()
{
    std::unique_ptr<TTableCreator> creator = TDBObjectFactory::NewTableCreator(m_kind);
    // Emptied first, so that a second call does not double the entries.
    cbbDefaultFieldType->clear();
    cbbDefaultFieldType->addItems(creator->DataTypes);
    // An exact match is needed; a default that is not in the list gives -1. The index is set even
    // then, because filling an empty combo box selects its first entry, which OK would store as if
    // it had been chosen.
    const int index = creator->DataTypes.indexOf(creator->DefaultType);
    cbbDefaultFieldType->setCurrentIndex(index);
    if (index < 0)
        cbbDefaultFieldType->setEditText(QString());
}

bool TLoadOptionDlg::ShowModal()
{
    return exec() == QDialog::Accepted;
}

void TLoadOptionDlg::btnOKBtnClick()
{
    // Stored before accept: if the store raises, accept is not reached.
    TDBImportSettings::StoreDefaultFieldType(cbbDefaultFieldType->currentText().trimmed());
    accept();
}

void TLoadOptionDlg::btnCancelBtnClick()
{
    reject();
}

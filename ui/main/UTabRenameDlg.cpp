/*
 * Asks for a new tab name and leaves the answer in the widgets and a flag. The constructor leaves
 * the current name label and the edit empty, to be filled from outside. OK and Cancel set Accepted
 * and then end the dialog. Accepted is a member of this class and hides QDialog's enumerator of
 * the same name.
 */
#include "ui/main/UTabRenameDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TTabRenameDlg::TTabRenameDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TabRenameDlg"));
    setWindowTitle(QStringLiteral("Rename Tab Name"));

    auto* label1 = new QLabel(QStringLiteral("Current Tab name: "), this);
    label1->setObjectName(QStringLiteral("Label1"));
    lblCurrentName = new QLabel(this);
    lblCurrentName->setObjectName(QStringLiteral("lblCurrentName"));
    auto* label2 = new QLabel(QStringLiteral("New Tab name: "), this);
    label2->setObjectName(QStringLiteral("Label2"));
    edtNewName = new QLineEdit(this);
    edtNewName->setObjectName(QStringLiteral("edtNewName"));
    edtNewName->setMinimumWidth(220);
    label2->setBuddy(edtNewName);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    // Enter in the name field therefore acts as OK.
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    connect(ok, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    // Esc and the close box reach reject() without CancelBtnClick, so the flag is cleared here for
    // them as well.
    connect(this, &QDialog::rejected, this, [this] { Accepted = false; });

    auto* grid = new QGridLayout;
    grid->addWidget(label1, 0, 0);
    grid->addWidget(lblCurrentName, 0, 1);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(edtNewName, 1, 1);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setTabOrder(edtNewName, ok);
    setTabOrder(ok, cancel);
    adjustSize();
}

// The flag is set before accept(), whose signals may already lead to code that reads it. The text
// is not checked, so an empty or unchanged name is accepted too.
void TTabRenameDlg::OKBtnClick()
{
    Accepted = true;
    accept();
}

void TTabRenameDlg::CancelBtnClick()
{
    Accepted = false;
    reject();
}

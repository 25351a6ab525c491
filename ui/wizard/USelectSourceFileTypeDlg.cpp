/*
 * Asks in a small modal page where the source comes from. Execute shows it and tells whether OK
 * closed it, with m_accepted carrying that answer out of btnNextClick; GetSourceFrom then reads
 * the choice from the combo box, which still exists after the page has closed.
 */
#include "ui/wizard/USelectSourceFileTypeDlg.h"

#include "ui/UGuarded.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TSelectSourceFileTypeDlg::TSelectSourceFileTypeDlg(QWidget* parent) : TWizardDlg(parent)
{
    setObjectName(QStringLiteral("SelectSourceFileTypeDlg"));
    setWindowTitle(QStringLiteral("Select Convert Type"));
    setFixedSize(ClientWidth, ClientHeight);
    lblFileType = new QLabel(QStringLiteral("Import File Type"), this);
    lblFileType->setObjectName(QStringLiteral("lblFileType"));
    cbbSourceFileType = new QComboBox(this);
    cbbSourceFileType->setObjectName(QStringLiteral("cbbSourceFileType"));
    cbbSourceFileType->addItem(QStringLiteral("Excel"));
    lblFrom = new QLabel(QStringLiteral("Source File From"), this);
    lblFrom->setObjectName(QStringLiteral("lblFrom"));
    cbbFrom = new QComboBox(this);
    cbbFrom->setObjectName(QStringLiteral("cbbFrom"));
    cbbFrom->addItems({QStringLiteral("File"), QStringLiteral("Url")});
    cbbFrom->setCurrentIndex(0);
    lblFrom->setBuddy(cbbFrom);
    btnNext = new QPushButton(QStringLiteral("OK"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setMinimumWidth(80);
    SetDefaultButton(btnNext);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 18, 20, 14);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    grid->addWidget(lblFileType, 0, 0);
    grid->addWidget(cbbSourceFileType, 0, 1);
    grid->addWidget(lblFrom, 1, 0);
    grid->addWidget(cbbFrom, 1, 1);
    grid->setColumnStretch(1, 1);
    // The empty row 2 takes the spare height and keeps the button at the bottom, also when
    // ShowSourceFromOnly has hidden row 0.
    grid->setRowStretch(2, 1);
    grid->addWidget(btnNext, 3, 1, Qt::AlignRight);
    connect(btnNext, &QPushButton::clicked, this, guarded([this] { btnNextClick(); }));
}

void TSelectSourceFileTypeDlg::ShowSourceFromOnly()
{
    lblFileType->hide();
    cbbSourceFileType->hide();
}

QString TSelectSourceFileTypeDlg::GetSourceFrom() const
{
    // The answer is the caption itself, "File" or "Url", so rewording an item changes the returned
    // value.
    return cbbFrom->currentText();
}

void TSelectSourceFileTypeDlg::btnNextClick()
{
    m_accepted = true;
    Close();
}

bool TSelectSourceFileTypeDlg::Execute()
{
    // Cleared on each call; otherwise a page accepted once and shown again would answer true when
    // cancelled.
    m_accepted = false;
    ShowModal();
    return m_accepted;
}

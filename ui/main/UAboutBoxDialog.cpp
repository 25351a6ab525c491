/*
 * Builds the about box and fills it from a plain holder of texts. The constructor lays out the
 * widgets with placeholder texts; NewForm overwrites them from the TAboutBoxDialog fields and
 * hides the comment and link rows that are empty. Execute runs the result modally and frees it.
 */
#include "ui/main/UAboutBoxDialog.h"

#include "foundation/USystemUtil.h"
#include "ui/UHyperLink.h"
#include "ui/main/UVersionLabel.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(panel);
    grid->setHorizontalSpacing(14);

    ProgramIcon = new QLabel(panel);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setFixedSize(48, 48);
    ProgramIcon->setScaledContents(true);
    // Shown when the application has no window icon; NewForm replaces it otherwise.
    ProgramIcon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));

    auto label = [panel](const char* name, const QString& text) {
        auto* l = new QLabel(text, panel);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    ProductName = label("ProductName", QStringLiteral("Product Name"));
    QFont bold = ProductName->font();
    bold.setBold(true);
    // A 10 point font becomes 12.5 points.
    bold.setPointSizeF(bold.pointSizeF() * 1.25);
    ProductName->setFont(bold);
    VersionLabel1 = new TVersionLabel(panel);
    VersionLabel1->setObjectName(QStringLiteral("VersionLabel1"));
    Copyright = label("Copyright", QString());
    HyperType = label("HyperType", QStringLiteral("Support:"));
    HyperLink1 = new THyperLink(panel);
    HyperLink1->setObjectName(QStringLiteral("HyperLink1"));
    Comments = label("Comments", QString());
    Comments->setWordWrap(true);

    grid->addWidget(ProgramIcon, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(ProductName, 0, 1, 1, 2);
    grid->addWidget(VersionLabel1, 1, 1, 1, 2);
    grid->addWidget(Copyright, 2, 1, 1, 2);
    grid->addWidget(HyperType, 3, 1);
    grid->addWidget(HyperLink1, 3, 2);
    grid->addWidget(Comments, 4, 1, 1, 2);
    grid->setColumnStretch(2, 1);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(380);
}

TAboutBox* TAboutBoxDialog::NewForm(QWidget* parent) const
{
    auto* form = new TAboutBox(parent);
    form->ProductName->setText(ProductName + QStringLiteral(" (") + GetAppPlatform() + u')');
    form->Copyright->setText(Copyright);
    form->Comments->setText(Comments);
    // A hidden label takes no room in the grid, so rows must be hidden before adjustSize measures
    // the form.
    form->Comments->setVisible(!Comments.isEmpty());
    form->HyperType->setText(HyperType);
    form->HyperLink1->setText(URL);
    // Only these two kinds set a target here: the visible text stays bare, while a "Support:"
    // target gains the mailto: prefix. With another kind the text still shows, but the link's URL
    // is left untouched.
    if (HyperType == QLatin1String("Homepage:"))
        form->HyperLink1->URL = URL;
    else if (HyperType == QLatin1String("Support:"))
        form->HyperLink1->URL = QStringLiteral("mailto:") + URL;
    form->HyperType->setVisible(!URL.isEmpty());
    form->HyperLink1->setVisible(!URL.isEmpty());
    form->VersionLabel1->SetFileName(QCoreApplication::applicationFilePath());
    if (!QApplication::windowIcon().isNull())
        form->ProgramIcon->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    form->adjustSize();
    return form;
}

bool TAboutBoxDialog::Execute(QWidget* parent)
{
    // The parent would keep a closed form until it is destroyed itself; the unique_ptr frees it on
    // return, which also takes it off the parent's child list.
    std::unique_ptr<TAboutBox> form(NewForm(parent));
    form->exec();
    // The result of exec is dropped, so true says nothing about how the box was closed.
    return true;
}

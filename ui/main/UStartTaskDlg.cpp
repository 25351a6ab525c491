/*
 * Builds the start dialog and turns its clicks into signals. The constructor creates all widgets,
 * ties each picture and link pair to one handler through the same lambda, and fills the two
 * session menus once, so a dialog that is already open does not follow later changes to those
 * lists. The import and session handlers emit a request and then close the dialog. The check box
 * instead writes its setting at once and leaves the dialog open.
 */
#include "ui/main/UStartTaskDlg.h"

#include "engine/session/URecentFileList.h"
#include "ui/main/UAppSettings.h"
#include "ui/UGuarded.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// The button must come up inside the label, so pressing a link and dragging off it before letting
// go does nothing. The base class runs first because a slot of Click may close the dialog.
void TClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click();
}

// Lets a focused link be used from the keyboard. The early return keeps the key from QLabel, which
// would pass it on to the dialog, where Return or Enter presses the default button, here Close.
void TClickLabel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit Click();
        return;
    }
    QLabel::keyPressEvent(event);
}

namespace {

TClickLabel* newLink(QWidget* parent, const char* name, const QString& text)
{
    auto* link = new TClickLabel(text, parent);
    link->setObjectName(QLatin1String(name));
    QFont f = link->font();
    f.setPixelSize(13);
    f.setUnderline(true);
    link->setFont(f);
    link->setStyleSheet(QStringLiteral("color: #0000ee;"));
    link->setCursor(Qt::PointingHandCursor);
    // A QLabel takes no focus by default; without this policy keyPressEvent would never see a key.
    // The pictures do not get it, so Tab stops once per pair.
    link->setFocusPolicy(Qt::StrongFocus);
    return link;
}

TClickLabel* newPicture(QWidget* parent, const char* name, QStyle::StandardPixmap pixmap)
{
    auto* image = new TClickLabel(parent);
    image->setObjectName(QLatin1String(name));
    image->setPixmap(parent->style()->standardIcon(pixmap).pixmap(32, 32));
    // The 32 pixel icon sits centred in a 36 pixel square, and the 2 pixel rim takes clicks too,
    // since the release is tested against the whole label.
    image->setFixedSize(36, 36);
    image->setAlignment(Qt::AlignCenter);
    image->setCursor(Qt::PointingHandCursor);
    return image;
}

QLabel* newSection(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont f = label->font();
    f.setBold(true);
    // Scales the inherited size, so headings follow the application font: 10 points become 11.5.
    f.setPointSizeF(f.pointSizeF() * 1.15);
    label->setFont(f);
    return label;
}

}  // namespace

TStartTaskDlg::TStartTaskDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StartTaskDlg"));
    setWindowTitle(QStringLiteral("Start a task - Morvane"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xff, 0xfb, 0xeb));
    setPalette(pal);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    // Column 0 stays empty beside the pairs and indents them by at least 24 pixels under the
    // headings, which span columns 0 to 3.
    grid->setColumnMinimumWidth(0, 24);
    int row = 0;
    grid->addWidget(newSection(this, "lbl1", QStringLiteral("Wizard Import")), row++, 0, 1, 4);

    // Places one picture, link and optional arrow button in the current row and moves on. The row
    // counter is shared by reference with the code around it, so the order of calls is the order
    // on screen: heading 0, imports 1 and 2, gap 3, heading 4, sessions 5 and 6.
    auto addPair = [&](TClickLabel* image, TClickLabel* link, QToolButton* arrow, void (TStartTaskDlg::*click)()) {
        grid->addWidget(image, row, 1);
        grid->addWidget(link, row, 2);
        if (arrow)
            grid->addWidget(arrow, row, 3);
        // The handler pointer is copied into the inner lambda, because the parameter is gone by
        // the time a click arrives.
        connect(image, &TClickLabel::Click, this, guarded([this, click] { (this->*click)(); }));
        connect(link, &TClickLabel::Click, this, guarded([this, click] { (this->*click)(); }));
        ++row;
    };
    addPair(newPicture(this, "Image2", QStyle::SP_FileIcon),
            newLink(this, "alblWizardImportFile", QStringLiteral("Wizard - 1 File To 1 Table")), nullptr,
            &TStartTaskDlg::alblWizardImportFileClick);
    addPair(newPicture(this, "Image3", QStyle::SP_DirIcon),
            newLink(this, "alblWizardImportFolder", QStringLiteral("Wizard - N Files To 1 Table")), nullptr,
            &TStartTaskDlg::alblWizardImportFolderClick);
    grid->setRowMinimumHeight(row++, 12);
    grid->addWidget(newSection(this, "lbl3", QStringLiteral("Open Saved Session")), row++, 0, 1, 4);

    // Creates the button and stores its menu in the member passed by reference, so it has to run
    // before FillSessions uses that member. The button is the menu's parent and deletes it;
    // setMenu alone would not take ownership.
    auto newArrow = [this](const char* name, const char* menuName, QMenu*& menu) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setText(QStringLiteral("..."));
        button->setPopupMode(QToolButton::MenuButtonPopup);
        menu = new QMenu(button);
        menu->setObjectName(QLatin1String(menuName));
        button->setMenu(menu);
        return button;
    };
    QToolButton* fileButton = newArrow("btnFileSessions", "pmFileSessions", pmFileSessions);
    QToolButton* folderButton = newArrow("btnFolderSessions", "pmFolderSessions", pmFolderSessions);
    addPair(newPicture(this, "Image1", QStyle::SP_DialogOpenButton),
            newLink(this, "alblOpenFileSession", QStringLiteral("Session - 1 File To 1 Table")), fileButton,
            &TStartTaskDlg::alblOpenFileSessionClick);
    addPair(newPicture(this, "Image6", QStyle::SP_DirIcon),
            newLink(this, "alblOpenFolderSession", QStringLiteral("Session - N Files To 1 Table")), folderButton,
            &TStartTaskDlg::alblOpenFolderSessionClick);
    // In MenuButtonPopup mode clicked comes from the main part only; the arrow opens the menu
    // without it.
    connect(fileButton, &QToolButton::clicked, this, guarded([this] { alblOpenFileSessionClick(); }));
    connect(folderButton, &QToolButton::clicked, this, guarded([this] { alblOpenFolderSessionClick(); }));
    grid->setColumnStretch(4, 1);

    chkNotShow = new QCheckBox(QStringLiteral("Do not show on start"), this);
    chkNotShow->setObjectName(QStringLiteral("chkNotShow"));
    chkNotShow->setChecked(!TAppSettings::ShowLaunch());
    // clicked follows the user's action and not setChecked, so showing the stored state never
    // writes it back.
    connect(chkNotShow, &QCheckBox::clicked, this, guarded([this] { chkNotShowClick(); }));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chkNotShow);
    bottom->addStretch();
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 22, 22, 16);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(bottom);

    // The flag has to match the list, as it alone decides which kind of session an item of that
    // menu opens.
    FillSessions(pmFileSessions, QStringLiteral("Software\\Kestavel\\Morvane\\SessionList"), false);
    FillSessions(pmFolderSessions, QStringLiteral("Software\\Kestavel\\Morvane\\NTo1SessionList"), true);
    setFixedSize(ClientWidth, ClientHeight);
}

// Appends one item per stored path, in list order. It does not clear the menu first, so a second
// call would double the entries; an empty list adds nothing.
void TStartTaskDlg::FillSessions(QMenu* menu, const QString& key, bool folder)
{
    TRecentFileList list;
    list.SetKey(key);
    for (const QString& path : list.Items()) {
        // A menu caption reads "&" as the mark of a shortcut letter: doubled, it shows as it is.
        QAction* item = menu->addAction(QString(path).replace(u'&', QStringLiteral("&&")));
        // The data keeps the real path, as the caption may differ: "R&D.xlf" is captioned
        // "R&&D.xlf". The lambda holds its own copy of the path, since the list ends with this
        // function.
        item->setData(path);
        connect(item, &QAction::triggered, this, guarded([this, path, folder] {
                    if (folder)
                        OpenFolderSessionItem(path);
                    else
                        OpenFileSessionItem(path);
                }));
    }
}

// Closing a visible QDialog goes through reject(), so the dialog's result is Rejected even after a
// choice. Here, as in the handlers below, only the signal tells what was chosen.
void TStartTaskDlg::alblWizardImportFileClick()
{
    emit importFileRequested();
    close();
}

void TStartTaskDlg::alblWizardImportFolderClick()
{
    emit importFolderRequested();
    close();
}

void TStartTaskDlg::alblOpenFileSessionClick()
{
    emit openFileSessionRequested();
    close();
}

void TStartTaskDlg::alblOpenFolderSessionClick()
{
    emit openFolderSessionRequested();
    close();
}

// Reached from an item of pmFileSessions; unlike the link's handler it already knows the path, so
// the receiver need not ask for one.
void TStartTaskDlg::OpenFileSessionItem(const QString& fileName)
{
    emit openSessionRequested(fileName, false);
    close();
}

void TStartTaskDlg::OpenFolderSessionItem(const QString& fileName)
{
    emit openSessionRequested(fileName, true);
    close();
}

// By the time clicked arrives the box has its new state, so ticking it stores false. The value is
// set before the save, which takes no argument of its own.
void TStartTaskDlg::chkNotShowClick()
{
    TAppSettings::SetShowLaunch(!chkNotShow->isChecked());
    TAppSettings::SaveShowLaunch();
}

/*
 * Builds the main window around an area for child windows, which paints a title and a line of text
 * while it holds none. The constructor records the window in a pointer that MainForm() hands out
 * and the destructor clears. The first show event emits Shown, later ones do not.
 */
#include "ui/UMainForm.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QPainter>
#include <QScreen>

namespace {

TMainForm* g_mainForm = nullptr;

// The client area: while no child window is open it names the program and what it does.
class TMainMdiArea : public QMdiArea {
public:
    using QMdiArea::QMdiArea;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QMdiArea::paintEvent(event);
        if (!subWindowList().isEmpty())
            return;
        // The area is a scroll area, so its paint event belongs to the viewport and the painter
        // must open on that, not on the area itself.
        QPainter p(viewport());
        p.setRenderHint(QPainter::TextAntialiasing);
        const QRect r = viewport()->rect();
        QFont title = font();
        title.setPointSizeF(title.pointSizeF() * 2.6);
        title.setBold(true);
        p.setFont(title);
        p.setPen(QColor(0xff, 0xff, 0xff, 0xe0));
        const int mid = r.height() / 2;
        // The title sits at the bottom of a box ending 10 pixels above the middle, the line at the
        // top of one starting there: at height 666 they span 273 to 323 and 333 to 363.
        p.drawText(QRect(0, mid - 60, r.width(), 50), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("Morvane"));
        QFont line = font();
        line.setPointSizeF(line.pointSizeF() * 1.15);
        p.setFont(line);
        p.setPen(QColor(0xf0, 0xf4, 0xf8, 0xd0));
        p.drawText(QRect(0, mid, r.width(), 30), Qt::AlignHCenter | Qt::AlignTop,
                   QStringLiteral("Excel workbooks into PostgreSQL tables"));
    }
};

}  // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Morvane"));
    m_mdiArea = new TMainMdiArea(this);
    m_mdiArea->setBackground(QColor(0x8a, 0x95, 0xa3));
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(m_mdiArea);
    resize(ClientWidth, ClientHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        move(r.center() - QPoint(ClientWidth / 2, ClientHeight / 2));
    }
    g_mainForm = this;
}

TMainForm::~TMainForm()
{
    // When a newer window has taken the pointer, the end of an older one leaves it alone.
    if (g_mainForm == this)
        g_mainForm = nullptr;
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        // Set before the signal, so a slot that hides and shows the window does not raise it
        // again.
        m_shownOnce = true;
        emit Shown();
    }
}

TMainForm* MainForm()
{
    return g_mainForm;
}

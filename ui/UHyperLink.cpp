#include "ui/UHyperLink.h"

#include "ui/UGuarded.h"
#include "ui/UPrompter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>

THyperLink::THyperLink(QWidget* parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setTextFormat(Qt::PlainText);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    paintState();
}

QColor THyperLink::LinkColor()
{
    return QColor(0x00, 0x00, 0xff);
}

QColor THyperLink::VisitedColor()
{
    return QColor(0x80, 0x00, 0x80);
}

void THyperLink::paintState()
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, m_visited ? VisitedColor() : LinkColor());
    setPalette(p);
}

bool THyperLink::OpenLink(const QString& url)
{
    if (Prompter().OpenUrl(QUrl(url)))
        return true;
    Prompter().ShowMessage(QStringLiteral("There is no application associated with the given filename extension."));
    return false;
}

void THyperLink::LinkClick()
{
    if (URL.isEmpty())
        return;
    OpenLink(URL);
    m_visited = true;
    paintState();
}

void THyperLink::activate()
{
    if (!isEnabled())
        return;
    emit Clicked();
    guarded([this] { LinkClick(); })();
}

void THyperLink::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
    QLabel::mouseReleaseEvent(event);
}

void THyperLink::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        activate();
        return;
    }
    QLabel::keyPressEvent(event);
}

/*
 * Makes a label act as a link: mouse and keyboard both end in activate, which emits Clicked and
 * then runs LinkClick under guard. LinkClick starts the opening and marks the link visited without
 * waiting for the outcome. That outcome reaches a callback which may run during OpenLink or after
 * it, so OpenLink can return only what is known by then.
 */
#include "ui/UHyperLink.h"

#include "ui/UGuarded.h"
#include "ui/UPrompter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>

#include <memory>

THyperLink::THyperLink(QWidget* parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Keeps a caption that contains markup from being rendered as rich text.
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

QString THyperLink::OpenFailureText(const TOpenResult& result)
{
    using F = TOpenResult::Failure;
    QString text;
    switch (result.failure) {
    case F::None:
        return {};
    case F::FileNotFound:
        text = QStringLiteral("The specified file was not found.");
        break;
    case F::PathNotFound:
        text = QStringLiteral("The specified path was not found.");
        break;
    case F::AccessDenied:
        text = QStringLiteral("The operating system denied access to the specified file.");
        break;
    case F::NoApplication:
        text = QStringLiteral("There is no application associated with the given filename extension.");
        break;
    case F::OutOfMemory:
        text = QStringLiteral("There was not enough memory to complete the operation.");
        break;
    case F::OutOfResources:
        text = QStringLiteral("The operating system is out of memory or resources.");
        break;
    case F::Other:
        text = QStringLiteral("The link could not be opened.");
        break;
    }
    // The system's words follow after a blank line, and the sentence stands alone when there are
    // none.
    return result.reason.isEmpty() ? text : text + QStringLiteral("\n\n") + result.reason;
}

bool THyperLink::OpenLink(const QString& url)
{
    // The answer may come before OpenUrlThen returns (a failure found at once) or later.
    auto returned = std::make_shared<bool>(false);
    // Both flags are shared with the callback because a late answer comes when the locals of
    // OpenLink are gone. A failure during the call finds returned false and sets failedAtOnce, so
    // OpenLink gives false; a later one finds returned true and only shows its message.
    auto failedAtOnce = std::make_shared<bool>(false);
    Prompter().OpenUrlThen(QUrl(url), [returned, failedAtOnce](const TOpenResult& result) {
        if (!result.failed())
            return;
        if (!*returned)
            *failedAtOnce = true;
        // Guarded on its own, since a late answer no longer has the caller of OpenLink around it
        // to catch an exception.
        guarded([result] { Prompter().ShowMessage(OpenFailureText(result)); })();
    });
    *returned = true;
    return !*failedAtOnce;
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
    // Emitted before LinkClick reads URL, so a directly connected handler can still set the
    // address to open.
    emit Clicked();
    guarded([this] { LinkClick(); })();
}

void THyperLink::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the label cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
    QLabel::mouseReleaseEvent(event);
}

void THyperLink::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        activate();
        // Returns without the base class, which would pass the key on to the parent, where Return
        // could press a dialog's default button.
        return;
    }
    QLabel::keyPressEvent(event);
}

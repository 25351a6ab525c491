/*
 * Shows an HTML tooltip at the middle of the control's lower edge for 5000 ms.
 */
#include "ui/UBalloonHint.h"

#include <QToolTip>
#include <QWidget>

void ShowBalloonHint(QWidget* control, const QString& title, const QString& text)
{
    if (!control)
        return;
    // Escaping comes before the line breaks are replaced, so "a<b\nc" becomes "a&lt;b<br>c".
    const QString html = QStringLiteral("<b>") + title.toHtmlEscaped() + QStringLiteral("</b><br>") +
                         text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
    const QPoint at = control->mapToGlobal(QPoint(control->width() / 2, control->height()));
    QToolTip::showText(at, html, control, QRect(), 5000);
}

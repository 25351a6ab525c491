/*
 * Shows a text in a read-only memo that fills the dialog. The caller passes the text with SetText
 * before exec; lines logged later do not appear.
 */
#include "ui/main/ULogViewerForm.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

TLogViewerForm::TLogViewerForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LogViewerForm"));
    setWindowTitle(QStringLiteral("Log"));
    memLog = new QPlainTextEdit(this);
    memLog->setObjectName(QStringLiteral("memLog"));
    memLog->setReadOnly(true);
    // Long lines wrap: the memo scrolls only up and down.
    memLog->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Tabs are two spaces wide. The width is measured in the memo's font, so this must follow
    // setFont.
    memLog->setTabStopDistance(QFontMetricsF(memLog->font()).horizontalAdvance(QLatin1Char(' ')) * 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memLog);
    resize(ClientWidth, ClientHeight);
}

void TLogViewerForm::SetText(const QString& text)
{
    memLog->setPlainText(text);
    // Read after the text is set, because the maximum depends on the text.
    memLog->verticalScrollBar()->setValue(memLog->verticalScrollBar()->maximum());
}

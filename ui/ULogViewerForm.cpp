/*
 * Builds a dialog filled by one read-only text pane, whose text each SetText call replaces as a
 * whole and then scrolls to its end.
 */
#include "ui/ULogViewerForm.h"

#include <QFontDatabase>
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
    memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memLog);
    resize(ClientWidth, ClientHeight);
}

void TLogViewerForm::SetText(const QString& text)
{
    memLog->setPlainText(text);
    // The maximum depends on the lines now in the pane, so it is read after the new text is set.
    memLog->verticalScrollBar()->setValue(memLog->verticalScrollBar()->maximum());
}

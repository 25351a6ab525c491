/*
 * Builds a small dialog that lays a message over the read-only, highlighted SQL it is about. The
 * constructor makes the controls and ends in SetMessage, so text and colour are defined before a
 * caller sets its own. SetMessage and SetSqlText each replace what their control held, so they can
 * be called again and in either order. The texts live in the controls, where Message and SqlText
 * read them back; only the error flag is kept beside them.
 */
#include "ui/sql/USqlMessageForm.h"

#include "foundation/UReadableText.h"
#include "ui/sql/USyntaxHighlighters.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TSqlMessageForm::TSqlMessageForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SqlMessageForm"));
    setWindowTitle(QStringLiteral("Sql Message"));
    txtMessage = new QLabel(this);
    txtMessage->setObjectName(QStringLiteral("txtMessage"));
    txtMessage->setFixedSize(505, 89);
    txtMessage->setWordWrap(true);
    txtMessage->setMargin(4);
    txtMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Without this QLabel guesses the format, and a message holding something like "<b>" could be
    // shown as markup.
    txtMessage->setTextFormat(Qt::PlainText);
    txtMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    edtSql = new QPlainTextEdit(this);
    edtSql->setObjectName(QStringLiteral("edtSql"));
    edtSql->setReadOnly(true);
    edtSql->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(10);
    edtSql->setFont(font);
    // The document is the highlighter's parent and deletes it, so no pointer is kept.
    new TSqlHighlighter(edtSql->document());
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 8);
    layout->setSpacing(4);
    layout->addWidget(txtMessage);
    layout->addWidget(edtSql, 1);
    layout->addLayout(buttons);
    resize(ClientWidth, ClientHeight);
    SetMessage(QString(), false);
}

void TSqlMessageForm::SetMessage(const QString& text, bool isError)
{
    m_isError = isError;
    // Message() later returns this converted text, not the argument as it came in.
    txtMessage->setText(ReadableText(text));
    QPalette p = txtMessage->palette();
    p.setColor(QPalette::WindowText, isError ? QColor(Qt::red) : QColor(Qt::black));
    txtMessage->setPalette(p);
}

void TSqlMessageForm::SetSqlText(const QString& text)
{
    edtSql->setPlainText(text);
}

QString TSqlMessageForm::Message() const
{
    return txtMessage->text();
}

QString TSqlMessageForm::SqlText() const
{
    return edtSql->toPlainText();
}

void TSqlMessageForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on its parent (as every dialog with one), else on the screen.
    if (parentWidget())
        return;
    // Half the size is taken off the centre to get the top left corner: 511 x 331 moves it by 255
    // and 165.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

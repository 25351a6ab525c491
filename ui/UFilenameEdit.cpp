/*
 * Joins a line edit and a browse button so that typing and browsing end in the same signals.
 * Return and leaving the field both go through TypingDone, which compares the text with m_done, so
 * leaving after Return reports nothing more. A browse pick skips that comparison and is reported
 * even when the name is unchanged.
 */
#include "ui/UFilenameEdit.h"

#include "ui/UGuarded.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

TFilenameEdit::TFilenameEdit(QWidget* parent) : QWidget(parent)
{
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edt"));
    m_button = AddBrowseButton(this, m_edit);
    connect(m_edit, &QLineEdit::textChanged, this, [this] { emit EditChange(); });
    connect(m_edit, &QLineEdit::textEdited, this, [this] { emit UserChange(); });
    connect(m_edit, &QLineEdit::editingFinished, this, guarded([this] { TypingDone(); }));
    m_edit->installEventFilter(this);
    connect(m_button, &QToolButton::clicked, this, guarded([this] { Browse(); }));
}

QString TFilenameEdit::FileName() const
{
    return m_edit->text();
}

void TFilenameEdit::SetFileName(const QString& fileName)
{
    // Stored before setText, which emits EditChange at once: a handler that takes the focus away
    // then finds no new name to report.
    m_done = fileName;
    m_edit->setText(fileName);
}

bool TFilenameEdit::TypingDone()
{
    if (m_edit->isReadOnly() || m_edit->text() == m_done)
        return false;
    m_done = m_edit->text();
    emit EditDone();
    return true;
}

bool TFilenameEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (m_returnTakesName && watched == m_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && TypingDone())
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFilenameEdit::SetDirectInput(bool value)
{
    m_edit->setReadOnly(!value);
}

bool TFilenameEdit::DirectInput() const
{
    return !m_edit->isReadOnly();
}

void TFilenameEdit::Browse()
{
    const QString picked = AskFileName(DialogKind, FileName(), Filter, DefaultExt);
    if (picked.isEmpty())
        return;
    // The name goes in before the signals, so their handlers already read the picked one.
    SetFileName(picked);
    emit Picked();
    emit UserChange();
    emit EditDone();
}

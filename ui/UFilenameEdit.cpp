#include "ui/UFilenameEdit.h"

#include "ui/UGuarded.h"

#include <QLineEdit>
#include <QToolButton>

TFilenameEdit::TFilenameEdit(QWidget* parent) : QWidget(parent)
{
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edt"));
    m_button = AddBrowseButton(this, m_edit);
    connect(m_edit, &QLineEdit::textChanged, this, [this] { emit EditChange(); });
    connect(m_edit, &QLineEdit::textEdited, this, [this] { emit UserChange(); });
    connect(m_button, &QToolButton::clicked, this, guarded([this] { Browse(); }));
}

QString TFilenameEdit::FileName() const
{
    return m_edit->text();
}

void TFilenameEdit::SetFileName(const QString& fileName)
{
    m_edit->setText(fileName);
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
    SetFileName(picked);
    emit UserChange();
}

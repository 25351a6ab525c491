/*
 * Ties an editable combo box to a stored list of recent entries. Finished edits, drop-down choices
 * and browse picks all lead to Store, which writes to the list and queues RefillItems to read it
 * back. The list object is made afresh for each access, so between calls the widget keeps only the
 * key and the last stored text. Set the key before anything is stored, since it selects the list.
 */
#include "ui/URecentComboEdit.h"

#include "engine/session/URecentFileList.h"
#include "ui/UBrowseButton.h"
#include "ui/UGuarded.h"

#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

TRecentComboEdit::TRecentComboEdit(QWidget* parent) : QWidget(parent)
{
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("cbb"));
    m_combo->setEditable(true);
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    // The text is what the user typed: a recent entry that begins with it is offered in a list
    // below the edit, never put into the edit (a page opens a file as soon as its name is there).
    m_combo->completer()->setCompletionMode(QCompleter::PopupCompletion);
    m_combo->completer()->setCaseSensitivity(Qt::CaseSensitive);
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_combo->lineEdit()->setObjectName(QStringLiteral("edt"));
    m_combo->lineEdit()->installEventFilter(this);
    m_button = AddBrowseButton(this, m_combo);

    connect(m_combo->lineEdit(), &QLineEdit::textChanged, this, [this] { emit EditChange(); });
    connect(m_combo->lineEdit(), &QLineEdit::editingFinished, this, guarded([this] {
                // Enter and the later loss of focus can both end the same edit; the comparison
                // keeps the second from storing the text again.
                if (Text() != m_lastStored)
                    Store(Text());
            }));
    connect(m_combo, &QComboBox::activated, this, guarded([this](int index) { Store(m_combo->itemText(index)); }));
    connect(m_button, &QToolButton::clicked, this, guarded([this] { Browse(); }));
}

QLineEdit* TRecentComboEdit::LineEdit() const
{
    return m_combo->lineEdit();
}

void TRecentComboEdit::SetRegKey(const QString& key)
{
    m_regKey = key;
    // Lets a text already stored under the previous key be stored under the new one.
    m_lastStored.clear();
    RefillItems();
}

QString TRecentComboEdit::Text() const
{
    return m_combo->currentText();
}

void TRecentComboEdit::SetText(const QString& text)
{
    m_combo->setEditText(text);
}

void TRecentComboEdit::AddToRecent()
{
    Store(Text());
}

QStringList TRecentComboEdit::Items() const
{
    QStringList out;
    for (int i = 0; i < m_combo->count(); ++i)
        out << m_combo->itemText(i);
    return out;
}

void TRecentComboEdit::Store(const QString& text)
{
    if (text.isEmpty())
        return;
    TRecentFileList list;
    list.SetKey(m_regKey);
    list.Add(text);
    m_lastStored = text;
    // The drop-down may be the sender: it is refilled once its signal has returned.
    QMetaObject::invokeMethod(this, [this] { RefillItems(); }, Qt::QueuedConnection);
}

void TRecentComboEdit::RefillItems()
{
    const QString text = Text();
    TRecentFileList list;
    list.SetKey(m_regKey);
    // clear() also empties the edit and setEditText fills it again; unblocked, EditChange would go
    // out for a text that ends up unchanged.
    const QSignalBlocker block(m_combo);
    const QSignalBlocker blockEdit(m_combo->lineEdit());
    m_combo->clear();
    m_combo->addItems(list.Items());
    // Filling an empty combo box selects its first entry, so the selection is undone before the
    // saved text returns.
    m_combo->setCurrentIndex(-1);
    m_combo->setEditText(text);
}

void TRecentComboEdit::Browse()
{
    const QString picked = AskBrowse();
    if (picked.isEmpty())
        return;
    SetText(picked);
    Store(picked);
}

bool TRecentComboEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_combo->lineEdit() && event->type() == QEvent::MouseButtonDblClick && isEnabled()) {
        // Opens the list instead of selecting a word; returning true keeps the double click from
        // the edit.
        m_combo->showPopup();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

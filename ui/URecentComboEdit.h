#pragma once
// The base of the file-name and folder combo edits: an editable combo box whose drop-down
// holds the recently used entries, with a browse button at its right. The entries are a
// TRecentFileList under RegKey (most recent first, at most 10, an entry equal to a new one
// moved to the front). The keys the windows use are the constants below.
//
// Events: EditChange is emitted on every change of the text, typed, chosen, browsed or set
// in code. An entry is stored only when the text is used: editing finished (Enter or focus
// leaving) with a text that differs from the last stored one, a browse pick, a choice from
// the drop-down, or AddToRecent() (a page calls it when it takes the value). Typing a path
// therefore stores that path once, not each of its prefixes. While typing, the entries that
// begin with the text are offered in a list below the edit; the text stays what was typed.
//
// Object names: the combo box "cbb", its line edit "edt", the browse button "btnBrowse".
// Disabling the control disables the combo box and the button with it.
#include <QString>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QToolButton;

namespace RecentKeys {
// Under the product's key "Software\Kestavel\Morvane".
inline QString ExcelList() { return QStringLiteral("Software\\Kestavel\\Morvane\\excellist"); }
inline QString FolderList() { return QStringLiteral("Software\\Kestavel\\Morvane\\folderlist"); }
inline QString FileList() { return QStringLiteral("Software\\Kestavel\\Morvane\\FileList"); }
inline QString FileFolderList() { return QStringLiteral("Software\\Kestavel\\Morvane\\FileFolderList"); }
inline QString SqlFileList() { return QStringLiteral("Software\\Kestavel\\Morvane\\SqlFileList"); }
}  // namespace RecentKeys

class TRecentComboEdit : public QWidget {
    Q_OBJECT
public:
    // The settings key of the entries; setting it lists that key's entries only.
    void SetRegKey(const QString& key);
    const QString& RegKey() const { return m_regKey; }

    // The text shown in the edit.
    QString Text() const;
    void SetText(const QString& text);

    // Stores the current text as the most recent entry (nothing for an empty text).
    void AddToRecent();
    // The entries in the drop-down, most recent first.
    QStringList Items() const;

    QComboBox* ComboBox() const { return m_combo; }
    QLineEdit* LineEdit() const;
    QToolButton* BrowseButton() const { return m_button; }

signals:
    void EditChange();

protected:
    explicit TRecentComboEdit(QWidget* parent);
    // Asks for a file or folder; empty when cancelled.
    virtual QString AskBrowse() = 0;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Store(const QString& text);
    void RefillItems();
    void Browse();

    QComboBox* m_combo;
    QToolButton* m_button;
    QString m_regKey;
    QString m_lastStored;
};

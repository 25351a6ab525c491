#pragma once
// The file viewer "File" (624 x 442): a text file shown read-only in a monospaced editor,
// with the highlighter of its lower-cased extension (".xml", ".json", ".sql", ".ini", ".bat",
// ".sh"; none for others). The caption becomes the file's path. The text is decoded by its
// byte-order mark (UTF-8, UTF-16 LE or BE), else as UTF-8 when the bytes are valid UTF-8,
// else as Windows-1252 (which shows Latin-1 text right). A file that cannot be read raises
// EFOpenError naming it before the window shows.
//
// Object names: edtFileContent (the editor).
#include <QDialog>

class QPlainTextEdit;
class TRuleHighlighter;

class TFileViewerForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 624;
    static constexpr int ClientHeight = 442;

    explicit TFileViewerForm(QWidget* parent = nullptr);

    // Creates the form, loads the file, shows it modally.
    static void ShowFile(const QString& fileName);
    void LoadFile(const QString& fileName);
    void SelectHighlighter(const QString& fileName);

    QPlainTextEdit* Editor() const { return edtFileContent; }
    // The highlighter in use, null for none.
    TRuleHighlighter* Highlighter() const { return m_highlighter; }

private:
    QPlainTextEdit* edtFileContent;
    TRuleHighlighter* m_highlighter = nullptr;
};

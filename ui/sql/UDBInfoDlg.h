#pragma once
// "Database Information" (658 x 348): the connected databases with their kind and server
// version, from the application object. This program connects only a target database, so
// the page " Info" shows "[Target DB]", TDBConvertApp::DestDBInfo() and an empty line
// ("[Source DB]" would come first for a program with a source database); nothing when not
// connected. "Copy" puts the shown text, lines ended by CR LF, on the clipboard; "Close"
// closes the dialog.
//
// Object names: pcInfo (page tsInfo " Info"), memInfo (read-only), memHide (hidden),
// btnClose, btnCopy.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TDBInfoDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 658;
    static constexpr int ClientHeight = 348;

    explicit TDBInfoDlg(QWidget* parent = nullptr);

    // Fills the text from the application object (also done when the dialog is shown).
    void FormShow();
    // Shows these texts instead of the application object's (windows built without one).
    void SetDBInfo(const QString& sourceInfo, const QString& destInfo);
    // The shown lines, each ended by CR LF.
    QString InfoText() const;
    void btnCopyClick();

    // The lines for the two database texts (either may be empty).
    static QStringList InfoLines(const QString& sourceInfo, const QString& destInfo);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* memInfo;
    QPlainTextEdit* memHide;
    QPushButton* btnClose;
    QPushButton* btnCopy;
    bool m_given = false;
    QString m_sourceInfo, m_destInfo;
};

#pragma once
// "Sql Message" (511 x 331, centred on its parent, else on the screen): a message over the SQL text it is
// about, as the create-table dialog shows its result. SetMessage writes the message in red
// for an error, else in black; SetSqlText fills the read-only SQL editor (highlighted, so
// it can be read and copied); "Close" closes the window.
//
// Object names: SqlMessageForm, txtMessage (505 x 89, word-wrapped), edtSql, btnClose.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TSqlMessageForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 511;
    static constexpr int ClientHeight = 331;

    explicit TSqlMessageForm(QWidget* parent = nullptr);

    void SetMessage(const QString& text, bool isError);
    void SetSqlText(const QString& text);

    QString Message() const;
    bool MessageIsError() const { return m_isError; }
    QString SqlText() const;
    QPlainTextEdit* Editor() const { return edtSql; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* txtMessage;
    QPlainTextEdit* edtSql;
    QPushButton* btnClose;
    bool m_isError = false;
};

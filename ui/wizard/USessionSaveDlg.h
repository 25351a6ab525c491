#pragma once
// "Save Session" (ClientWidth x ClientHeight, at the screen's centre): the file a session is
// saved into, and whether a batch file is made for it afterwards.
//
// lblSessionDesc (word-wrapped) says which session: "Save Session (<title>)", the title's
// line breaks as two blanks. edtSessionFile takes the file (typed, or through its browse
// button with the session kind's filter and default extension). OK and "Save && Make Batch
// File" (shown "Save & Make Batch File") check the name first (engine/wizard/
// USessionFileName.h): a bare name goes into the documents' "Morvane" folder with its blanks
// as "_", a name without extension gets the default one, and the name put back into the edit
// is the file that will be written; an empty name or a folder that cannot take the file is
// named in a message, the focus goes to the edit and the dialog stays. A file at the name other
// than the session's own, and a symbolic link there, are replaced only after the user's OK to
// TWriteTarget's question ("Session file "<f>" already exists.\r\nReplace it?", Cancel the
// default: Cancel leaves the dialog open on the name); a folder there is refused. Cancel, the
// close box and Escape save nothing.
//
// Object names: SessionSaveDlg, lblSessionDesc, lblSessionFile "Session File", edtSessionFile
// (TFilenameEdit: its "edt" and "btnBrowse"), btnSave "OK" (default), btnBatch, btnCancel.
#include <QDialog>

class QLabel;
class QPushButton;
class TFilenameEdit;

class TSessionSaveDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 520;
    static constexpr int ClientHeight = 150;

    explicit TSessionSaveDlg(QWidget* parent = nullptr);

    // The label's text for a session title.
    static QString DescriptionOf(const QString& title);
    void SetSession(const QString& title, const QString& fileName, const QString& filter, const QString& defaultExt);
    // Modal; true after OK or the batch button.
    bool Execute();
    // The file the session goes into (after Execute answered true).
    QString FileName() const;
    bool Result() const { return m_result; }
    bool Batch() const { return m_batch; }
    // The file was created empty by the name check (it did not exist before the dialog).
    bool CreatedFile() const { return m_created; }

    bool CheckFileName();
    void btnSaveClick();
    void btnBatchClick();
    void btnCancelClick();

    QLabel* lblSessionDesc;
    QLabel* lblSessionFile;
    TFilenameEdit* edtSessionFile;
    QPushButton* btnSave;
    QPushButton* btnBatch;
    QPushButton* btnCancel;

private:
    bool m_result = false;
    bool m_batch = false;
    bool m_created = false;
    QString m_sessionFile;  // the session's own file, saved again without a question
};

#pragma once
// The SQL window's editor: a plain-text editor that pastes text only. A paste takes the
// clipboard's text and nothing else (no rich text or markup to convert), and a clipboard
// without text pastes nothing: the toolkit's own paste of an empty X11 clipboard (no owner,
// no formats) crashes the process (Qt 6.4 under xcb).
#include <QPlainTextEdit>

class TSqlEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

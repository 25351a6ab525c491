/*
 * Narrows paste and drop to plain text, put in at the cursor in place of the selection.
 */
#include "ui/sql/USqlEditor.h"

#include <QMimeData>

bool TSqlEditor::canInsertFromMimeData(const QMimeData* source) const
{
    return source && source->hasText();
}

void TSqlEditor::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText() || isReadOnly())
        return;
    textCursor().insertText(source->text());
    ensureCursorVisible();
}

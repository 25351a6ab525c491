#pragma once
// Typing into a grid cell as the user does: the view opens the cell's editor, the keys go into
// it (replacing what it held) and Return commits the value. False when the cell opened no text
// editor (a read-only cell).
#include <QString>

class QAbstractItemView;

bool TypeIntoCell(QAbstractItemView* grid, int row, int column, const QString& text);

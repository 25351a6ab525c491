/*
 * Works on column numbers and texts alone. The selection holds zero-based source column numbers
 * written in decimal, and a column's position in it is the index of its field.
 */
#include "engine/wizard/UPreviewLayout.h"

#include <algorithm>

namespace PreviewLayout {

QStringList Header(int sourceColumns, const QStringList& fields, const QStringList& selection)
{
    const int fieldCount = int(fields.size());
    if (sourceColumns == 0 || fieldCount == 0)
        return {};
    QStringList header;
    header.reserve(sourceColumns);
    for (int c = 0; c < sourceColumns; ++c) {
        // Equal counts bypass the selection, whatever its order.
        if (fieldCount == sourceColumns) {
            header << fields[c];
            continue;
        }
        // Selection "2", "0" with fields A, B over three columns gives B, an empty text, A.
        const int place = int(selection.indexOf(QString::number(c)));
        header << (place >= 0 ? fields.value(place) : QString());
    }
    return header;
}

bool Hidden(int column, const QStringList& selection)
{
    return !selection.contains(QString::number(column));
}

int FittedWidth(int current, int wanted)
{
    return std::min(std::max(current, wanted), MaxColumnWidth);
}

}  // namespace PreviewLayout

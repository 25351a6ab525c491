/*
 * Looks up a program's icon by its path and, when that gives no 16-pixel picture, takes the
 * style's file icon.
 */
#include "tasks/windows/UProgramIcon.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QStyle>

QIcon ProgramIcon(const QString& program, const QStyle* style)
{
    const QIcon icon = QFileIconProvider().icon(QFileInfo(program.isEmpty() ? QStringLiteral("task") : program));
    if (!icon.pixmap(16, 16).isNull())
        return icon;
    return style->standardIcon(QStyle::SP_FileIcon);
}

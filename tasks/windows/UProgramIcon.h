#pragma once
// The icon of a task's program, by its file type (QFileIconProvider; the file need not
// exist). Where the desktop has no icon for the type (no icon theme, as under Xvfb), the
// style's file icon stands in, so a row or a form never shows a hole.
#include <QIcon>
#include <QString>

class QStyle;

QIcon ProgramIcon(const QString& program, const QStyle* style);

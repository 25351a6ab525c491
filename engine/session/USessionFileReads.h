#pragma once
// Which file a session file reads a path leads to, from its keys as they stand (the session
// is not loaded, so nothing is read but the session file and, for a folder, its list of
// files): the command line asks it of its log file before it writes a line, the batch-file
// dialog of the log file a script will give. Files are compared by IsSameFile (device and
// inode).
//
// SessionFileReadAt(session, path):
//   the session file itself                   "the session file <s>"
//   a SourceFile (DataFile) of any section    "the workbook <w> of <s>"
//   a workbook of a DataFolder section        "the workbook <w> of the folder <d> of <s>"
//   a name that folder's scan would take      "a workbook of the folder <d> of <s>"
//   anything else                             '' (also for a session file that cannot be read)
#include <QString>

QString SessionFileReadAt(const QString& sessionFile, const QString& path);

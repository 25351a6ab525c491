#pragma once
// The run log a session from the window writes (its "LogFile"): a name chosen for it is
// checked at once, so that a run never starts towards a log it cannot write.
//
// RunLogFileProblem(name): '' for an empty name and for a file that exists (kept as it is: a
// run appends to it); a symbolic link is refused ("Log file "<f>" is a symbolic link to "<t>":
// the run writes no log through a link, please select another file."); otherwise the file is created (one empty line, TryWriteTextFile) and a
// failure answers "Can not create log file "<name>": <reason>, please select another file.".
#include <QString>

QString RunLogFileProblem(const QString& fileName);

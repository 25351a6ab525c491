#pragma once
// What the exit status of a task's run means, in the task list's words.
//
// A task that runs this program's command line ends as its table of exit statuses says: 0 the
// run succeeded; 1 rows were rejected, an item was partly done or a converted workbook could
// not be moved; 2 the run failed; 130 and 143 a SIGINT or SIGTERM stopped it. Any other
// program's status means what that program says, so only its number is shown ("Failed: exit
// code 3"), and only 0 counts as success.
//
// A task runs this program when its program is a file named "morvane" (or the running program
// itself), or a shell script whose last command is "exec <that program> ...", as *Create Batch
// File* writes one:
//
//   #!/bin/sh
//   exec '/usr/bin/morvane' 'session=/w/sales.xlf' 'logfile=/w/sales.log'
//
// Only the first 64 KiB of a script are read; a longer one, one that cannot be read, and one
// that runs anything after its exec (or no exec at all) count as another program.
#include <QString>

// The exit statuses of this program's command line.
enum class TThisProgramExit : int { Succeeded = 0, PartlyDone = 1, Failed = 2, SigInt = 130, SigTerm = 143 };

// True when the task's program (a path) is this program or a batch script that ends in it.
bool RunsThisProgram(const QString& application);

// "Succeeded"; for this program "Partly done: exit code 1", "Failed: exit code 2",
// "Interrupted: SIGINT", "Interrupted: SIGTERM"; any other status "Failed: exit code <n>".
QString ExitStatusText(int exitCode, bool thisProgram);
// What the status means in a sentence (the list's tool tip); empty for another program's
// status, which only that program can explain.
QString ExitStatusHint(int exitCode, bool thisProgram);
// True when the run failed and may be restarted: any status but 0, except this program's 1
// (its rows written stay; a second run would write them again) and 130 or 143 (stopped on
// purpose).
bool IsFailedExit(int exitCode, bool thisProgram);

#pragma once
// Work on the server that the program waits for before it goes on: reading the columns of a
// table, the tables of a schema, the schemas, a table's design; creating or dropping a table.
// Such work can wait long (another session holds a lock on the table, a forgotten "begin" in
// psql holds it for good; the server is slow), so the windows never wait for it on their own
// thread: they install a runner at window start (SetRunner) that runs the work on a thread of
// its own while the window stays live, says what it waits for and offers a Cancel that cancels
// the statement on the server at once.
//
//   TStringList types;
//   TServerWork::Run(*connection, QStringLiteral("Reading the columns of table %1").arg(name),
//                    [&] { types = dictionary->GetDBFieldTypes(schema, table); });
//
// What the work touches: the sessions and what it fills itself (locals of the caller, a
// structure read beside the one in use), never a window or anything a window shows, since the
// window thread goes on meanwhile; the caller takes the result over once Run has returned.
//
// Without a runner (the command line) the work runs here and now, and so it does inside a run
// whose waits for the server go in slices already (a TUniStop scope on this thread: the convert
// page's run, whose Stop cancels them).
//
// Raises what the work raises. Once the user cancelled the work, ECancelledWork ("<doing> was
// cancelled.", an EAbort, so no error is reported) whatever the work did with the cancel (a
// reader that swallows its errors comes back short): what it read is not to be used, and the
// caller leaves everything as it was before. The windows show its message as information.
#include "platform/Exceptions.h"

#include <QString>

#include <functional>

class TUniConnection;

MORVANE_EXCEPTION(ECancelledWork, EAbort)

class TServerWork {
public:
    // `on`: the session the work waits on (the runner asks a second session what it waits
    // for); `doing`: what the work does, in the user's words ("Reading the columns of table
    // "public"."orders"").
    using TRunner = std::function<void(const TUniConnection& on, const QString& doing, const std::function<void()>& work)>;

    static void SetRunner(TRunner runner);
    static void Run(const TUniConnection& on, const QString& doing, const std::function<void()>& work);

    // "<doing> was cancelled."
    static QString CancelledText(const QString& doing) { return doing + QStringLiteral(" was cancelled."); }
};

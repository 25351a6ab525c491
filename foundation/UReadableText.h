#pragma once
// Text as the program writes it for a person to read: the log files, standard error, the debug
// log of the error report, the windows' messages. Three things of the text never reach them as
// they are:
// - control characters, which a terminal, or a pager showing the log, acts on: an escape
//   sequence clears the screen, recolours the text or sets the window's title, a BEL rings, a
//   bare carriage return lets the rest of a line overwrite its start. Every character of the C0
//   and C1 sets and DEL is shown as "\x" and two lower-case hex digits ("\x1b", "\x07",
//   "\x0d"), except the tab, and in a window's text the line feed and a carriage return just
//   before a line feed (a line end);
// - in a log line (ReadableLine), line breaks: a line feed is shown "\n", a carriage return
//   before it "\r", and every other character at which a Unicode-aware reader (an editor, a
//   log viewer, Python's splitlines) begins a line is escaped too: VT, FF, FS, GS, RS and NEL
//   as control characters, U+2028 LINE SEPARATOR and U+2029 PARAGRAPH SEPARATOR as "\u2028"
//   and "\u2029". So nothing a text holds (a cell, a session value, a server's message) can
//   begin a line of the log that looks like one of the program's own ("[time] End Convert").
//   The bidirectional embeddings, overrides and isolates (U+202A-U+202E, U+2066-U+2069) are
//   shown as "\u202e" and so on as well: with them a value would show the rest of its line in
//   another order than the one written ("Rows rejected: 3" read backwards);
//   Where the program has several lines to say, it logs several lines (an exception's
//   lines(), TLogger::LogLines); a window keeps U+2028 and U+2029 as the line breaks they are;
// - the password of a URL's user information: "http://user:secret@host/b.xlsx" is shown as
//   "http://user:***@host/b.xlsx" (ReadableUrl).
// What is stored (a table's values, the bad-row file's, a session's keys) never passes here: a
// value keeps every character it has.
//
// One pass over the text; a text with none of them comes back as it is (shared, not copied).
#include <QString>

// For a window: line feeds and CR LF line ends kept.
QString ReadableText(const QString& text);
// For one line of a log or of stderr: line breaks escaped as well.
QString ReadableLine(const QString& text);

// The URL with the password of its user information replaced by "***" (a user name without a
// password stays: it is no secret), read as the HTTP client reads it: a scheme followed by any
// number of "/" ("http:/h", "http:///h": the client takes one to three), or no scheme at all
// ("user:pw@host/x", and "http:user:pw@host/x", whose user name is "http" for the client). The
// user information runs to the first "@" of the authority, whatever the user name holds ("[",
// "]", "\"), and the password begins after its first ":" or encoded "%3A" ("bob%3Asecret": the
// client sends the user name "bob:secret", which the server splits there). Past that "@",
// everything up to the last "@" before the host is hidden with it: "/", "?", "#", blanks,
// quotes and angle brackets ("http://bob:s3cr/t PW@host/x" gives "http://bob:***@host/x"). An
// "@" after the path began is none ("http://host/a:b@c", "http://host:8080/a@b",
// "http://[::1]:8080/a@b": a host, a port and a path). Every message that names a URL names it
// through this; ReadableText and ReadableLine do the same to each "scheme:/" they find in a
// text (there the URL ends at a line break, or at a blank once its host has come).
QString ReadableUrl(const QString& url);

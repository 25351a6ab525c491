#pragma once
// Text as the program writes it for a person to read: the log files, standard error, the debug
// log of the error report, the windows' messages. Two things of the text never reach them as
// they are:
// - control characters, which a terminal, or a pager showing the log, acts on: an escape
//   sequence clears the screen, recolours the text or sets the window's title, a BEL rings, a
//   bare carriage return lets the rest of a line overwrite its start. Every character of the C0
//   and C1 sets and DEL is shown as "\x" and two lower-case hex digits ("\x1b", "\x07",
//   "\x0d"), except the line feed, the tab, and a carriage return just before a line feed
//   (a line end);
// - the password of a URL's user information: "http://user:secret@host/b.xlsx" is shown as
//   "http://user:***@host/b.xlsx" (ReadableUrl).
// What is stored (a table's values, the bad-row file's, a session's keys) never passes here: a
// value keeps every character it has.
//
// One pass over the text; a text with neither comes back as it is (shared, not copied).
#include <QString>

QString ReadableText(const QString& text);

// The URL with the password of its user information replaced by "***" (a user name without a
// password stays: it is no secret); a URL without a scheme ("user:pw@host/x", which the HTTP
// client takes as http) too. Every message that names a URL names it through this; ReadableText
// does the same to each "scheme://" it finds in a text.
QString ReadableUrl(const QString& url);

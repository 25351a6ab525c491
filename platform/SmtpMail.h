#pragma once
// An e-mail sent over SMTP through the HTTP client's library (libcurl, loaded by the first
// transfer: platform/UniHttp.h).
//
//   SmtpMail mail;  mail.server = "mail.example.com";  mail.from = "me@example.com";
//   mail.to = "a@example.com; b@example.com";  mail.subject = ...;  mail.body = ...;
//   if (!SendSmtpMail(mail, &error)) ...
//
// The server is "host", "host:port" (25 when none), or an "smtp://" or "smtps://" URL, which
// may carry a user and password ("smtp://user:secret@host:587") for a server that asks for
// them. Over smtp:// the connection turns to TLS when the server offers it (STARTTLS), and stays
// plain otherwise. Recipients are separated by ";" or ",". The message is UTF-8 text: its
// header's texts encoded as RFC 2047 words where they are not plain ASCII, its body in base64,
// so any text (long lines, a line holding only ".") arrives as written.
//
// False, with the reason in error (the server's answer or libcurl's text, naming the server),
// when something is missing or the server refuses; nothing raises but a libcurl that cannot be
// loaded (Exception from UniHttp).
#include <QDateTime>
#include <QString>
#include <QStringList>

struct SmtpMail {
    QString server;
    QString from;
    QString to;
    QString subject;
    QString body;
};

// The recipients of a "to" text, blanks trimmed, empty ones dropped.
QStringList SmtpRecipients(const QString& to);
// The message as it is sent (header and body, CRLF line ends), dated with the given time.
QByteArray SmtpMessageText(const SmtpMail& mail, const QDateTime& date);
// The URL libcurl is given for a server text.
QString SmtpServerUrl(const QString& server);

bool SendSmtpMail(const SmtpMail& mail, QString* error);

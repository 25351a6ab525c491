#pragma once
// An e-mail sent over SMTP through the HTTP client's library (libcurl, loaded by the first
// transfer: platform/UniHttp.h).
//
//   SmtpMail mail;  mail.server = "mail.example.com";  mail.from = "Me <me@example.com>";
//   mail.to = "a@example.com; \"Smith, John\" <js@example.com>";  mail.subject = ...;  mail.body = ...;
//   if (!SendSmtpMail(mail, &error, shouldStop)) ...
//
// The server is "host", "host:port" (25 when none), or an "smtp://" or "smtps://" URL, which
// may carry a user and password ("smtp://user:secret@host:587") for a server that asks for
// them. A password goes only over TLS: with a user or password in the URL, smtp:// turns to
// TLS (STARTTLS) before anything else is said, and a server that does not offer STARTTLS, or
// refuses it, fails the e-mail before the password is sent. Without them the connection turns
// to TLS when the server offers it and stays plain otherwise. Certificates are verified.
//
// To is an address list: members separated by "," or ";" (but inside a quoted name, a comment
// or "<...>"), each an address alone ("ops@example.com", "ops@example.com (Ops)") or a name with
// its address in "<" ">" ("Zoë Ops <zoe@example.com>", "\"Smith, John\" <js@example.com>"),
// or a group (RFC 5322): a name, ":", its members separated by ",", and ";" ("Team:
// a@example.com, b@example.com;", "undisclosed-recipients:;"; the ";" may be left out at the
// end of the list). From is one address, never a group. The address of each member (of each
// of a group's members) is its envelope address (MAIL FROM, RCPT TO) and what the From and To
// headers give for it; an empty group adds no recipient, the To header keeps each group with
// its name. A name is written as it is when it is plain ASCII words, as a quoted string when
// it holds other ASCII, and as RFC 2047 encoded words (UTF-8, base64) when it holds more than
// ASCII, the address always plain beside it. A domain that is not ASCII is written in its
// ASCII form ("xn--..."), in the envelope and the header alike; an address that is not ASCII
// before its "@" (RFC 6531) goes only to a server that offers SMTPUTF8: otherwise the e-mail
// fails after the server's greeting, before MAIL FROM, naming the address. An address or
// name holding a control character (a line break would be a command of its own in the
// dialogue), an unbalanced "<" ">", quote or comment, a member that is no address (a ":"
// outside quotes is none: it makes a group), a group inside a group, a group in From, a To of
// only empty groups, an address of more than 254 bytes or with a domain that has no ASCII
// form fails the e-mail before any connection, naming the field. The subject is written as it
// is when plain ASCII (a line break in it as a blank), else as encoded words; every header is
// folded at its blanks to lines of 78 characters where it can be, and a run without a blank
// too long for a line of 998 (a quoted name counts as one) goes into encoded words. The body
// goes in base64, so any text (long lines, a line holding only ".") arrives as written. A
// recipient the server refuses fails the e-mail before DATA (it goes to no one), naming the
// recipient and the answer. A reason that names an address names the server after it ("the
// recipient <x@example.com> was refused (...) by smtp://host"), every other one before it
// ("smtp://host: ...").
//
// False, with the reason in error (what is wrong with the mail, or the server's answer or
// libcurl's text, naming the server without its password), when something is missing or wrong
// or the server refuses; nothing raises but a libcurl that cannot be loaded (Exception from
// UniHttp). shouldStop, when given, is asked about once a second while the mail is on its way
// (also while a server says nothing); true ends the transfer at once, and SendSmtpMail answers
// false with "stopped" (the mail may or may not have reached the server).
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

struct SmtpMail {
    QString server;
    QString from;
    QString to;
    QString subject;
    QString body;
};

// One member of an address list: its name (empty when none) and its address.
struct SmtpAddress {
    QString name;
    QString address;
    bool operator==(const SmtpAddress&) const = default;
};

// The addresses of the address list text, a group's members in its place, empty members
// dropped; false with why (naming the field, "To" or "From") when the text is not such a
// list (see above).
bool ParseSmtpAddresses(const QString& text, const QString& field, QList<SmtpAddress>* out, QString* why);
// The message as it is sent (header and body, CRLF line ends), dated with the given time;
// empty, with why, when From or To is not as it must be.
QByteArray SmtpMessageText(const SmtpMail& mail, const QDateTime& date, QString* why = nullptr);
// The URL libcurl is given for a server text.
QString SmtpServerUrl(const QString& server);

bool SendSmtpMail(const SmtpMail& mail, QString* error, const std::function<bool()>& shouldStop = {});

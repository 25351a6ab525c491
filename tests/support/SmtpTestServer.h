#pragma once
// An SMTP server of the tests' own: tests/support/smtp_test_server.py on 127.0.0.1 in one mode
// (record, plain, nosmtputf8, rcpt550, starttls454, starttls502, stallafterdata, silent: see the
// script), started by the test and stopped with it (by pid). It records the dialogue: Lines()
// gives "CONNECT", "C: <line>" for each line the client sent, "A: <line>" inside an AUTH
// exchange and "CLOSED", so a test can also show that nothing reached the server.
//
//   SmtpTestServer server("starttls454");
//   mail.server = server.url("user:secret@");        // smtp://user:secret@127.0.0.1:<port>
//   ... server.lines() ...
#include "PythonTestServer.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

class SmtpTestServer {
public:
    explicit SmtpTestServer(const QString& mode);

    // "smtp://" + userInfo + "127.0.0.1:<port>"; 0 when the server did not start.
    QString url(const QString& userInfo = QString()) const;
    int port() const { return m_server.port(); }
    // What the server recorded so far.
    QStringList lines() const;
    // The lines of the first message the client sent after DATA (the header and the body, up
    // to the "." that ends it), as the server got them; empty when none came.
    QStringList message() const;
    // A header of message(), its folded lines joined again (RFC 5322 unfolding); empty when
    // the message has none.
    QString header(const QString& field) const;
    // Waits until a line the test looks for came (false when it did not within ms).
    bool waitForLine(const std::function<bool(const QString&)>& wanted, int ms = 30000) const;

private:
    QTemporaryDir m_dir;  // the dialogue's log, kept while the server lives
    PythonTestServer m_server;
};

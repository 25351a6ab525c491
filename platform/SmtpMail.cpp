#include "platform/SmtpMail.h"

#include "platform/UniHttp.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <cstring>

namespace {

bool isPlainAscii(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

// A header text: as it is when plain printable ASCII, else RFC 2047 encoded words of at most
// 45 bytes each (whole characters), folded onto lines of their own.
QByteArray headerText(const QString& text)
{
    QString flat = text;
    flat.replace(u'\r', u' ').replace(u'\n', u' ');
    if (isPlainAscii(flat))
        return flat.toLatin1();
    QByteArray out;
    QByteArray chunk;
    const auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < flat.size(); ++i) {
        const qsizetype len = flat[i].isHighSurrogate() && i + 1 < flat.size() ? 2 : 1;
        const QByteArray bytes = flat.mid(i, len).toUtf8();
        if (chunk.size() + bytes.size() > 45)
            flush();
        chunk += bytes;
        i += len - 1;
    }
    flush();
    return out;
}

// "<address>" as the SMTP envelope takes it.
QByteArray envelopeAddress(const QString& address)
{
    QString a = address.trimmed();
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("<([^>]*)>")).match(a);
    if (m.hasMatch())
        a = m.captured(1).trimmed();
    return "<" + a.toUtf8() + ">";
}

struct ReadState {
    QByteArray data;
    qsizetype offset = 0;
};

size_t readMessage(char* buffer, size_t size, size_t count, void* userData)
{
    auto* state = static_cast<ReadState*>(userData);
    const size_t room = size * count;
    const size_t left = size_t(state->data.size() - state->offset);
    const size_t n = qMin(room, left);
    std::memcpy(buffer, state->data.constData() + state->offset, n);
    state->offset += qsizetype(n);
    return n;
}

}  // namespace

QStringList SmtpRecipients(const QString& to)
{
    QStringList out;
    for (const QString& part : to.split(QRegularExpression(QStringLiteral("[;,]")))) {
        if (!part.trimmed().isEmpty())
            out << part.trimmed();
    }
    return out;
}

QString SmtpServerUrl(const QString& server)
{
    const QString s = server.trimmed();
    if (s.startsWith(QStringLiteral("smtp://"), Qt::CaseInsensitive) ||
        s.startsWith(QStringLiteral("smtps://"), Qt::CaseInsensitive))
        return s;
    return QStringLiteral("smtp://") + s;
}

QByteArray SmtpMessageText(const SmtpMail& mail, const QDateTime& date)
{
    QByteArray m;
    const auto line = [&](const QByteArray& text) { m += text + "\r\n"; };
    // The date as RFC 5322 writes it, with the offset from UTC.
    const int offset = date.offsetFromUtc() / 60;
    const QByteArray zone = QString::asprintf("%c%02d%02d", offset < 0 ? '-' : '+', qAbs(offset) / 60, qAbs(offset) % 60).toLatin1();
    line("Date: " + QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() + zone);
    line("From: " + headerText(mail.from.trimmed()));
    line("To: " + headerText(SmtpRecipients(mail.to).join(QStringLiteral(", "))));
    line("Subject: " + headerText(mail.subject));
    line("Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@morvane>");
    line("MIME-Version: 1.0");
    line("Content-Type: text/plain; charset=UTF-8");
    line("Content-Transfer-Encoding: base64");
    line(QByteArray());
    QString body = mail.body;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
    const QByteArray encoded = body.toUtf8().toBase64();
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        line(encoded.mid(i, 76));
    return m;
}

bool SendSmtpMail(const SmtpMail& mail, QString* error)
{
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QStringList recipients = SmtpRecipients(mail.to);
    if (mail.server.trimmed().isEmpty())
        return fail(QStringLiteral("no SMTP server is given"));
    if (recipients.isEmpty())
        return fail(QStringLiteral("no recipient is given"));
    if (mail.from.trimmed().isEmpty())
        return fail(QStringLiteral("no sender is given"));

    TUniHttpTransfer t;
    const QString url = SmtpServerUrl(mail.server);
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray from = envelopeAddress(mail.from);
    TUniHttpHeaders rcpt;
    for (const QString& r : recipients)
        rcpt.Append(envelopeAddress(r).constData());
    ReadState state;
    state.data = SmtpMessageText(mail, QDateTime::currentDateTime());
    t.SetOption(CURLOPT_URL, urlBytes.constData());
    t.SetOption(CURLOPT_MAIL_FROM, from.constData());
    t.SetOption(CURLOPT_MAIL_RCPT, rcpt.Handle());
    t.SetOption(CURLOPT_UPLOAD, 1L);
    t.SetOption(CURLOPT_READFUNCTION, static_cast<curl_read_callback>(readMessage));
    t.SetOption(CURLOPT_READDATA, static_cast<void*>(&state));
    t.SetOption(CURLOPT_INFILESIZE, long(state.data.size()));
    if (url.startsWith(QStringLiteral("smtp://"), Qt::CaseInsensitive))
        t.SetOption(CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    t.SetOption(CURLOPT_CONNECTTIMEOUT, 30L);
    t.SetOption(CURLOPT_TIMEOUT, 300L);
    t.SetOption(CURLOPT_NOSIGNAL, 1L);
    const CURLcode rc = t.Perform();
    if (rc != CURLE_OK) {
        // The server's address without a password the URL may hold.
        QUrl shown(url);
        shown.setPassword(QString());
        long code = 0;
        t.GetInfo(CURLINFO_RESPONSE_CODE, &code);
        QString reason = t.ErrorText(rc);
        if (code >= 400)
            reason += QStringLiteral(" (the server answered %1)").arg(code);
        return fail(QStringLiteral("%1: %2").arg(shown.toString(QUrl::RemoveUserInfo), reason));
    }
    return true;
}

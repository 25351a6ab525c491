#include "platform/SmtpMail.h"

#include "platform/UniHttp.h"

#include <QDateTime>
#include <QLocale>
#include <QUuid>

#include <cstring>
#include <exception>

namespace {

// C0 and C1 controls and DEL: none may stand in an address or a name.
bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The text for a message: control characters as "\x" and two hex digits.
QString shown(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (isControl(c.unicode()))
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

bool isPlainAscii(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

// RFC 2047 encoded words of at most 45 bytes each (whole characters).
QList<QByteArray> encodedWords(const QString& text)
{
    QList<QByteArray> out;
    QByteArray chunk;
    const auto flush = [&] {
        if (!chunk.isEmpty())
            out << "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = text.mid(i, len).toUtf8();
        if (chunk.size() + bytes.size() > 45)
            flush();
        chunk += bytes;
        i += len - 1;
    }
    flush();
    return out;
}

// An unstructured header text (the subject): as it is when plain printable ASCII, else encoded
// words folded onto lines of their own.
QByteArray headerText(const QString& text)
{
    QString flat = text;
    flat.replace(u'\r', u' ').replace(u'\n', u' ');
    if (isPlainAscii(flat))
        return flat.toLatin1();
    return encodedWords(flat).join("\r\n ");
}

// A character an atom of a name may hold (RFC 5322 atext).
bool isAtomChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           (c < 0x80 && std::strchr("!#$%&'*+-/=?^_`{|}~", char(c)) && c != 0);
}

// The words of a name in a header: its atoms, one quoted string, or encoded words.
QList<QByteArray> nameWords(const QString& name)
{
    if (!isPlainAscii(name))
        return encodedWords(name);
    bool atoms = true;
    for (QChar c : name)
        atoms = atoms && (c == u' ' || isAtomChar(c.unicode()));
    if (atoms) {
        QList<QByteArray> out;
        for (const QString& w : name.split(u' ', Qt::SkipEmptyParts))
            out << w.toLatin1();
        return out;
    }
    QString q = name;
    q.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return {'"' + q.toLatin1() + '"'};
}

// "From:" or "To:" and its members, folded between words where a line would pass 78
// characters.
QByteArray addressHeader(const QByteArray& field, const QList<SmtpAddress>& list)
{
    QByteArray out = field + ':';
    qsizetype lineStart = 0;
    bool wordOnLine = false;
    const auto add = [&](const QByteArray& word) {
        if (wordOnLine && out.size() - lineStart + 1 + word.size() > 78) {
            out += "\r\n";
            lineStart = out.size();
        }
        out += ' ' + word;
        wordOnLine = true;
    };
    for (qsizetype i = 0; i < list.size(); ++i) {
        const SmtpAddress& a = list[i];
        QList<QByteArray> words;
        if (a.name.isEmpty()) {
            words << a.address.toUtf8();
        } else {
            words = nameWords(a.name);
            words << '<' + a.address.toUtf8() + '>';
        }
        if (i + 1 < list.size())
            words.last() += ',';
        for (const QByteArray& w : words)
            add(w);
    }
    return out;
}

// One member of a list: its span in the text and its "<" and ">" (-1 when it has none).
struct Span {
    qsizetype begin = 0, end = 0;
    qsizetype open = -1, close = -1;
};

// The members of an address list, split at "," and ";" outside quotes, comments and "<...>".
bool splitList(const QString& text, const QString& field, QList<Span>* spans, QString* why)
{
    const auto fail = [&](const QString& problem) {
        *why = QStringLiteral("the address in %1 %2").arg(field, problem);
        return false;
    };
    Span m;
    bool quoted = false;
    int comment = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c == u'\\' && (quoted || comment > 0) && i + 1 < text.size())
            c = text[++i].unicode();  // a quoted pair: the character stands for itself
        else if (quoted && c == u'"')
            quoted = false;
        else if (comment > 0 && !quoted && c == u'(')
            ++comment;
        else if (comment > 0 && !quoted && c == u')')
            --comment;
        else if (quoted || comment > 0)
            ;
        else if (c == u'"')
            quoted = true;
        else if (c == u'<' && m.open >= 0)
            return fail(m.close < 0 ? QStringLiteral("has a \"<\" inside its \"<...>\"")
                                    : QStringLiteral("has a second \"<...>\" in one address"));
        else if (c == u'<')
            m.open = i;
        else if (c == u'>' && (m.open < 0 || m.close >= 0))
            return fail(QStringLiteral("has a \">\" without its \"<\""));
        else if (c == u'>')
            m.close = i;
        else if (m.open >= 0 && m.close < 0)
            ;  // inside "<...>" only the quotes and the ">" count
        else if (c == u'(')
            comment = 1;
        else if (c == u')')
            return fail(QStringLiteral("has a \")\" without its \"(\""));
        else if (c == u',' || c == u';') {
            m.end = i;
            spans->append(m);
            m = Span{i + 1, i + 1};
        }
        if (c == u'\r' || c == u'\n')
            return fail(QStringLiteral("holds a line break"));
        if (isControl(c))
            return fail(QStringLiteral("holds a control character (%1)").arg(shown(QString(QChar(c)))));
    }
    if (quoted)
        return fail(QStringLiteral("has a quote (\") without its end"));
    if (comment > 0)
        return fail(QStringLiteral("has a \"(\" without its \")\""));
    if (m.open >= 0 && m.close < 0)
        return fail(QStringLiteral("has a \"<\" without its \">\""));
    m.end = text.size();
    spans->append(m);
    return true;
}

// A name as written: quotes and quoted pairs taken away, the rest as it stands.
QString nameText(const QString& raw)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (quoted && c == u'\\' && i + 1 < raw.size())
            out += raw[++i];
        else if (c == u'"')
            quoted = !quoted;
        else
            out += c;
    }
    return out.trimmed();
}

// An address: not empty, no blank and none of "<>(),;\" outside quotes, and an "@" after a
// quoted local part.
bool isAddress(const QString& a)
{
    if (a.isEmpty())
        return false;
    bool quoted = false, hadQuote = false;
    qsizetype quoteEnd = -1;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QChar c = a[i];
        if (quoted) {
            if (c == u'\\')
                ++i;
            else if (c == u'"') {
                quoted = false;
                quoteEnd = i;
            }
            continue;
        }
        if (c == u'"') {
            quoted = hadQuote = true;
            continue;
        }
        if (c.isSpace() || QStringView(u"<>(),;\\").contains(c))
            return false;
    }
    return !hadQuote || a.indexOf(u'@', quoteEnd) > quoteEnd;
}

// An address alone, perhaps with comments: the text outside them is the address, the text
// inside them its name.
void splitComments(const QString& raw, QString* address, QString* name)
{
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        QString& into = depth > 0 ? *name : *address;
        if (c == u'\\' && (quoted || depth > 0) && i + 1 < raw.size()) {
            if (depth == 0)
                into += c;
            into += raw[++i];
        } else if (!quoted && depth == 0 && c == u'(') {
            ++depth;
            if (!name->isEmpty())
                *name += u' ';
        } else if (!quoted && depth > 0 && c == u'(') {
            ++depth;
            into += c;
        } else if (!quoted && depth > 0 && c == u')') {
            if (--depth > 0)
                into += c;
        } else {
            if (depth == 0 && c == u'"')
                quoted = !quoted;
            into += c;
        }
    }
    *address = address->trimmed();
    *name = name->trimmed();
}

// From and To as lists; false with why when either is not as it must be.
bool mailAddresses(const SmtpMail& mail, SmtpAddress* from, QList<SmtpAddress>* to, QString* why)
{
    QList<SmtpAddress> senders;
    if (!ParseSmtpAddresses(mail.from, QStringLiteral("From"), &senders, why) ||
        !ParseSmtpAddresses(mail.to, QStringLiteral("To"), to, why))
        return false;
    if (to->isEmpty()) {
        *why = QStringLiteral("no recipient is given");
    } else if (senders.isEmpty()) {
        *why = QStringLiteral("no sender is given");
    } else if (senders.size() > 1) {
        *why = QStringLiteral("From names more than one address");
    } else {
        *from = senders.first();
        return true;
    }
    return false;
}

// The message of SmtpMessageText, its From and To read already.
QByteArray messageText(const SmtpMail& mail, const SmtpAddress& from, const QList<SmtpAddress>& to, const QDateTime& date)
{
    QByteArray m;
    const auto line = [&](const QByteArray& text) { m += text + "\r\n"; };
    // The date as RFC 5322 writes it, with the offset from UTC.
    const int offset = date.offsetFromUtc() / 60;
    const QByteArray zone = QString::asprintf("%c%02d%02d", offset < 0 ? '-' : '+', qAbs(offset) / 60, qAbs(offset) % 60).toLatin1();
    line("Date: " + QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() + zone);
    line(addressHeader("From", {from}));
    line(addressHeader("To", to));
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

struct StopState {
    const std::function<bool()>* shouldStop = nullptr;
    bool stopped = false;
    std::exception_ptr failure;  // raised by shouldStop; raised again once libcurl is out
};

int progress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* state = static_cast<StopState*>(data);
    try {
        state->stopped = (*state->shouldStop)();
    } catch (...) {
        state->failure = std::current_exception();
        state->stopped = true;
    }
    return state->stopped ? 1 : 0;
}

// Where the URL's user information begins, after "scheme://"; -1 when it has none.
qsizetype userInfoEnd(const QString& url)
{
    const qsizetype scheme = url.indexOf(QStringLiteral("://"));
    const qsizetype at = url.lastIndexOf(u'@');
    return scheme >= 0 && at > scheme ? at : -1;
}

// The server's URL without its user information.
QString shownServer(const QString& url)
{
    const qsizetype at = userInfoEnd(url);
    return at < 0 ? url : url.left(url.indexOf(QStringLiteral("://")) + 3) + url.mid(at + 1);
}

}  // namespace

bool ParseSmtpAddresses(const QString& text, const QString& field, QList<SmtpAddress>* out, QString* why)
{
    out->clear();
    QList<Span> spans;
    if (!splitList(text, field, &spans, why))
        return false;
    for (const Span& s : spans) {
        const QString member = text.mid(s.begin, s.end - s.begin).trimmed();
        if (member.isEmpty())
            continue;
        SmtpAddress a;
        if (s.open >= 0) {
            QString after, comment;  // a comment may follow the ">"
            splitComments(text.mid(s.close + 1, s.end - s.close - 1), &after, &comment);
            if (!after.isEmpty()) {
                *why = QStringLiteral("\"%1\" in %2 has text after its \">\"").arg(member, field);
                return false;
            }
            a.name = nameText(text.mid(s.begin, s.open - s.begin));
            a.address = text.mid(s.open + 1, s.close - s.open - 1).trimmed();
        } else {
            splitComments(member, &a.address, &a.name);
        }
        if (!isAddress(a.address)) {
            *why = a.address.isEmpty() ? QStringLiteral("\"%1\" in %2 has no address").arg(member, field)
                                       : QStringLiteral("\"%1\" in %2 is no address (a name goes with its address as: "
                                                        "Name <address>)")
                                             .arg(member, field);
            return false;
        }
        out->append(a);
    }
    return true;
}

QString SmtpServerUrl(const QString& server)
{
    const QString s = server.trimmed();
    if (s.startsWith(QStringLiteral("smtp://"), Qt::CaseInsensitive) ||
        s.startsWith(QStringLiteral("smtps://"), Qt::CaseInsensitive))
        return s;
    return QStringLiteral("smtp://") + s;
}

QByteArray SmtpMessageText(const SmtpMail& mail, const QDateTime& date, QString* why)
{
    SmtpAddress from;
    QList<SmtpAddress> to;
    QString problem;
    if (!mailAddresses(mail, &from, &to, &problem)) {
        if (why)
            *why = problem;
        return QByteArray();
    }
    return messageText(mail, from, to, date);
}

bool SendSmtpMail(const SmtpMail& mail, QString* error, const std::function<bool()>& shouldStop)
{
    QString why;
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (mail.server.trimmed().isEmpty())
        return fail(QStringLiteral("no SMTP server is given"));
    for (QChar c : mail.server) {
        if (isControl(c.unicode()))
            return fail(QStringLiteral("the SMTP server holds a control character (%1)").arg(shown(QString(c))));
    }
    SmtpAddress from;
    QList<SmtpAddress> to;
    if (!mailAddresses(mail, &from, &to, &why))
        return fail(why);

    TUniHttpTransfer t;
    const QString url = SmtpServerUrl(mail.server);
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray sender = '<' + from.address.toUtf8() + '>';
    TUniHttpHeaders rcpt;
    for (const SmtpAddress& r : to)
        rcpt.Append(('<' + r.address.toUtf8() + '>').constData());
    ReadState state;
    state.data = messageText(mail, from, to, QDateTime::currentDateTime());
    t.SetOption(CURLOPT_URL, urlBytes.constData());
    t.SetOption(CURLOPT_MAIL_FROM, sender.constData());
    t.SetOption(CURLOPT_MAIL_RCPT, rcpt.Handle());
    t.SetOption(CURLOPT_UPLOAD, 1L);
    t.SetOption(CURLOPT_READFUNCTION, static_cast<curl_read_callback>(readMessage));
    t.SetOption(CURLOPT_READDATA, static_cast<void*>(&state));
    t.SetOption(CURLOPT_INFILESIZE, long(state.data.size()));
    // A password goes over TLS only: with one, STARTTLS comes first or nothing does.
    const bool plainScheme = url.startsWith(QStringLiteral("smtp://"), Qt::CaseInsensitive);
    const bool credentials = userInfoEnd(url) >= 0;
    if (plainScheme)
        t.SetOption(CURLOPT_USE_SSL, long(credentials ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    StopState stop;
    if (shouldStop) {
        stop.shouldStop = &shouldStop;
        t.SetOption(CURLOPT_XFERINFOFUNCTION, static_cast<curl_xferinfo_callback>(progress));
        t.SetOption(CURLOPT_XFERINFODATA, static_cast<void*>(&stop));
        t.SetOption(CURLOPT_NOPROGRESS, 0L);
    }
    t.SetOption(CURLOPT_CONNECTTIMEOUT, 30L);
    t.SetOption(CURLOPT_TIMEOUT, 300L);
    t.SetOption(CURLOPT_NOSIGNAL, 1L);
    // The connection ends with this transfer, under its callbacks: kept for reuse, libcurl
    // would close it (QUIT, and a wait for the answer) later, where no stop reaches it.
    t.SetOption(CURLOPT_FORBID_REUSE, 1L);
    const CURLcode rc = t.Perform();
    if (stop.failure)
        std::rethrow_exception(stop.failure);
    if (rc == CURLE_OK)
        return true;
    if (stop.stopped)
        return fail(QStringLiteral("stopped"));
    long code = 0;
    t.GetInfo(CURLINFO_RESPONSE_CODE, &code);
    QString reason = t.ErrorText(rc);
    if (rc == CURLE_USE_SSL_FAILED && plainScheme && credentials) {
        reason = code >= 400 ? QStringLiteral("the server refused STARTTLS (it answered %1)").arg(code)
                             : QStringLiteral("the server does not offer STARTTLS");
        reason += QStringLiteral("; the password was not sent (it goes over TLS only: STARTTLS, or smtps://)");
    } else if (code >= 400) {
        reason += QStringLiteral(" (the server answered %1)").arg(code);
    }
    return fail(QStringLiteral("%1: %2").arg(shownServer(url), reason));
}

#include "platform/SmtpMail.h"

#include "platform/UniHttp.h"

#include <QDateTime>
#include <QLocale>
#include <QUrl>
#include <QUuid>

#include <algorithm>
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

// The longest word a header line is given: with its field's name and a separator beside it
// the line stays within RFC 5322's 998 characters. A longer run without a blank goes into
// encoded words, which are short.
constexpr qsizetype kLongestWord = 980;

bool hasLongWord(const QList<QByteArray>& words)
{
    return std::any_of(words.cbegin(), words.cend(), [](const QByteArray& w) { return w.size() > kLongestWord; });
}

// A header: its field's name and its words, one blank between each two, folded before a word
// where the line would pass 78 characters (never before an empty word, which would leave a
// line of blanks; unfolding gives the words back as they were).
QByteArray foldedHeader(const QByteArray& field, const QList<QByteArray>& words)
{
    QByteArray out = field + ':';
    qsizetype lineStart = 0;
    bool wordOnLine = false;
    for (const QByteArray& word : words) {
        if (wordOnLine && !word.isEmpty() && out.size() - lineStart + 1 + word.size() > 78) {
            out += "\r\n";
            lineStart = out.size();
        }
        out += ' ' + word;
        wordOnLine = wordOnLine || !word.isEmpty();
    }
    return out;
}

// An unstructured header (the subject): its text as it is when plain printable ASCII, folded
// at its blanks, else (or when a run without a blank is too long for a line) as encoded words.
QByteArray textHeader(const QByteArray& field, const QString& text)
{
    QString flat = text;
    flat.replace(u'\r', u' ').replace(u'\n', u' ');
    if (isPlainAscii(flat)) {
        const QList<QByteArray> words = flat.toLatin1().split(' ');
        if (!hasLongWord(words))
            return foldedHeader(field, words);
    }
    return foldedHeader(field, encodedWords(flat));
}

// A character an atom of a name may hold (RFC 5322 atext).
bool isAtomChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           (c < 0x80 && std::strchr("!#$%&'*+-/=?^_`{|}~", char(c)) && c != 0);
}

// The words of a name in a header: its atoms, one quoted string, or encoded words (also when
// an atom or the quoted string is too long for a line).
QList<QByteArray> nameWords(const QString& name)
{
    if (!isPlainAscii(name))
        return encodedWords(name);
    bool atoms = true;
    for (QChar c : name)
        atoms = atoms && (c == u' ' || isAtomChar(c.unicode()));
    QList<QByteArray> out;
    if (atoms) {
        for (const QString& w : name.split(u' ', Qt::SkipEmptyParts))
            out << w.toLatin1();
    } else {
        QString q = name;
        q.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        out << '"' + q.toLatin1() + '"';
    }
    return hasLongWord(out) ? encodedWords(name) : out;
}

// An item of an address list: one address, or a group of them (RFC 5322's "Team: a@example.org,
// b@example.org;"), none for an empty group ("undisclosed-recipients:;").
struct ListItem {
    bool isGroup = false;
    QString group;    // the group's name
    QString written;  // the group as the list writes it
    QList<SmtpAddress> members;
};

// The addresses of the items, the members of the groups in their place.
QList<SmtpAddress> addressesOf(const QList<ListItem>& items)
{
    QList<SmtpAddress> out;
    for (const ListItem& item : items)
        out += item.members;
    return out;
}

// "From:" or "To:" and its items, a group as its name, its members and the ";" that ends it.
QByteArray addressHeader(const QByteArray& field, const QList<ListItem>& items)
{
    QList<QByteArray> words;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const ListItem& item = items[i];
        if (item.isGroup) {
            words += nameWords(item.group);
            words.last() += ':';
        }
        for (qsizetype m = 0; m < item.members.size(); ++m) {
            const SmtpAddress& a = item.members[m];
            if (!a.name.isEmpty())
                words += nameWords(a.name);
            words << (a.name.isEmpty() ? a.address.toUtf8() : '<' + a.address.toUtf8() + '>');
            if (m + 1 < item.members.size())
                words.last() += ',';
        }
        if (item.isGroup)
            words.last() += ';';
        if (i + 1 < items.size())
            words.last() += ',';
    }
    return foldedHeader(field, words);
}

// One member of a list: its span in the text and its "<" and ">" (-1 when it has none).
struct Span {
    qsizetype begin = 0, end = 0;
    qsizetype open = -1, close = -1;
};

// An item of a list in the text: one member, or a group, its name before the ":" (colon >= 0)
// and its members after it; end is the "," or ";" that ends the item, or the text's end.
struct ItemSpan {
    qsizetype begin = 0, colon = -1, end = 0;
    QList<Span> members;
};

// The items of an address list, split at "," and ";" outside quotes, comments and "<...>"; a
// ":" there makes the text before it a group's name, and its members go up to a ";" (or the
// text's end).
bool splitList(const QString& text, const QString& field, QList<ItemSpan>* items, QString* why)
{
    const auto fail = [&](const QString& problem) {
        *why = QStringLiteral("the address in %1 %2").arg(field, problem);
        return false;
    };
    ItemSpan item;
    Span m;
    const auto endMember = [&](qsizetype at) {
        m.end = at;
        item.members.append(m);
        m = Span{at + 1, at + 1};
    };
    const auto endItem = [&](qsizetype at) {
        item.end = at;
        items->append(item);
        item = ItemSpan();
        item.begin = at + 1;
    };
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
        else if (c == u':' && item.colon >= 0)
            return fail(QStringLiteral("has a group inside a group (a \":\" before the \";\" that ends the first)"));
        else if (c == u':' && m.open >= 0)
            return fail(QStringLiteral("has a \":\" after a \"<...>\""));
        else if (c == u':') {
            item.colon = i;
            m = Span{i + 1, i + 1};
        } else if (c == u',' || c == u';') {
            endMember(i);
            if (item.colon < 0 || c == u';')
                endItem(i);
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
    endMember(text.size());
    endItem(text.size());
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

// An address: not empty, no blank and none of "<>(),;:\" outside quotes, and an "@" after a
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
        if (c.isSpace() || QStringView(u"<>(),;:\\").contains(c))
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

// One member of a list, its span in the text; false with why when it is no address.
bool parseMember(const QString& text, const Span& s, const QString& field, SmtpAddress* a, QString* why)
{
    const QString member = text.mid(s.begin, s.end - s.begin).trimmed();
    if (s.open >= 0) {
        QString after, comment;  // a comment may follow the ">"
        splitComments(text.mid(s.close + 1, s.end - s.close - 1), &after, &comment);
        if (!after.isEmpty()) {
            *why = QStringLiteral("\"%1\" in %2 has text after its \">\"").arg(member, field);
            return false;
        }
        a->name = nameText(text.mid(s.begin, s.open - s.begin));
        a->address = text.mid(s.open + 1, s.close - s.open - 1).trimmed();
    } else {
        splitComments(member, &a->address, &a->name);
    }
    if (!isAddress(a->address)) {
        *why = a->address.isEmpty() ? QStringLiteral("\"%1\" in %2 has no address").arg(member, field)
                                    : QStringLiteral("\"%1\" in %2 is no address (a name goes with its address as: "
                                                     "Name <address>)")
                                          .arg(member, field);
        return false;
    }
    return true;
}

// The items of an address list, empty members dropped (an empty group stays); false with why
// (naming the field) when the text is not such a list.
bool parseList(const QString& text, const QString& field, QList<ListItem>* out, QString* why)
{
    out->clear();
    QList<ItemSpan> spans;
    if (!splitList(text, field, &spans, why))
        return false;
    for (const ItemSpan& span : spans) {
        ListItem item;
        item.isGroup = span.colon >= 0;
        if (item.isGroup) {
            item.written = text.mid(span.begin, span.end - span.begin).trimmed() + u';';
            item.group = nameText(text.mid(span.begin, span.colon - span.begin));
            if (item.group.isEmpty()) {
                *why = QStringLiteral("\"%1\" in %2 is a group without its name").arg(item.written, field);
                return false;
            }
        }
        for (const Span& s : span.members) {
            if (text.mid(s.begin, s.end - s.begin).trimmed().isEmpty())
                continue;
            SmtpAddress a;
            if (!parseMember(text, s, field, &a, why))
                return false;
            item.members.append(a);
        }
        if (item.isGroup || !item.members.isEmpty())
            out->append(item);
    }
    return true;
}

// The longest address a server takes: RFC 5321's path of 256 bytes is the address in "<" ">".
constexpr qsizetype kLongestAddress = 254;

// An address as it goes to the server: its domain, when not ASCII, as its ASCII form (IDNA,
// "xn--..."), which the header gives too; false with why when the domain has none or the
// address is too long. *utf8 is set when the part before the "@" is not ASCII (the server must
// offer SMTPUTF8 for it).
bool sentAddress(SmtpAddress* a, const QString& field, bool* utf8, QString* why)
{
    const QString written = a->address;
    const qsizetype at = written.lastIndexOf(u'@');
    const QString local = at < 0 ? written : written.left(at);
    *utf8 = !isPlainAscii(local);
    if (at >= 0 && !isPlainAscii(written.mid(at + 1))) {
        const QByteArray ascii = QUrl::toAce(written.mid(at + 1));
        if (ascii.isEmpty()) {
            *why = QStringLiteral("\"%1\" in %2 has a domain that is no host name").arg(written, field);
            return false;
        }
        a->address = local + u'@' + QString::fromLatin1(ascii);
    }
    if (a->address.toUtf8().size() > kLongestAddress) {
        *why = QStringLiteral("\"%1\" in %2 is longer than an address can be (%3 bytes)").arg(written, field).arg(kLongestAddress);
        return false;
    }
    return true;
}

// From and To as the e-mail gives them: the header's items and the envelope's addresses.
struct MailAddresses {
    SmtpAddress from;
    QList<ListItem> to;
    QString needsUtf8;  // the first address, as written, that needs SMTPUTF8, and its field
};

// From and To of the mail; false with why when either is not as it must be.
bool mailAddresses(const SmtpMail& mail, MailAddresses* out, QString* why)
{
    QList<ListItem> senders;
    if (!parseList(mail.from, QStringLiteral("From"), &senders, why) || !parseList(mail.to, QStringLiteral("To"), &out->to, why))
        return false;
    const auto group = std::find_if(senders.cbegin(), senders.cend(), [](const ListItem& item) { return item.isGroup; });
    QString problem;
    QStringList emptyGroups;  // when To holds nothing else
    for (const ListItem& item : out->to)
        emptyGroups << item.written;
    if (group != senders.cend())
        problem = QStringLiteral("\"%1\" in From is a group; From is the sender's own address").arg(group->written);
    else if (out->to.isEmpty())
        problem = QStringLiteral("no recipient is given");
    else if (addressesOf(out->to).isEmpty())
        problem = QStringLiteral("no recipient is given: To holds only the empty group%1 \"%2\"")
                      .arg(emptyGroups.size() > 1 ? QStringLiteral("s") : QString(), emptyGroups.join(QStringLiteral("\", \"")));
    else if (senders.isEmpty())
        problem = QStringLiteral("no sender is given");
    else if (senders.size() > 1)
        problem = QStringLiteral("From names more than one address");
    if (!problem.isEmpty()) {
        *why = problem;
        return false;
    }
    out->from = senders.first().members.first();
    const auto send = [&](SmtpAddress* a, const QString& field) {
        bool utf8 = false;
        const QString written = a->address;
        if (!sentAddress(a, field, &utf8, why))
            return false;
        if (utf8 && out->needsUtf8.isEmpty())
            out->needsUtf8 = QStringLiteral("\"%1\" in %2").arg(written, field);
        return true;
    };
    if (!send(&out->from, QStringLiteral("From")))
        return false;
    for (ListItem& item : out->to) {
        for (SmtpAddress& a : item.members) {
            if (!send(&a, QStringLiteral("To")))
                return false;
        }
    }
    return true;
}

// The message of SmtpMessageText, its From and To read already.
QByteArray messageText(const SmtpMail& mail, const MailAddresses& addresses, const QDateTime& date)
{
    QByteArray m;
    const auto line = [&](const QByteArray& text) { m += text + "\r\n"; };
    // The date as RFC 5322 writes it, with the offset from UTC.
    const int offset = date.offsetFromUtc() / 60;
    const QByteArray zone = QString::asprintf("%c%02d%02d", offset < 0 ? '-' : '+', qAbs(offset) / 60, qAbs(offset) % 60).toLatin1();
    line("Date: " + QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() + zone);
    ListItem from;
    from.members = {addresses.from};
    line(addressHeader("From", {from}));
    line(addressHeader("To", addresses.to));
    line(textHeader("Subject", mail.subject));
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

// What the dialogue with the server showed (libcurl's record of the lines said, for which
// VERBOSE must be on): whether the last EHLO's answer offers SMTPUTF8, and the address of the
// last MAIL FROM or RCPT TO and the server's answer to it. Nothing else said is kept (AUTH
// carries credentials).
struct Dialogue {
    QString needsUtf8;  // the address that needs SMTPUTF8 (MailAddresses), empty when none does
    bool offersUtf8 = false;
    bool refusedForUtf8 = false;  // the mail was given up before MAIL FROM for want of it
    bool recipient = false;       // envelope is RCPT TO's address, else MAIL FROM's
    QByteArray envelope;          // "<address>", empty before MAIL FROM
    QByteArray answer;            // the last line of the server's answer to it
    enum class Awaiting { Other, Ehlo, Envelope } awaiting = Awaiting::Other;  // the answer to what
};

int watchDialogue(CURL*, curl_infotype type, char* data, size_t size, void* userData)
{
    auto* d = static_cast<Dialogue*>(userData);
    if (type != CURLINFO_HEADER_OUT && type != CURLINFO_HEADER_IN)
        return 0;
    for (const QByteArray& raw : QByteArray(data, qsizetype(size)).split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (type == CURLINFO_HEADER_OUT) {
            const QByteArray verb = line.left(5).toUpper();
            const qsizetype open = line.indexOf('<'), close = line.indexOf('>', open);
            d->awaiting = Dialogue::Awaiting::Other;
            if (verb == "EHLO " || verb == "HELO ") {
                d->awaiting = Dialogue::Awaiting::Ehlo;
                d->offersUtf8 = false;
            } else if ((verb == "MAIL " || verb == "RCPT ") && open >= 0 && close > open) {
                d->awaiting = Dialogue::Awaiting::Envelope;
                d->recipient = verb == "RCPT ";
                d->envelope = line.mid(open, close - open + 1);
                d->answer.clear();
            }
        } else if (d->awaiting == Dialogue::Awaiting::Ehlo) {
            // "250-SMTPUTF8" or "250 SMTPUTF8", perhaps with parameters after a blank
            const QByteArray keyword = line.mid(4).toUpper();
            d->offersUtf8 = d->offersUtf8 || keyword == "SMTPUTF8" || keyword.startsWith("SMTPUTF8 ");
        } else if (d->awaiting == Dialogue::Awaiting::Envelope) {
            d->answer = line;
        }
    }
    return 0;
}

// Called once the server has greeted, been greeted (EHLO) and perhaps turned to TLS and taken
// the login, before the mail's first command (MAIL FROM): the mail is given up here when an
// address needs SMTPUTF8 and the server does not offer it.
int beforeTheMail(void* userData, char*, char*, int, int)
{
    auto* d = static_cast<Dialogue*>(userData);
    d->refusedForUtf8 = !d->needsUtf8.isEmpty() && !d->offersUtf8;
    return d->refusedForUtf8 ? CURL_PREREQFUNC_ABORT : CURL_PREREQFUNC_OK;
}

}  // namespace

bool ParseSmtpAddresses(const QString& text, const QString& field, QList<SmtpAddress>* out, QString* why)
{
    QList<ListItem> items;
    out->clear();
    if (!parseList(text, field, &items, why))
        return false;
    *out = addressesOf(items);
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
    MailAddresses addresses;
    QString problem;
    if (!mailAddresses(mail, &addresses, &problem)) {
        if (why)
            *why = problem;
        return QByteArray();
    }
    return messageText(mail, addresses, date);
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
    MailAddresses addresses;
    if (!mailAddresses(mail, &addresses, &why))
        return fail(why);

    TUniHttpTransfer t;
    const QString url = SmtpServerUrl(mail.server);
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray sender = '<' + addresses.from.address.toUtf8() + '>';
    TUniHttpHeaders rcpt;
    for (const SmtpAddress& r : addressesOf(addresses.to))
        rcpt.Append(('<' + r.address.toUtf8() + '>').constData());
    ReadState state;
    state.data = messageText(mail, addresses, QDateTime::currentDateTime());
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
    // The dialogue is watched for what the server offers and refuses; the mail is given up
    // before MAIL FROM when it needs SMTPUTF8 and the server does not offer it.
    Dialogue dialogue;
    dialogue.needsUtf8 = addresses.needsUtf8;
    t.SetOption(CURLOPT_DEBUGFUNCTION, static_cast<curl_debug_callback>(watchDialogue));
    t.SetOption(CURLOPT_DEBUGDATA, static_cast<void*>(&dialogue));
    t.SetOption(CURLOPT_VERBOSE, 1L);
    t.SetOption(CURLOPT_PREREQFUNCTION, static_cast<curl_prereq_callback>(beforeTheMail));
    t.SetOption(CURLOPT_PREREQDATA, static_cast<void*>(&dialogue));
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
    // An address in the reason comes before the server's URL: after it, an "@" would read as
    // the end of the URL's user information to the masking of passwords in what is shown.
    const QString server = shownServer(url);
    if (dialogue.refusedForUtf8)
        return fail(QStringLiteral("%1 is not ASCII before its \"@\", which needs SMTPUTF8, and %2 does not offer it; "
                                   "nothing was sent")
                        .arg(dialogue.needsUtf8, server));
    if (dialogue.answer.startsWith('4') || dialogue.answer.startsWith('5')) {
        // A recipient refused fails the whole e-mail: libcurl gives it up before DATA.
        return fail(QStringLiteral("the %1 %2 was refused (\"%3\") by %4; the e-mail went to no one")
                        .arg(dialogue.recipient ? QStringLiteral("recipient") : QStringLiteral("sender"),
                             QString::fromUtf8(dialogue.envelope), shown(QString::fromUtf8(dialogue.answer)), server));
    }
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
    return fail(QStringLiteral("%1: %2").arg(server, reason));
}

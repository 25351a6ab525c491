/*
 * Reads and edits ini files while keeping the text of lines it does not touch, comments included.
 * IniDocument holds the text as m_lines; reindex derives from it m_info, one entry per line, and
 * the index that lookups use, so a change to m_lines must end in reindex. TIniFile ties a document
 * to a file: its Read methods go through document(), a cache checked against the file's stamp,
 * while its writing methods go through modify, which applies one change and saves the whole text.
 * Names are compared trimmed and case-folded, and lookups take the first of duplicate sections or
 * keys.
 */
#include "platform/IniFile.h"

#include "platform/Exceptions.h"
#include "platform/FileAccess.h"
#include "platform/SystemError.h"
#include "platform/TextCodec.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Blanks and control characters, as the profile functions trim them.
bool isBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

QStringView trimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

QString fold(const QString& name)
{
    return trimBlanks(name).toString().toCaseFolded();
}

// One pair of matching enclosing quotes, double or single, is dropped.
QString dequoteValue(QStringView v)
{
    // At least two characters, so a lone quote is not taken as its own partner. Only the outer
    // pair goes: "'a'" reads as 'a', single quotes kept.
    if (v.size() >= 2) {
        const QChar q = v.front();
        if ((q == u'"' || q == u'\'') && v.back() == q)
            return v.sliced(1, v.size() - 2).toString();
    }
    return v.toString();
}

QString decodeFile(const QByteArray& bytes, bool& utf8Bom)
{
    utf8Bom = bytes.startsWith("\xEF\xBB\xBF");
    return decodeByBom(bytes);
}

}  // namespace

// ---- IniDocument ---------------------------------------------------------------------------

IniDocument IniDocument::fromBytes(const QByteArray& bytes)
{
    IniDocument doc;
    const QString text = decodeFile(bytes, doc.m_utf8Bom);
    const qsizetype firstLf = text.indexOf(u'\n');
    // The first line feed decides for the whole document: "a\r\nb" has it at 2 with a carriage
    // return before it, hence CRLF. Text without any line feed gets CRLF too. toBytes ends every
    // line this way, so mixed endings become uniform.
    doc.m_eol = (firstLf > 0 && text[firstLf - 1] == u'\r') || firstLf < 0 ? QStringLiteral("\r\n")
                                                                           : QStringLiteral("\n");
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype lf = text.indexOf(u'\n', start);
        const qsizetype next = lf < 0 ? text.size() : lf + 1;
        qsizetype end = lf < 0 ? text.size() : lf;
        if (end > start && text[end - 1] == u'\r')
            --end;
        doc.m_lines.append(text.mid(start, end - start));
        start = next;
    }
    doc.reindex();
    return doc;
}

// Every line gets an ending, the last one too, even if the text read had none there. The output is
// UTF-8 whatever encoding the bytes came in; only a UTF-8 byte order mark is put back.
QByteArray IniDocument::toBytes() const
{
    QString text;
    qsizetype size = 0;
    for (const QString& l : m_lines)
        size += l.size() + m_eol.size();
    text.reserve(size);
    for (const QString& l : m_lines) {
        text += l;
        text += m_eol;
    }
    QByteArray out = m_utf8Bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    out += text.toUtf8();
    return out;
}

IniDocument::Line IniDocument::classify(const QString& text)
{
    Line line;
    const QStringView t = trimBlanks(text);
    if (t.isEmpty()) {
        line.kind = Kind::Blank;
    } else if (t.front() == u';') {
        line.kind = Kind::Comment;
    } else if (t.front() == u'[') {
        const qsizetype close = t.indexOf(u']');
        line.kind = Kind::Section;
        // Text after the first "]" is ignored, and without one the rest of the line is the name:
        // "[ A ]x" and "[A" both give "A".
        line.name = trimBlanks(close < 0 ? t.sliced(1) : t.sliced(1, close - 1)).toString();
    } else {
        // Searched in the untrimmed text because valueFrom is an offset into the stored line: "  a
        // = 1" has "=" at 4, so the value starts at 5.
        const qsizetype eq = text.indexOf(u'=');
        if (eq >= 0) {
            line.name = trimBlanks(QStringView(text).first(eq)).toString();
            if (!line.name.isEmpty()) {
                line.kind = Kind::Key;
                line.valueFrom = int(eq + 1);
            }
        }
    }
    return line;
}

// Rebuilds everything derived from m_lines. An indexed section reaches from its header to the next
// header of any name, so end is one past its last line; keys above the first header belong to no
// section and are not found.
void IniDocument::reindex()
{
    m_info.clear();
    m_info.reserve(m_lines.size());
    m_sections.clear();
    m_sectionOrder.clear();
    SectionInfo* current = nullptr;  // the section being filled; null inside duplicates
    for (int i = 0; i < int(m_lines.size()); ++i) {
        m_info.push_back(classify(m_lines[i]));
        const Line& l = m_info.back();
        if (l.kind == Kind::Section) {
            // Done before m_sections can grow below: current points into that container, and the
            // old pointer is not used after an insertion.
            if (current)
                current->end = i;
            const QString folded = l.name.toCaseFolded();
            if (m_sections.contains(folded)) {
                current = nullptr;
            } else {
                current = &m_sections[folded];
                current->header = i;
                m_sectionOrder.append(l.name);
            }
        } else if (l.kind == Kind::Key && current) {
            const QString folded = l.name.toCaseFolded();
            if (!current->keys.contains(folded))
                current->keys.insert(folded, i);
        }
    }
    if (current)
        current->end = int(m_lines.size());
}

// The pointer leads into m_sections and must not be used after the next reindex.
const IniDocument::SectionInfo* IniDocument::find(const QString& section) const
{
    auto it = m_sections.constFind(fold(section));
    return it == m_sections.constEnd() ? nullptr : &it.value();
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const
{
    const SectionInfo* s = find(section);
    if (!s)
        return std::nullopt;
    auto it = s->keys.constFind(fold(key));
    if (it == s->keys.constEnd())
        return std::nullopt;
    const QString& text = m_lines[it.value()];
    return dequoteValue(trimBlanks(QStringView(text).sliced(m_info[size_t(it.value())].valueFrom)));
}

bool IniDocument::hasSection(const QString& section) const
{
    return find(section) != nullptr;
}

QStringList IniDocument::sections() const
{
    return m_sectionOrder;
}

QStringList IniDocument::keys(const QString& section) const
{
    QStringList out;
    const SectionInfo* s = find(section);
    if (!s)
        return out;
    for (int i = s->header + 1; i < s->end; ++i) {
        const Line& l = m_info[size_t(i)];
        // Skips repeated keys: the index holds the line of the first one, so a later copy fails
        // the comparison.
        if (l.kind == Kind::Key && s->keys.value(l.name.toCaseFolded()) == i)
            out.append(l.name);
    }
    return out;
}

// Refuses names that would read back differently: a "]" would end the section name early, a "="
// the key name, and a leading ";" or "[" would turn the key line into a comment or a header. Names
// are tested trimmed, as they are written; the value is tested as given.
void IniDocument::checkWritable(const QString& section, const QString& key, const QString& value)
{
    auto hasBreak = [](QStringView s) { return s.contains(u'\n') || s.contains(u'\r'); };
    const QStringView sec = trimBlanks(section);
    const QStringView k = trimBlanks(key);
    if (hasBreak(sec) || sec.contains(u']'))
        throw Exception(QStringLiteral("Invalid ini section name \"%1\"").arg(section));
    if (k.isEmpty() || hasBreak(k) || k.contains(u'=') || k.front() == u';' || k.front() == u'[')
        throw Exception(QStringLiteral("Invalid ini key name \"%1\" in section [%2]").arg(key, section));
    if (hasBreak(value))
        throw Exception(QStringLiteral("The value of key \"%1\" in section [%2] holds a line break, "
                                       "which an ini file cannot keep")
                            .arg(key, section));
}

void IniDocument::setValue(const QString& section, const QString& key, const QString& value)
{
    checkWritable(section, key, value);
    const QString line = trimBlanks(key).toString() + u'=' + value;
    if (const SectionInfo* s = find(section)) {
        auto it = s->keys.constFind(fold(key));
        if (it != s->keys.constEnd()) {
            m_lines[it.value()] = line;
        } else {
            // The new key goes after the section's last key or unrecognised line, ahead of
            // trailing blanks and comments. With the header at 0, a key at 1, a blank at 2 and the
            // next header at 3, at becomes 2. A section without such lines gets the key right
            // below its header.
            int at = s->header + 1;
            for (int i = s->header + 1; i < s->end; ++i) {
                const Kind k = m_info[size_t(i)].kind;
                if (k == Kind::Key || k == Kind::Other)
                    at = i + 1;
            }
            m_lines.insert(at, line);
        }
    } else {
        if (!m_lines.isEmpty() && !trimBlanks(m_lines.back()).isEmpty())
            m_lines.append(QString());
        m_lines.append(u'[' + trimBlanks(section).toString() + u']');
        m_lines.append(line);
    }
    reindex();
}

void IniDocument::ensureSection(const QString& section)
{
    if (find(section))
        return;
    // The fixed key "k" passes every key test, so only the section name is judged.
    checkWritable(section, QStringLiteral("k"), QString());
    if (!m_lines.isEmpty() && !trimBlanks(m_lines.back()).isEmpty())
        m_lines.append(QString());
    m_lines.append(u'[' + trimBlanks(section).toString() + u']');
    reindex();
}

bool IniDocument::removeKey(const QString& section, const QString& key)
{
    const SectionInfo* s = find(section);
    if (!s)
        return false;
    const QString folded = fold(key);
    bool found = false;
    // Runs backwards so that a removal does not shift the lines still to be visited, and m_info
    // stays right for them until reindex. All copies in the section go; otherwise a later
    // duplicate would become the key's value.
    for (int i = s->end - 1; i > s->header; --i) {
        const Line& l = m_info[size_t(i)];
        if (l.kind == Kind::Key && l.name.toCaseFolded() == folded) {
            m_lines.removeAt(i);
            found = true;
        }
    }
    if (found)
        reindex();
    return found;
}

bool IniDocument::removeSection(const QString& section)
{
    const QString folded = fold(section);
    bool found = false;
    bool inside = false;
    QStringList kept;
    kept.reserve(m_lines.size());
    for (int i = 0; i < int(m_lines.size()); ++i) {
        const Line& l = m_info[size_t(i)];
        if (l.kind == Kind::Section) {
            // Decided anew at each header, so duplicates of the section go as well and none can
            // take its place. Everything down to the next header goes too, comments included.
            inside = l.name.toCaseFolded() == folded;
            found = found || inside;
        }
        if (!inside)
            kept.append(m_lines[i]);
    }
    if (found) {
        m_lines = std::move(kept);
        reindex();
    }
    return found;
}

// ---- TIniFile ------------------------------------------------------------------------------

TIniFile::TIniFile(const QString& fileName) : m_fileName(fileName) {}

TIniFile::FileStamp TIniFile::stampOf(const QString& fileName)
{
    FileStamp s;
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.size = st.st_size;
    // The inode tells a file put in place by renaming from the one before it, even when size and
    // modification time are equal.
    s.inode = qint64(st.st_ino);
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

IniDocument TIniFile::loadDocument(const QString& fileName)
{
    QFile f(fileName);
    if (fileName.isEmpty() || !f.open(QIODevice::ReadOnly))
        return IniDocument();
    return IniDocument::fromBytes(f.readAll());
}

const IniDocument& TIniFile::document() const
{
    // Taken before the file is read: a change between the two leaves an older stamp in the cache,
    // so the next call sees a difference and loads again.
    const FileStamp stamp = stampOf(m_fileName);
    if (m_cacheValid && m_cacheTrusted && stamp == m_cacheStamp)
        return m_cache;
    m_cache = loadDocument(m_fileName);
    m_cacheStamp = stamp;
    m_cacheValid = true;
    // File times have a coarse clock: a change made in the same tick as the one we read
    // can leave size and times alike. Only a file that was older than that when read is
    // trusted to be unchanged while its stamp is.
    const qint64 nowNs = QDateTime::currentMSecsSinceEpoch() * 1000000;
    // A file changed 1 second before the read is loaded again on the next call, one changed 3
    // seconds before is not. The later of the two times counts. A missing file needs no such wait,
    // since its appearance changes the stamp.
    m_cacheTrusted = !stamp.exists || nowNs - std::max(stamp.mtimeNs, stamp.ctimeNs) > 2000000000LL;
    return m_cache;
}

void TIniFile::saveDocument(const QString& fileName, const IniDocument& document, mode_t createMode,
                            bool forceMode, bool sync)
{
    QString reason;
    if (!writeFileAtomically(fileName, document.toBytes(), {createMode, forceMode, sync}, &reason))
        throw EInOutError(QStringLiteral("Unable to write to %1: %2").arg(fileName, reason));
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    return document().value(section, key).value_or(defaultValue);
}

// Takes an optional sign, then decimal digits, or hexadecimal ones after "$" or "0x"; anything
// else, such as "12a", gives the default. "$FF" is 255, "$FFFFFFFF" is -1 and "-$10" is -16.
int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    const std::optional<QString> v = document().value(section, key);
    if (!v)
        return defaultValue;
    QStringView t = trimBlanks(*v);
    bool negative = false;
    if (!t.isEmpty() && (t.front() == u'-' || t.front() == u'+')) {
        negative = t.front() == u'-';
        t = t.sliced(1);
    }
    bool ok = false;
    qint64 n = 0;
    if (t.startsWith(u'$') || t.startsWith(u"0x", Qt::CaseInsensitive)) {
        t = t.sliced(t.front() == u'$' ? 1 : 2);
        const qulonglong u = t.toULongLong(&ok, 16);
        if (!ok || u > 0xFFFFFFFFULL || t.isEmpty() || !t.front().isLetterOrNumber())
            return defaultValue;
        n = qint64(qint32(quint32(u)));  // hexadecimal wraps like a 32-bit word
    } else {
        if (t.isEmpty() || !t.front().isDigit())
            return defaultValue;
        n = t.toLongLong(&ok, 10);
        if (!ok)
            return defaultValue;
    }
    // Negated in 64 bits, so "-2147483648" passes the range check, while "-$80000000" becomes
    // 2147483648 and yields the default.
    if (negative)
        n = -n;
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return defaultValue;
    return int(n);
}

void TIniFile::ReadSections(QStringList& sections) const
{
    sections = document().sections();
}

QStringList TIniFile::ReadSections() const
{
    return document().sections();
}

void TIniFile::ReadSection(const QString& section, QStringList& keys) const
{
    keys = document().keys(section);
}

QStringList TIniFile::ReadSection(const QString& section) const
{
    return document().keys(section);
}

void TIniFile::ReadSectionValues(const QString& section, QStringList& lines) const
{
    lines.clear();
    for (const QString& key : ReadSection(section))
        lines.append(key + u'=' + ReadString(section, key, QString()));
}

bool TIniFile::SectionExists(const QString& section) const
{
    return document().hasSection(section);
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    return document().value(section, key).has_value();
}

// Works on a fresh load, not on m_cache. The change returns false to say that nothing was altered,
// and then the file is not written.
void TIniFile::modify(const std::function<bool(IniDocument&)>& change)
{
    IniDocument doc = loadDocument(m_fileName);
    if (!change(doc))
        return;
    saveDocument(m_fileName, doc, m_createMode);
    m_cacheValid = false;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    IniDocument::checkWritable(section, key, value);
    modify([&](IniDocument& doc) {
        doc.setValue(section, key, value);
        return true;
    });
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::EraseSection(const QString& section)
{
    // Without such a section removeSection returns false and the file stays untouched.
    modify([&](IniDocument& doc) { return doc.removeSection(section); });
}

void TIniFile::DeleteKey(const QString& section, const QString& key)
{
    modify([&](IniDocument& doc) { return doc.removeKey(section, key); });
}

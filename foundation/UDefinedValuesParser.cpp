/*
 * Fills in the "&&name" references of a script from the DEFINE items found in the same lines.
 * ParseDefines must run before ReplaceVariables, which returns at once while the item list is
 * empty. Both scan UTF-8 copies of the text, because the match offsets count bytes, and turn the
 * matched slices back into QString. The lines belong to the caller and are held by reference, so
 * they must outlive the parser.
 */
#include "foundation/UDefinedValuesParser.h"

#include "foundation/UParameterUtil.h"

#include <QSet>

namespace {

TDefinedValuesParser::AskValueFunc& defaultAskValue()
{
    static TDefinedValuesParser::AskValueFunc func;
    return func;
}

// Characters that continue a reference's name ("&&([\d|\w]+)").
bool isNameChar(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'|';
}

}  // namespace

// Copies the process-wide handler, so a later SetDefaultAskValue reaches new parsers but not this
// one.
TDefinedValuesParser::TDefinedValuesParser(QStringList& lines)
    : AskValueHandler(defaultAskValue()),
      m_lines(lines),
      m_defineExpr(std::make_unique<TPcreRegex>(QStringLiteral("DEFINE.*"))),
      m_referenceExpr(std::make_unique<TPcreRegex>(QStringLiteral(R"re(&&([\d|\w]+))re")))
{
}

TDefinedValuesParser::~TDefinedValuesParser() = default;

void TDefinedValuesParser::SetDefaultAskValue(AskValueFunc func)
{
    defaultAskValue() = std::move(func);
}

void TDefinedValuesParser::ParseDefines()
{
    m_defines.clear();
    for (const QString& line : m_lines) {
        const QByteArray subject = line.toUtf8();
        std::size_t offset = 0;
        while (m_defineExpr->match(subject, offset)) {
            const auto start = m_defineExpr->groupStart(0);
            const auto end = m_defineExpr->groupEnd(0);
            QString text = QString::fromUtf8(subject.constData() + start, end - start);
            // Each pass drops one blank beside the sign: "a = 1" becomes "a= 1", then "a=1".
            text.replace(QLatin1String(" ="), QLatin1String("="));
            text.replace(QLatin1String("= "), QLatin1String("="));
            const int count = GetParamCount(text);
            for (int j = 1; j <= count; ++j)
                m_defines << GetParam(text, j);
            // The second case steps over an empty match, which would otherwise repeat at the same
            // offset without end.
            offset = end > start ? std::size_t(end) : std::size_t(end) + 1;
        }
    }
}

// The first item with the name wins: after "a=1" and "a=2" the value is "1". Only the first "="
// splits, so "a=b=c" gives "b=c". An item without "=" is found with an empty value, which is why
// `found` is needed to tell it from an undefined name.
QString TDefinedValuesParser::Value(const QString& name, bool* found) const
{
    for (const QString& item : m_defines) {
        const qsizetype eq = item.indexOf(u'=');
        const QString itemName = eq < 0 ? item : item.left(eq);
        if (itemName.compare(name, Qt::CaseInsensitive) == 0) {
            if (found)
                *found = true;
            return eq < 0 ? QString() : item.mid(eq + 1);
        }
    }
    if (found)
        *found = false;
    return {};
}

void TDefinedValuesParser::ReplaceVariables()
{
    if (m_defines.isEmpty())
        return;
    QString text = m_lines.join(QLatin1String("\r\n"));
    const QByteArray subject = text.toUtf8();
    QStringList names;  // the references of the script, in order, each once
    QSet<QString> seen;
    std::size_t offset = 0;
    while (m_referenceExpr->match(subject, offset)) {
        const auto s = m_referenceExpr->groupStart(1);
        const auto e = m_referenceExpr->groupEnd(1);
        const QString name = QString::fromUtf8(subject.constData() + s, e - s);
        // Compared with regard to case, so "&&a" and "&&A" are two entries; each is searched below
        // in its own spelling, though both find the same item.
        if (!seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
        offset = std::size_t(m_referenceExpr->groupEnd(0));
    }
    bool changed = false;
    for (const QString& name : names) {
        bool found = false;
        const QString value = Value(name, &found);
        if (!found)
            continue;
        const QString reference = QLatin1String("&&") + name;
        QString out;
        qsizetype from = 0;
        while (true) {
            const qsizetype at = text.indexOf(reference, from);
            if (at < 0)
                break;
            const qsizetype end = at + reference.size();
            out += QStringView(text).mid(from, at - from);
            // "&&ab" is a reference to ab, never to a followed by "b".
            if (end < text.size() && isNameChar(text[end]))
                out += reference;
            else
                out += value;
            from = end;
        }
        // Each hit moves `from` past the reference, so 0 means there was none and the text stays
        // as it is.
        if (from == 0)
            continue;
        out += QStringView(text).mid(from);
        text = out;
        changed = true;
    }
    if (changed)
        m_lines = text.split(QLatin1String("\r\n"));
}

QString TDefinedValuesParser::AskValue(const QString& name) const
{
    // Calling an empty std::function would throw, so a missing handler counts as a cancelled box.
    if (!AskValueHandler)
        return {};
    return AskValueHandler(QStringLiteral("Set Value"), QStringLiteral("Enter value for \"%1\"").arg(name), QString());
}

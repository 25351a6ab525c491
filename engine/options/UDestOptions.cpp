/*
 * Keeps the ordered list of destination fields and, by field name, their formats and NULLIF texts.
 * A stored list comes in through ParseTableFieldsText and SetFieldEntries, and FieldsText writes
 * it out again. Position matters only in FieldNames; the two value lists are searched by name, so
 * a name listed twice shares one format and one NULLIF text.
 */
#include "engine/options/UDestOptions.h"

#include "foundation/UDateFormatMatcher.h"

void TFieldValueList::Set(const QString& name, const QString& value)
{
    const int i = indexOf(name);
    if (i >= 0)
        m_items[i] = {name, value};
    else
        m_items.append({name, value});
}

QString TFieldValueList::Value(const QString& name) const
{
    const int i = indexOf(name);
    return i >= 0 ? m_items[i].second : QString();
}

QStringList TFieldValueList::Lines() const
{
    QStringList lines;
    lines.reserve(m_items.size());
    for (const auto& [name, value] : m_items)
        lines.append(name + u'=' + value);
    return lines;
}

int TFieldValueList::indexOf(const QString& name) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

// The plain matcher is owned here, while DateFormatMatcher only points at it, so a descendant can
// redirect the pointer without freeing anything.
TDestOptions::TDestOptions() : m_plainMatcher(std::make_unique<TDateFormatMatcher>())
{
    DateFormatMatcher = m_plainMatcher.get();
}

TDestOptions::~TDestOptions() = default;

bool TDestOptions::SameAs(TDataConvertModel* other)
{
    auto* o = SameClass<TDestOptions>(other);
    // Lines come in the order first stored, so equal formats that were set in another order
    // compare as different.
    return FieldNames == o->FieldNames && Formats.Lines() == o->Formats.Lines() && NullIfs.Lines() == o->NullIfs.Lines();
}

void TDestOptions::PrepareConvert()
{
    // AfterLoad comes first so that PrepareWriter works with state derived from the current
    // settings.
    AfterLoad();
    PrepareWriter();
}

void TDestOptions::AddField(const QString& name, const QString& format, const QString& nullIf)
{
    // The name is appended even when empty, which keeps later fields at their positions in the
    // mapping. A format that fails the test below is dropped silently.
    FieldNames.append(name);
    if (!name.isEmpty() && !format.isEmpty() && DateFormatMatcher && DateFormatMatcher->IsDateField(name))
        Formats.Set(name, format);
    if (!nullIf.isEmpty())
        NullIfs.Set(name, nullIf);
}

void TDestOptions::AddFieldEntry(const QString& name, const QString& format, const QString& nullIf)
{
    FieldNames.append(name);
    if (!format.isEmpty())
        Formats.Set(name, format);
    if (!nullIf.isEmpty())
        NullIfs.Set(name, nullIf);
}

void TDestOptions::ClearFields()
{
    FieldNames.clear();
    Formats.Clear();
    NullIfs.Clear();
}

QString TDestOptions::FieldsText(const TFieldValueList& dbTypes) const
{
    QStringList entries;
    entries.reserve(FieldNames.size());
    for (const QString& name : FieldNames) {
        entries.append(name + u'*' + dbTypes.Value(name) + u'*' + Formats.Value(name) + u'*' + NullIfs.Value(name));
    }
    return entries.join(u'|');
}

std::vector<TDestFieldEntry> TDestOptions::ParseTableFieldsText(const QString& value)
{
    // Chosen once for the whole value: "a,Date,x" is split at the commas, but a single "*"
    // anywhere makes each comma plain text.
    QChar separator = u'*';
    if (!value.contains(u'*')) {
        if (value.contains(u','))
            separator = u',';
        else if (value.contains(u'#'))
            separator = u'#';
    }
    std::vector<TDestFieldEntry> entries;
    // An empty value still gives one empty item, and a trailing "|" gives one at the end; both are
    // refused below for having one part.
    const QStringList items = value.trimmed().split(u'|');
    entries.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString item = items[i].trimmed();
        QStringList parts = item.split(separator);
        for (QString& part : parts)
            part = part.trimmed();
        if (parts.size() < 3)
            throw Exception(QStringLiteral("field %1 \"%2\" has %3 %4; each field is written name*type*format*nullif (%5*** for a field %5 alone)")
                                .arg(i + 1)
                                .arg(item)
                                .arg(parts.size())
                                .arg(parts.size() == 1 ? QStringLiteral("part") : QStringLiteral("parts"))
                                .arg(parts[0].isEmpty() ? QStringLiteral("name") : parts[0]));
        // "a*int*NULL" gives name "a" and NULLIF "NULL" without a format. "a*date**NULL" has four
        // parts, the third empty, and gives the same; parts after the fourth are ignored.
        if (parts.size() == 3)
            entries.push_back({parts[0], QString(), parts[2]});
        else
            entries.push_back({parts[0], parts[2], parts[3]});
    }
    return entries;
}

void TDestOptions::SetFieldEntries(const std::vector<TDestFieldEntry>& entries)
{
    // Clearing also drops formats and NULLIF texts of names absent from the new entries.
    ClearFields();
    for (const TDestFieldEntry& e : entries)
        AddFieldEntry(e.Name, e.Format, e.NullIf);
}

/*
 * Translates between the names a database kind goes by, sorts platform field types into classes,
 * and turns field values, column names and connections into text. The kind and provider look-ups
 * return a name they don't recognise unchanged, so "Oracle" passes through without a branch of its
 * own. The questions about numeric types all read one table built at compile time, so their
 * answers agree with each other.
 */
#include "dataaccess/db/UDBUtil.h"

#include "platform/UniConnection.h"
#include "platform/UniQuery.h"

#include <array>

QString GetProviderNameOfKind(const QString& kind)
{
    if (kind == QLatin1String("MsSql"))
        return QStringLiteral("SQL Server");
    if (kind == QLatin1String("Mysql"))
        return QStringLiteral("MySQL");
    if (kind == QLatin1String("Postgres"))
        return QStringLiteral("PostgreSQL");
    if (kind == QLatin1String("Sqlite"))
        return QStringLiteral("SQLite");
    return kind;
}

QString GetKindOfShortName(const QString& identifier)
{
    if (identifier == QLatin1String("My"))
        return QStringLiteral("Mysql");
    if (identifier == QLatin1String("Ora"))
        return QStringLiteral("Oracle");
    if (identifier == QLatin1String("PG"))
        return QStringLiteral("Postgres");
    if (identifier == QLatin1String("Sql"))
        return QStringLiteral("MsSql");
    if (identifier == QLatin1String("Mdb"))
        return QStringLiteral("Access");
    return identifier;
}

// Matches by substring, so "Microsoft SQL Server" gives "MsSql". A kind text such as "MsSql" or
// "Oracle" matches no test and comes back as it is, its case included.
QString GetDBKind(const QString& name)
{
    const QString low = name.toLower();
    if (low.contains(QLatin1String("postgres")))
        return QStringLiteral("Postgres");
    if (low.contains(QLatin1String("sql server")))
        return QStringLiteral("MsSql");
    if (low.contains(QLatin1String("mysql")))
        return QStringLiteral("Mysql");
    if (low.contains(QLatin1String("sqlite")))
        return QStringLiteral("Sqlite");
    return name;
}

// The kind is normalised first, so "SQL Server" with the role "Dictionary" gives
// "UMsSqlDictionary.TMsSqlDictionary".
QString GetDBClassName(const QString& kind, const QString& role)
{
    const QString k = GetDBKind(kind);
    return u'U' + k + role + QStringLiteral(".T") + k + role;
}

bool IsBinaryLobFieldType(TFieldType t)
{
    return t == ftVarBytes || t == ftBlob || t == ftGraphic || t == ftOraBlob;
}

bool IsTextLobFieldType(TFieldType t)
{
    return t == ftMemo || t == ftFmtMemo || t == ftOraClob || t == ftWideMemo;
}

bool IsLobFieldType(TFieldType t)
{
    return IsBinaryLobFieldType(t) || IsTextLobFieldType(t);
}

bool IsDateTimeFieldType(TFieldType t)
{
    return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp || t == ftTimeStampOffset;
}

namespace {

struct NumericType {
    TFieldType type = ftUnknown;
    TNumberBinding binding = TNumberBinding::None;
    qint64 low = 0, high = 0;  // a whole number's range, when low < high
};

constexpr NumericType kNumericTypes[] = {
    {ftShortint, TNumberBinding::Whole, -128, 127},
    {ftByte, TNumberBinding::Whole, 0, 255},
    {ftSmallint, TNumberBinding::Whole, -32768, 32767},
    {ftWord, TNumberBinding::Whole, 0, 65535},
    {ftInteger, TNumberBinding::Whole, -2147483648LL, 2147483647LL},
    {ftAutoInc, TNumberBinding::Whole, -2147483648LL, 2147483647LL},
    {ftLongWord, TNumberBinding::Whole, 0, 4294967295LL},
    {ftLargeint, TNumberBinding::Whole},
    {ftSingle, TNumberBinding::Real},
    {ftFloat, TNumberBinding::Real},
    {ftExtended, TNumberBinding::Real},
    {ftCurrency, TNumberBinding::Real},
    {ftBCD, TNumberBinding::Real},
    {ftFMTBcd, TNumberBinding::Real},
};

// The table by type, so a question per value costs one index.
constexpr std::array<NumericType, ftSingle + 1> kNumericByType = [] {
    // Entries start with the binding None, which stays the answer for each type without a row
    // above. A row whose type lies past ftSingle would index outside the array and fail to
    // compile.
    std::array<NumericType, ftSingle + 1> byType{};
    for (const NumericType& t : kNumericTypes)
        byType[t.type] = t;
    return byType;
}();

const NumericType& numericType(TFieldType t)
{
    static constexpr NumericType none;
    // The bounds are tested before the index, since a type past ftSingle has no entry in the
    // array; it gets the None entry instead.
    return t >= 0 && t <= ftSingle ? kNumericByType[t] : none;
}

}  // namespace

bool IsNumericFieldType(TFieldType t)
{
    return numericType(t).binding != TNumberBinding::None;
}

TNumberBinding NumberBindingOf(TFieldType t)
{
    return numericType(t).binding;
}

bool WholeNumberRange(TFieldType t, qint64& low, qint64& high)
{
    const NumericType& n = numericType(t);
    // ftLargeint is a whole type but has 0 at both ends, so it is refused here too, and the
    // caller's low and high stay untouched.
    if (n.binding != TNumberBinding::Whole || n.low >= n.high)
        return false;
    low = n.low;
    high = n.high;
    return true;
}

bool IsVarcharWithLength(const QString& typeText)
{
    return typeText.contains(QLatin1String("varchar")) && typeText.contains(u'(') && typeText.contains(u')');
}

namespace {

bool digitsAt(const QString& s, qsizetype from, qsizetype count)
{
    // A text that is too short is refused before a character is read.
    if (from + count > s.size())
        return false;
    for (qsizetype i = from; i < from + count; ++i)
        if (!s[i].isDigit())
            return false;
    return true;
}

// "yyyy-mm-dd" at the start of the text
bool isIsoDate(const QString& s)
{
    return digitsAt(s, 0, 4) && s.size() >= 10 && s[4] == u'-' && digitsAt(s, 5, 2) && s[7] == u'-'
        && digitsAt(s, 8, 2);
}

// "hh:nn:ss" at position `at`
bool isIsoTime(const QString& s, qsizetype at)
{
    return digitsAt(s, at, 2) && s.size() >= at + 8 && s[at + 2] == u':' && digitsAt(s, at + 3, 2)
        && s[at + 5] == u':' && digitsAt(s, at + 6, 2);
}

}  // namespace

QString FieldValueToText(const TUniField& field)
{
    const QString text = field.AsString();
    // A null field skips the shape checks and gives whatever AsString returned.
    if (field.IsNull())
        return text;
    switch (field.DataType()) {
    case ftDate:
        // Cuts off a time that follows the date: "2024-03-05 00:00:00" becomes "2024-03-05".
        return isIsoDate(text) ? text.left(10) : text;
    case ftTime:
        return isIsoTime(text, 0) ? text.left(8) : text;
    case ftDateTime:
    case ftTimeStamp:
    case ftTimeStampOffset:
        // Position 10 may hold any separator, and whatever follows the seconds is dropped:
        // "2024-03-05T14:07:09.123" becomes "2024-03-05 14:07:09". Text of another shape is
        // returned whole.
        if (isIsoDate(text) && text.size() >= 19 && isIsoTime(text, 11))
            return text.left(10) + u' ' + text.mid(11, 8);
        return text;
    default:
        return text;
    }
}

// For example, "Unit Price/EUR" becomes "Unit_Price/EUR", is cut to "Unit_Price" and ends as
// "p_Unit_Price".
QString GetParamName(const QString& columnName)
{
    static const QString special = QStringLiteral(".-:*`\"\\@?%&~|()[]<>");
    QString s = columnName;
    s.replace(u' ', u'_');
    for (QChar c : special)
        s.replace(c, u'_');
    // Line breaks go before the last loop, which would otherwise turn them into "_".
    s.remove(u'\n');
    s.remove(u'\r');
    const qsizetype slash = s.indexOf(u'/');
    if (slash >= 0)
        s = s.left(slash);
    // The prefix counts towards the limit of 30, so at most 28 characters of the column name
    // remain.
    s = QStringLiteral("p_") + s;
    if (s.size() > 30)
        s.truncate(30);
    for (QChar& c : s)
        if (!c.isLetterOrNumber() && c != u'_')
            c = u'_';
    return s;
}

QString GetConnectionCaption(const TUniConnection& connection)
{
    QString s;
    if (!connection.Username.isEmpty())
        s += connection.Username + u'@';
    if (!connection.Server.isEmpty())
        s += connection.Server + u':';
    if (connection.Port > 0)
        s += QString::number(connection.Port) + u':';
    if (!connection.Database.isEmpty())
        s += connection.Database;
    // A missing database leaves the colon of the server or port at the end: "sa@db1:1433:" becomes
    // "sa@db1:1433".
    if (s.endsWith(u':'))
        s.chop(1);
    return s;
}

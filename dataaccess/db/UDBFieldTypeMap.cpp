/*
 * Turns a column type of one database kind into one of another in two lookups: the source kind's
 * list gives a common name, and the destination kind's list gives the column type for that name.
 * The constructor fills the lists, and the two Set calls choose one on each side; until both have
 * found a kind, ConvertType answers empty text. ConvertType carries length or precision across as
 * a suffix and lets adjustLength fit it to the destination. ConvertTypes handles whole lists and
 * skips the lookups when both database names are equal.
 */
#include "dataaccess/db/UDBFieldTypeMap.h"

#include "dataaccess/db/UFieldTypeNameMap.h"
#include "foundation/ULog.h"
#include "platform/Exceptions.h"

namespace {
// One common type with its column type for each kind. The position in perKind is the kind index,
// so the order must match the m_source and m_dest slots.
struct TypeRow {
    const char* name;
    const char* perKind[7];
};
// One line of a source list: a column type of that kind and the common name it stands for. The
// common name has to exist in kDestRows, or the lookup ends at the "other" line.
struct Pair {
    const char* from;
    const char* to;
};

// common type -> column type per kind: access, mssql, oracle, mysql, db2, postgres, sqlite
const TypeRow kDestRows[] = {
    {"char", "varchar", "char", "char", "char", "character", "char", "char"},
    {"nchar", "varchar", "nchar", "nchar", "char", "character", "char", "nchar"},
    {"varchar", "varchar", "varchar", "varchar2", "varchar", "varchar", "varchar", "varchar"},
    {"nvarchar", "varchar", "nvarchar", "nvarchar2", "nvarchar", "nvarchar", "varchar", "nvarchar"},
    {"blob", "longbinary", "varbinary(MAX)", "blob", "longblob", "blob", "bytea", "blob"},
    {"clob", "longchar", "varchar(MAX)", "clob", "longtext", "clob", "text", "clob"},
    {"nclob", "longchar", "nvarchar(MAX)", "nclob", "longtext", "dbclob", "text", "ntext"},
    {"raw", "binary", "binary", "raw", "binary", "blob", "bit varying", "bit varying"},
    {"bigint", "integer", "bigint", "number", "bigint", "bigint", "bigint", "integer"},
    {"int", "integer", "int", "number", "int", "integer", "bigint", "integer"},
    {"bit", "bit", "bit", "number(1)", "boolean", "smallint", "boolean", "boolean"},
    {"xml", "longchar", "xml", "nclob", "longtext", "clob", "xml", "xml"},
    {"date", "date", "datetime", "date", "date", "date", "date", "date"},
    {"time", "time", "datetime", "date", "time", "time", "time", "datetime"},
    {"datetime", "datetime", "datetime", "date", "datetime", "timestamp", "timestamp", "datetime"},
    {"timestamp", "timestamp", "datetime", "timestamp", "timestamp", "timestamp", "timestamp", "datetime"},
    {"real", "real", "real", "number", "real", "real", "real", "real"},
    {"double", "double", "real", "number", "double", "double", "decimal", "real"},
    {"decimal", "numeric", "decimal", "number", "decimal", "decimal", "decimal", "numeric"},
    {"float", "numeric", "float", "number", "float", "real", "real", "real"},
    {"numeric", "numeric", "numeric", "number", "numeric", "decimal", "numeric", "numeric"},
    {"money", "currency", "money", "number", "decimal", "decimal", "decimal", "numeric"},
    {"other", "varchar", "varchar", "varchar2", "varchar", "varchar", "varchar", "varchar"},
};
const Pair kSource_access[] = {
    {"varchar", "nvarchar"}, {"longchar", "nclob"}, {"byte", "int"}, {"integer", "bigint"}, {"counter", "bigint"}, {"real", "real"}, {"double", "double"}, {"numeric", "numeric"}, {"currency", "money"}, {"guid", "varchar"}, {"datetime", "datetime"}, {"date", "date"}, {"time", "time"}, {"timestamp", "timestamp"}, {"bit", "bit"}, {"longbinary", "blob"}, {"binary", "raw"},
};
// The "(MAX)" types have lines of their own because ConvertType keeps that suffix as part of the
// name. SQL Server's timestamp is a row version, not a point in time, hence varchar.
const Pair kSource_mssql[] = {
    {"bigint", "bigint"}, {"binary", "raw"}, {"bit", "bit"}, {"char", "char"}, {"datetime", "datetime"}, {"decimal", "decimal"}, {"float", "float"}, {"image", "blob"}, {"int", "int"}, {"money", "money"}, {"nchar", "nchar"}, {"ntext", "nclob"}, {"numeric", "numeric"}, {"nvarchar", "nvarchar"}, {"nvarchar(MAX)", "nclob"}, {"real", "real"}, {"smalldatetime", "datetime"}, {"smallint", "int"}, {"smallmoney", "money"}, {"sql_variant", "other"}, {"text", "clob"}, {"timestamp", "varchar"}, {"tinyint", "int"}, {"uniqueidentifier", "varchar"}, {"varbinary", "blob"}, {"varbinary(MAX)", "blob"}, {"varchar", "varchar"}, {"varchar(MAX)", "clob"}, {"xml", "xml"},
};
// Oracle's date carries a time of day, so it becomes datetime. The decimal given for number is
// only the general case; ConvertType picks out whole numbers before it reads this line.
const Pair kSource_oracle[] = {
    {"binary_double", "double"}, {"binary_float", "float"}, {"long", "blob"}, {"long raw", "clob"}, {"blob", "blob"}, {"clob", "clob"}, {"nclob", "nclob"}, {"char", "char"}, {"nchar", "nchar"}, {"varchar2", "varchar"}, {"nvarchar2", "nvarchar"}, {"date", "datetime"}, {"timestamp", "timestamp"}, {"number", "decimal"}, {"raw", "raw"},
};
// The character and text types go to the national common types (nvarchar, nclob), so a destination
// with separate Unicode columns gets those.
const Pair kSource_mysql[] = {
    {"bigint", "bigint"}, {"binary", "raw"}, {"bit", "bit"}, {"blob", "blob"}, {"bool", "bit"}, {"boolean", "bit"}, {"char", "nchar"}, {"date", "date"}, {"datetime", "datetime"}, {"decimal", "decimal"}, {"double", "double"}, {"enum", "nvarchar"}, {"float", "float"}, {"int", "int"}, {"longblob", "blob"}, {"longtext", "nclob"}, {"mediumblob", "blob"}, {"mediumint", "int"}, {"mediumtext", "nclob"}, {"numeric", "numeric"}, {"real", "real"}, {"set", "int"}, {"smallint", "int"}, {"text", "nclob"}, {"time", "time"}, {"timestamp", "timestamp"}, {"tinyblob", "blob"}, {"tinyint", "int"}, {"tinytext", "nclob"}, {"varbinary", "raw"}, {"varchar", "nvarchar"}, {"year", "int"},
};
const Pair kSource_db2[] = {
    {"smallint", "int"}, {"integer", "int"}, {"bigint", "bigint"}, {"decimal", "decimal"}, {"real", "real"}, {"double", "double"}, {"character", "char"}, {"varchar", "varchar"}, {"graphic", "nvarchar"}, {"vargraphic", "nvarchar"}, {"date", "date"}, {"time", "time"}, {"timestamp", "timestamp"}, {"blob", "blob"}, {"clob", "clob"}, {"dbclob", "nclob"}, {"long varchar", "nclob"}, {"long vargraphic", "nclob"},
};
// Several spellings share one common type: both timestamp forms lose their time zone wording, and
// serial becomes a plain int, without its automatic numbering.
const Pair kSource_postgres[] = {
    {"smallint", "int"}, {"integer", "int"}, {"bigint", "bigint"}, {"serial", "int"}, {"bigserial", "bigint"}, {"decimal", "decimal"}, {"numeric", "numeric"}, {"real", "real"}, {"double", "double"}, {"char", "nchar"}, {"varchar", "nvarchar"}, {"character varying", "nvarchar"}, {"interval", "varchar"}, {"date", "date"}, {"time", "time"}, {"timestamp", "timestamp"}, {"timestamp without time zone", "timestamp"}, {"timestamp with time zone", "timestamp"}, {"boolean", "bit"}, {"bit", "raw"}, {"bit varying", "raw"}, {"xml", "xml"}, {"text", "clob"}, {"bytea", "blob"}, {"cidr", "varchar"}, {"inet", "varchar"}, {"macaddr", "varchar"},
};
// An SQLite integer can take eight bytes, so both integer and int widen to bigint.
const Pair kSource_sqlite[] = {
    {"integer", "bigint"}, {"int", "bigint"}, {"tinyint", "int"}, {"numeric", "numeric"}, {"real", "real"}, {"float", "float"}, {"decimal", "decimal"}, {"nvarchar", "nvarchar"}, {"nchar", "nchar"}, {"varchar", "varchar"}, {"char", "char"}, {"date", "date"}, {"datetime", "datetime"}, {"text", "clob"}, {"ntext", "nclob"}, {"clob", "clob"}, {"blob", "blob"}, {"boolean", "bit"}, {"bit", "bit"},
};

template <size_t N>
void fill(TStringList& list, const Pair (&pairs)[N])
{
    // Stored as "from=to", the form in which ConvertType looks a type up by name.
    for (const Pair& p : pairs)
        list << QString::fromUtf8(p.from) + u'=' + QString::fromUtf8(p.to);
}

// Blanks around the number are accepted. On failure, which includes empty text and a number too
// large for int, value is 0.
bool isInteger(const QString& s, int& value)
{
    bool ok = false;
    value = s.trimmed().toInt(&ok);
    return ok;
}

// The text between the first "(" and the next ")"; '' when there is none.
QString between(const QString& s)
{
    const qsizetype open = s.indexOf(u'(');
    if (open < 0)
        return QString();
    const qsizetype close = s.indexOf(u')', open + 1);
    // For "char(20)" open is 4 and close is 7, so two characters from position 5 are taken: "20".
    return close < 0 ? QString() : s.mid(open + 1, close - open - 1);
}

}  // namespace

TDBFieldTypeMap::TDBFieldTypeMap()
{
    // The slot numbers are the indexes that TFieldTypeNameMap::KindIndex returns, since the Set
    // calls use its result directly. A change in the order of kinds has to be made here and in the
    // columns of kDestRows too.
    fill(m_source[0], kSource_access);
    fill(m_source[1], kSource_mssql);
    fill(m_source[2], kSource_oracle);
    fill(m_source[3], kSource_mysql);
    fill(m_source[4], kSource_db2);
    fill(m_source[5], kSource_postgres);
    fill(m_source[6], kSource_sqlite);
    for (const TypeRow& row : kDestRows)
        for (int k = 0; k < 7; ++k)
            m_dest[size_t(k)] << QString::fromUtf8(row.name) + u'=' + QString::fromUtf8(row.perKind[k]);
}

void TDBFieldTypeMap::SetSourceDBType(const QString& dbName)
{
    // The name changes even when no kind is found for it. ConvertTypes then compares the new name,
    // while the lookups still use the kind selected before.
    m_sourceDBName = dbName;
    const int k = TFieldTypeNameMap::KindIndex(dbName);
    if (k >= 0) {
        m_selectedSource = k;
        m_sourceKind = QString::fromLatin1(TFieldTypeNameMap::Kinds()[size_t(k)]);
    }
}

void TDBFieldTypeMap::SetDestDBType(const QString& dbName)
{
    m_destDBName = dbName;
    const int k = TFieldTypeNameMap::KindIndex(dbName);
    if (k >= 0) {
        m_selectedDest = k;
        m_destKind = QString::fromLatin1(TFieldTypeNameMap::Kinds()[size_t(k)]);
    }
}

// Takes the number before the first dot, after the product name if that is present: "Microsoft SQL
// Server 10.50.1600" gives 10, "8.00.194" gives 8. Text that doesn't start with a number there
// raises EConvertError, which passes through ConvertType and ConvertTypes to the caller.
int TDBFieldTypeMap::sqlServerMainVersion() const
{
    if (DestServerVersion.isEmpty())
        return 12;
    QString rest = DestServerVersion;
    const qsizetype at = rest.indexOf(QLatin1String("Microsoft SQL Server"));
    if (at >= 0)
        rest = rest.mid(at + int(qstrlen("Microsoft SQL Server")));
    const QString main = rest.trimmed().section(u'.', 0, 0).trimmed();
    bool ok = false;
    const int v = main.toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(main));
    return v;
}

TStringList TDBFieldTypeMap::ConvertTypes(const TStringList& types) const
{
    TStringList out;
    // The names are compared as given, not the kinds, so two names that differ only in case take
    // the full conversion.
    if (m_sourceDBName != m_destDBName) {
        for (qsizetype i = 0; i < types.size(); ++i)
            out << types.NameAt(i) + u'=' + ConvertType(types.ValueAt(i));
        return out;
    }
    // With equal names the types stay as they are, except for forms the destination can't take in
    // a column definition.
    for (qsizetype i = 0; i < types.size(); ++i) {
        QString t = types.ValueAt(i);
        if (m_destKind == QLatin1String("mysql")) {
            t.replace(QLatin1String("enum"), QLatin1String("varchar"));
        } else if (m_destKind == QLatin1String("mssql")) {
            // The (MAX) types came with SQL Server 2005, main version 9. Servers up to 8 get the
            // older large-object types instead.
            if (sqlServerMainVersion() <= 8) {
                const QString up = t.toUpper();
                if (up == QLatin1String("VARCHAR(MAX)"))
                    t = QStringLiteral("TEXT");
                else if (up == QLatin1String("NVARCHAR(MAX)"))
                    t = QStringLiteral("NTEXT");
                else if (up == QLatin1String("VARBINARY(MAX)"))
                    t = QStringLiteral("IMAGE");
            }
        } else if (m_destKind == QLatin1String("oracle")) {
            // "number(,)" is a number with neither precision nor scale filled in; the empty
            // brackets would not be valid SQL.
            if (t == QLatin1String("number(,)"))
                t = QStringLiteral("number");
        } else if (m_destKind == QLatin1String("postgres")) {
            if (t == QLatin1String("numeric(,)"))
                t = QStringLiteral("numeric");
            else if (t == QLatin1String("character varying()"))
                t = QStringLiteral("character varying(255)");
        }
        out << types.NameAt(i) + u'=' + t;
    }
    return out;
}

// Example, PostgreSQL to SQL Server: "character varying(300)" splits into base "character varying"
// and suffix "(300)"; the base gives nvarchar in both lookups, and the result is "nvarchar(300)".
// With 5000 instead of 300, adjustLength makes it "nvarchar(MAX)".
QString TDBFieldTypeMap::ConvertType(const QString& columnType) const
{
    if (m_selectedSource < 0 || m_selectedDest < 0)
        return QString();
    const TStringList& source = m_source[size_t(m_selectedSource)];
    const TStringList& dest = m_dest[size_t(m_selectedDest)];

    const QString whole = columnType.trimmed().toLower();
    QString base = whole;
    // The length is cut off to get the listed name, but "(max)" stays: "nvarchar(max)" is a base
    // of its own and leaves no suffix.
    if (base.contains(u'(') && !base.contains(QLatin1String("(max)")))
        base = base.left(base.indexOf(u'('));
    QString suffix;
    // The base is lower case while the column type may not be, so the search ignores case. The
    // suffix comes from the original text.
    const qsizetype at = columnType.indexOf(base, 0, Qt::CaseInsensitive);
    if (at >= 0)
        suffix = columnType.mid(at + base.size());

    QString common;
    // This test comes first, so the special cases below see only listed types. An unlisted type
    // keeps its suffix: "uuid" from PostgreSQL goes through "other" and reaches SQL Server as
    // "varchar(255)".
    if (source.IndexOfName(base) < 0) {
        common = QStringLiteral("other");
    } else if (m_sourceKind == QLatin1String("postgres") && whole == QLatin1String("numeric(,)")) {
        common = QStringLiteral("numeric");
        suffix.clear();
    } else if (m_sourceKind == QLatin1String("mssql") && whole == QLatin1String("decimal(18,0)")) {
        // Eighteen digits without decimals fit a 64-bit integer. The suffix has to go, as bigint
        // takes no precision.
        common = QStringLiteral("bigint");
        suffix.clear();
    } else if (m_sourceKind == QLatin1String("sqlite") && whole.contains(QLatin1String("varchar"))) {
        int n = 0;
        if (!isInteger(between(suffix), n))
            n = 0;
        // SQLite doesn't enforce declared lengths. Above 255 the column is treated as long text:
        // "varchar(300)" becomes clob, which is "varchar(MAX)" on SQL Server and "text" on
        // PostgreSQL.
        if (n > 255) {
            common = QStringLiteral("clob");
            suffix.clear();
        }
    } else if (m_sourceKind == QLatin1String("oracle") && base == QLatin1String("number")
               && (suffix.contains(QLatin1String(",0")) || suffix == QLatin1String("(,)"))) {
        // A scale of 0 marks a whole number: "number(10,0)" becomes bigint, while "number(10,2)"
        // falls to the last branch and stays a decimal with "(10,2)".
        common = QStringLiteral("bigint");
        suffix.clear();
    } else if (m_sourceKind == QLatin1String("oracle") && base == QLatin1String("timestamp")) {
        common = source.Value(base);
        // The fractional-second precision is dropped, so "timestamp(6)" arrives as the
        // destination's plain type.
        suffix.clear();
    } else {
        common = source.Value(base);
    }

    QString type = dest.Value(common);
    // Catches a common name for which the destination list gives nothing, so that the result
    // doesn't consist of a bare suffix.
    if (type.isEmpty())
        type = dest.Value(QStringLiteral("other"));
    // Empty brackets are dropped, and a length of 0 counts as not given: "nvarchar(0)" goes on as
    // "nvarchar(255)".
    if (suffix == QLatin1String("(,)"))
        suffix.clear();
    else if (suffix == QLatin1String("(0)"))
        suffix = QStringLiteral("(255)");
    QString result = adjustLength((type + suffix).trimmed());

    // Logged before the version step below, which writes a second line with its own result.
    TLog::Global()->Info(QStringLiteral("TDBFieldTypeMap.ConvertType: ") + m_sourceDBName + u' ' + columnType
                         + QStringLiteral(" => ") + m_destDBName + u' ' + result);

    if (m_destKind == QLatin1String("mssql")) {
        const int version = sqlServerMainVersion();
        // Has to follow adjustLength, which can itself produce a (MAX) type: for version 8,
        // "nvarchar(5000)" first becomes "nvarchar(MAX)" and then "NTEXT".
        if (version <= 8) {
            const QString up = result.toUpper();
            if (up == QLatin1String("VARCHAR(MAX)"))
                result = QStringLiteral("TEXT");
            else if (up == QLatin1String("NVARCHAR(MAX)"))
                result = QStringLiteral("NTEXT");
            else if (result == QLatin1String("VARBINARY(MAX)"))
                result = QStringLiteral("IMAGE");
            TLog::Global()->Info(QStringLiteral("For SQL Server version : ") + QString::number(version)
                                 + QStringLiteral(" => ") + result);
        }
    }
    return result;
}

// Expects the destination's type name with its suffix. A variable-length text type without a
// length gets 255, and one that is too long for the destination turns into a large-object type.
// Types without "varchar" in the name, such as "decimal(10,2)", pass unchanged.
QString TDBFieldTypeMap::adjustLength(const QString& t) const
{
    if (t == QLatin1String("varchar") || t == QLatin1String("varchar2") || t == QLatin1String("nvarchar")
        || t == QLatin1String("nvarchar2"))
        return t + QStringLiteral("(255)");
    if (!t.contains(QLatin1String("varchar")) || !t.contains(u'('))
        return t;
    const QString length = between(t);
    int n = 0;
    const bool isNumber = isInteger(length, n);
    // A length that is neither a number nor MAX can't be carried over, so "varchar(20 char)"
    // becomes "varchar(255)".
    if (!isNumber && length.compare(QLatin1String("MAX"), Qt::CaseInsensitive) != 0)
        return t.left(t.indexOf(u'(')) + QStringLiteral("(255)");
    if (!isNumber)
        return t;
    // The limits depend on the destination: Access keeps up to 255, DB2 and SQL Server up to 4000,
    // Oracle up to 2000. So "nvarchar2(2000)" stays, and "nvarchar2(2001)" becomes nclob. The
    // other kinds keep whatever number they get.
    if (m_destKind == QLatin1String("access")) {
        if (t.contains(QLatin1String("numeric")))
            return QStringLiteral("numeric");
        if (n >= 256)
            return QStringLiteral("longchar");
    } else if (m_destKind == QLatin1String("db2")) {
        if (n > 4000)
            return QStringLiteral("clob");
    } else if (m_destKind == QLatin1String("mssql")) {
        if (n > 4000)
            return t.left(t.indexOf(u'(')) + QStringLiteral("(MAX)");
    } else if (m_destKind == QLatin1String("oracle")) {
        if (n > 2000)
            return t.contains(QLatin1String("nvarchar2")) ? QStringLiteral("nclob") : QStringLiteral("clob");
    }
    return t;
}

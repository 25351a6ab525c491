/*
 * Reads a table's structure from a source database and rewrites it in place for a destination that
 * may be of another kind. Map fetches the table, gives it the destination's schema and name, and
 * hands it to MapTableInfo. There the defaults are cleaned while the source's types still stand,
 * then the types are converted, and after that defaults and indexes are checked against the new
 * types. The names and kinds of the latest run stay in members, and the type map is set anew on
 * each run.
 */
#include "dataaccess/db/UTableInfoMapper.h"

#include "dataaccess/db/UDBDictionary.h"
#include "dataaccess/db/UDBUtil.h"
#include "foundation/UBooleanText.h"
#include "foundation/ULog.h"
#include "platform/Exceptions.h"

// Works by cutting text in a fixed order: brackets, then the cast, then the quotes.
// nextval('t_id_seq'::regclass) becomes 't_id_seq'::regclass, then 't_id_seq', then t_id_seq; the
// quotes can come off only once the cast behind them is gone.
QString TTableInfoMapper::SimplifyDefaultValue(const QString& value)
{
    QString v = value;
    // A call without arguments ("now()") is an expression, not a value in brackets.
    if (!v.contains(QLatin1String("()"))) {
        if (v.contains(u'(') && v.contains(u')')) {
            // Takes what stands between the first opening bracket and the first closing one after
            // it, so ((0)) becomes (0 here, and the step below removes the bracket that is left.
            const qsizetype open = v.indexOf(u'(');
            const qsizetype close = v.indexOf(u')', open + 1);
            if (close > open)
                v = v.mid(open + 1, close - open - 1);
        }
        if (v.contains(u'('))
            v = v.mid(v.indexOf(u'(') + 1);
    }
    if (v.contains(QLatin1String("::")))
        v = v.left(v.indexOf(QLatin1String("::")));
    // The size check keeps a lone quote, which both starts and ends the text, from counting as a
    // quoted value. Inside the quotes a doubled quote stands for one: 'it''s' gives it's.
    if (v.size() >= 2 && v.startsWith(u'\'') && v.endsWith(u'\'')) {
        v = v.mid(1, v.size() - 2);
        v.replace(QLatin1String("''"), QLatin1String("'"));
    }
    TLog::Global()->Debug(QStringLiteral("TTableInfoMapper.SimplifyDefaultValue: ") + value + QStringLiteral(" => ") + v);
    return v;
}

std::unique_ptr<TTableInfo> TTableInfoMapper::Map(const QString& sourceDBName, const QString& sourceSchema,
                                                  const QString& sourceTable, const QString& destDBName,
                                                  const QString& destSchema, const QString& destTable)
{
    TLog::Global()->Debug(QStringLiteral("TTableInfoMapper.Map: ") + sourceDBName + u' ' + sourceSchema + u'.'
                          + sourceTable + QStringLiteral(" to ") + destDBName + u' ' + destSchema + u'.' + destTable);
    // SourceDictionary is null until a caller sets it, so this must come before the table is read.
    if (!SourceDictionary)
        throw Exception(QStringLiteral("TTableInfoMapper.Map: no source dictionary is set."));
    auto info = SourceDictionary->GetTableInfo(sourceSchema, sourceTable);
    info->Schema = destSchema;
    info->TableName = destTable;
    MapTableInfo(*info, sourceDBName, destDBName);
    return info;
}

void TTableInfoMapper::MapTableInfo(TTableInfo& info, const QString& sourceDBName, const QString& destDBName)
{
    m_sourceDBName = sourceDBName;
    m_destDBName = destDBName;
    m_sourceKind = GetDBKind(sourceDBName).toLower();
    m_destKind = GetDBKind(destDBName).toLower();
    // A difference in kind, not in database name, turns on the dialect steps. Simplifying
    // defaults, converting types and checking indexes also run between two databases of one kind.
    const bool differ = m_sourceKind != m_destKind;
    TLogger* log = TLog::Global();

    // Defaults by the source's kind.
    for (qsizetype i = info.DefaultValues.size() - 1; i >= 0; --i) {
        // The loop runs from the last line to the first, because a removal must not shift the
        // lines still to be visited.
        const QString name = info.DefaultValues.NameAt(i);
        const QString old = info.DefaultValues.ValueAt(i);
        QString v = SimplifyDefaultValue(old);
        if (differ) {
            const QString type = info.FieldTypes.Value(name);
            // For an integer column fed by a sequence, simplifying leaves the bare sequence name,
            // which is no value for the column, so the default is dropped. A MySQL bit default
            // such as b'1' passes through simplifying unchanged and becomes 1 here, b'0' becomes
            // 0.
            if (m_sourceKind == QLatin1String("postgres") && type.contains(QLatin1String("int"))
                && old.contains(QLatin1String("seq")))
                v.clear();
            else if (m_sourceKind == QLatin1String("mysql") && type == QLatin1String("bit"))
                v = old.contains(u'1') ? QStringLiteral("1") : QStringLiteral("0");
            if (v != old)
                log->Debug(QStringLiteral("TTableInfoMapper.ConvertDefaultValuesBySourceDBType: ") + old
                           + QStringLiteral(" => ") + v);
        }
        if (v.isEmpty())
            info.DefaultValues.removeAt(i);
        else
            info.DefaultValues[i] = name + u'=' + v;
    }

    // Types.
    TypeMap.SetSourceDBType(sourceDBName);
    TypeMap.SetDestDBType(destDBName);
    // From here on FieldTypes holds the destination's types. The loop above tests the source's
    // types and so must run before this line, the one below must run after it.
    info.FieldTypes = TypeMap.ConvertTypes(info.FieldTypes);

    // Defaults by the destination's kind.
    if (differ) {
        for (qsizetype i = info.DefaultValues.size() - 1; i >= 0; --i) {
            const QString name = info.DefaultValues.NameAt(i);
            const QString old = info.DefaultValues.ValueAt(i);
            const QString type = info.FieldTypes.Value(name);
            QString v = old;
            if (m_destKind == QLatin1String("mysql")
                && (type.contains(QLatin1String("text")) || type == QLatin1String("datetime")))
                v.clear();
            // A default of NULL says the same as no default, so its line goes.
            if (v.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
                v.clear();
            if (v != old)
                log->Debug(QStringLiteral("TTableInfoMapper.ConvertDefaultValuesByDestDBType: ") + old
                           + QStringLiteral(" => ") + v);
            if (v.isEmpty())
                info.DefaultValues.removeAt(i);
        }
        if (m_destKind == QLatin1String("mysql")) {
            int stamps = 0;
            for (qsizetype i = 0; i < info.FieldTypes.size(); ++i)
                stamps += info.FieldTypes.ValueAt(i) == QLatin1String("timestamp");
            // A single timestamp column keeps its default; from two on, each of them gets an empty
            // one.
            if (stamps > 1) {
                for (qsizetype i = 0; i < info.FieldTypes.size(); ++i)
                    if (info.FieldTypes.ValueAt(i) == QLatin1String("timestamp"))
                        info.DefaultValues.SetValue(info.FieldTypes.NameAt(i), QString());
            }
        }
    }

    // Indexes the destination cannot hold.
    for (qsizetype i = info.IndexKinds.size() - 1; i >= 0; --i) {
        const QString index = info.IndexKinds.NameAt(i);
        const QString type = info.FieldTypes.Value(info.IndexColumns.Value(index)).toLower();
        bool drop = false;
        if (m_destKind == QLatin1String("db2")) {
            bool longVarchar = false;
            if (type.contains(QLatin1String("varchar")) && type.contains(u'(')) {
                const qsizetype open = type.indexOf(u'(');
                const qsizetype close = type.indexOf(u')', open);
                bool ok = false;
                const int n = type.mid(open + 1, close - open - 1).toInt(&ok);
                // varchar(1022) keeps its index and varchar(1023) loses it. A length that does not
                // read as a whole number does not count as long.
                longVarchar = ok && n > 1022;
            }
            drop = longVarchar || type == QLatin1String("blob") || type == QLatin1String("clob")
                || type == QLatin1String("dbclob") || type == QLatin1String("long varchar")
                || type == QLatin1String("long vargraphic");
        } else if (m_destKind == QLatin1String("oracle")) {
            drop = type == QLatin1String("blob") || type == QLatin1String("clob") || type == QLatin1String("nclob");
        } else if (m_destKind == QLatin1String("mssql")) {
            drop = type.contains(QLatin1String("(max)"));
        }
        if (drop) {
            info.IndexKinds.removeAt(i);
            // The column line is found by name, since the two lists need not hold an index at the
            // same position.
            const qsizetype c = info.IndexColumns.IndexOfName(index);
            if (c >= 0)
                info.IndexColumns.removeAt(c);
        }
    }

    // What one kind wrote in its own dialect does not reach another.
    if (differ) {
        // Without its definition, an index is left to be written from its columns and kind.
        info.IndexDefinitions.clear();
        info.Constraints.clear();
    }

    // Auto-increment columns become key columns.
    for (qsizetype i = 0; i < info.AutoIncrements.size(); ++i)
        if (BooleanTextOf(info.AutoIncrements.ValueAt(i), TBooleanTextRule::CatalogueFlag))
            info.PrimaryKeys.SetValue(info.AutoIncrements.NameAt(i), QStringLiteral("-1"));
}

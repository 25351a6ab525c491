/*
 * Supplies the dialect parts that database kinds share: literal quoting, parameter markers and
 * name lists. Names pass through the virtual QuoteName, so a descendant that overrides it also
 * changes qualified names and lists.
 */
#include "dataaccess/db/UDBHelper.h"

#include "platform/Exceptions.h"

namespace {

QString literalBody(const QString& text)
{
    QString s = text;
    s.replace(u'\'', QStringLiteral("''"));
    return s;
}

}  // namespace

QString SqlStringLiteral(const QString& text)
{
    // The text "it's" becomes 'it''s', quotes included.
    return u'\'' + literalBody(text) + u'\'';
}

QString TDBHelper::QuoteString(const QString& text) const
{
    return literalBody(text);
}

QString TDBHelper::GetParamExpr(const QString& param, const QString&) const
{
    return u':' + param;
}

QString TDBHelper::GetLobParamExpr(const QString& param, const QString&) const
{
    return u':' + param;
}

QString TDBHelper::GetStringToDateFunction(TFieldType) const
{
    // A descendant that asks for a conversion function must override this method, or its first use
    // raises.
    if (NeedStringToDateFunction())
        throw Exception(QStringLiteral("Class: ") + className() + QStringLiteral(" Should implement GetStringToDateFunction"));
    return QString();
}

QString TDBHelper::GetQualifiedName(const QString& schema, const QString& table) const
{
    const QString s = schema.trimmed();
    const QString t = QuoteName(table.trimmed());
    // Schema and table are quoted separately, so the dot stays outside the quotes.
    return s.isEmpty() ? t : QuoteName(s) + u'.' + t;
}

QString TDBHelper::GetQuotedNameList(const QStringList& names) const
{
    QStringList quoted;
    quoted.reserve(names.size());
    for (const QString& n : names)
        quoted << QuoteName(n);
    return quoted.join(u',');
}

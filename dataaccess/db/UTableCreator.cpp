/*
 * Builds the SQL that creates a table and its indexes, then hands it to an executor. A design
 * passes through BuildSql, which leaves its result in CreateTableSql and IndexStatements;
 * ExecuteSql and GetSql work from those two, so a build must come before either. Initialize has to
 * run before a build, because names are quoted through DBHelper. CreateTable checks the design
 * first, while a direct call of BuildSql does not. The character lists filled in the constructor
 * serve both to clean names and to refuse them.
 */
#include "dataaccess/db/UTableCreator.h"

#include "dataaccess/db/UDBImportSettings.h"
#include "dataaccess/db/USqlExecutor.h"
#include "platform/Exceptions.h"

#include <QRandomGenerator>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

TTableCreator::TTableCreator()
{
    // Removed and forbidden characters are deleted from a cleaned name, the other two lists turn
    // into underscores. checkName looks only at ForbiddenChars and Separators, so double quotes
    // and square brackets pass it.
    RemovedChars << QStringLiteral("\"") << QStringLiteral("[") << QStringLiteral("]");
    ForbiddenChars << QStringLiteral("(") << QStringLiteral(")") << QStringLiteral("'") << QStringLiteral("#")
                   << QStringLiteral("$");
    Separators << QStringLiteral(" ") << QStringLiteral("\t") << QStringLiteral("/") << QStringLiteral(".")
               << QStringLiteral(",") << QStringLiteral(";") << QStringLiteral(":") << QStringLiteral("-")
               << QStringLiteral("+") << QStringLiteral("<br/>") << QStringLiteral("<br>");
    // The full-width parentheses become underscores, whereas the ASCII ones in ForbiddenChars
    // vanish: "a(b)" is cleaned to "ab", its full-width form to "a_b_".
    WideParentheses << QString(QChar(0xFF08)) << QString(QChar(0xFF09));
}

TTableCreator::~TTableCreator() = default;

// Calls pure virtual methods, so it cannot run from this class's own constructor, where the
// overrides of the concrete class are not yet in place.
void TTableCreator::Initialize()
{
    FillDataTypes();
    FillTypesWithoutLength();
    // A configured type replaces the DefaultType the concrete class may have set before this call;
    // an empty setting leaves that one standing.
    if (!TDBImportSettings::DefaultFieldType().isEmpty())
        DefaultType = TDBImportSettings::DefaultFieldType();
    InitDBHelper();
}

// Trims and deletes before it replaces, and cuts last, so the limit applies to the text that is
// really left. "unit price (net)" becomes "unit_price_net"; a name made only of deleted
// characters, such as "()", comes out empty.
QString TTableCreator::cleanName(const QString& name, int maxLength) const
{
    QString s = name.trimmed();
    for (const QString& c : RemovedChars)
        s.remove(c);
    for (const QString& c : ForbiddenChars)
        s.remove(c);
    for (const QString& c : Separators)
        s.replace(c, QStringLiteral("_"));
    for (const QString& c : WideParentheses)
        s.replace(c, QStringLiteral("_"));
    if (NameLength(s) > maxLength)
        s = CutName(s, maxLength);
    return NormalizeName(s);
}

QString TTableCreator::CleanTableName(const QString& name) const
{
    return cleanName(name, GetMaxTableNameLength());
}

QString TTableCreator::CleanFieldName(const QString& name) const
{
    return cleanName(name, GetMaxFieldNameLength());
}

// Without LengthInBytes the count is in UTF-16 units, so a character stored as a surrogate pair
// counts as two.
int TTableCreator::NameLength(const QString& name) const
{
    return LengthInBytes() ? int(name.toUtf8().size()) : int(name.size());
}

QString TTableCreator::CutName(const QString& name, int maxLength) const
{
    if (!LengthInBytes())
        return name.left(maxLength);
    // Whole characters only.
    QString out;
    int bytes = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // A surrogate pair is measured and copied as one piece, since half of it has no valid
        // UTF-8 form. With a limit of 4 bytes "aéé" is cut to "aé" (3 bytes), because the next é
        // would make 5.
        const qsizetype n = name[i].isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const int size = int(name.mid(i, n).toUtf8().size());
        if (bytes + size > maxLength)
            break;
        out += name.mid(i, n);
        bytes += size;
        // The loop's own increment passes one unit; this skips the second half of a pair.
        i += n - 1;
    }
    return out;
}

QString TTableCreator::checkName(const QString& name, int maxLength, const QString& what) const
{
    // Length is tested first, so a name that is both too long and full of refused characters
    // reports only its length.
    if (NameLength(name) > maxLength)
        return what + QStringLiteral(" Name length can not > ") + QString::number(maxLength)
               + (LengthInBytes() ? QStringLiteral(" bytes.") : QStringLiteral("."));
    // Quoting makes the character lists below irrelevant, so this branch returns before reaching
    // them. A tab is reported as U+0009.
    if (QuotesEveryName()) {
        // In double quotes a name may hold anything but a control character.
        for (QChar c : name)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                return what + QStringLiteral(" Name can not contain the control character U+%1.")
                                  .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0'));
        return QString();
    }
    // Gathers the refused characters so that one message names them together. They appear in list
    // order, forbidden ones ahead of separators, not in the order of the name.
    QString found;
    for (const QString& c : ForbiddenChars)
        if (name.contains(c))
            found += c + u' ';
    for (const QString& c : Separators)
        if (name.contains(c))
            found += c + u' ';
    if (found.isEmpty())
        return QString();
    return what + QStringLiteral(" Name can not contain char \" ") + found + QStringLiteral(" \".");
}

QString TTableCreator::CheckTableName(const QString& name) const
{
    return checkName(name, GetMaxTableNameLength(), QStringLiteral("Table"));
}

QString TTableCreator::CheckFieldName(const QString& name) const
{
    return checkName(name, GetMaxFieldNameLength(), QStringLiteral("Field"));
}

QString TTableCreator::CheckIndexName(const QString& name) const
{
    // Indexes and constraints have no maximum of their own; both use the one for field names.
    return checkName(name, GetMaxFieldNameLength(), QStringLiteral("Index"));
}

QString TTableCreator::CheckConstraintName(const QString& name) const
{
    return checkName(name, GetMaxFieldNameLength(), QStringLiteral("Constraint"));
}

bool TTableCreator::TakesNoLength(const QString& type) const
{
    const QString t = type.trimmed().toLower();
    for (const QString& entry : TypesWithoutLength) {
        const QString e = entry.trimmed().toLower();
        if (t == e)
            return true;
        if (e.endsWith(QLatin1String("(n)"))) {
            // The entry "bit varying(n)" gives the stem "bit varying". "bit varying (8)" matches,
            // because the rest after the stem is trimmed before the test for "(", while "bit
            // varying x(8)" does not, as its rest begins with x.
            const QString stem = e.left(e.size() - 3).trimmed();
            if (t == stem)
                return true;
            if (t.startsWith(stem) && t.endsWith(u')') && t.mid(stem.size()).trimmed().startsWith(u'('))
                return true;
        }
    }
    return false;
}

QStringList TTableCreator::SplitColumns(const QString& columns)
{
    QStringList out;
    QString current;
    int depth = 0;
    // Null while no quote is open. Inside quotes commas and parentheses are plain text, and a
    // doubled quote closes and reopens at once, so the state stays right. The text a, "b,c",
    // lower(d,e) gives three entries.
    QChar quote;
    for (QChar c : columns) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (c == u',' && depth == 0) {
            out << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    // Blank text gives an empty list, but a trailing comma gives an empty last entry: "a," yields
    // "a" and "". CheckDesign can then report the nameless column instead of it vanishing.
    if (!current.trimmed().isEmpty() || !out.isEmpty())
        out << current.trimmed();
    return out;
}

QString TTableCreator::UnquotedName(const QString& entry)
{
    const QString e = entry.trimmed();
    // At least two characters, so that a lone quote is not taken as both the opening and the
    // closing one.
    if (e.size() >= 2 && e.startsWith(u'"') && e.endsWith(u'"')) {
        QString inner = e.mid(1, e.size() - 2);
        inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
        return inner;
    }
    return e;
}

// The clause methods take no argument, so FieldInfo carries the current column to them and must be
// loaded before they are called for that column.
void TTableCreator::loadFieldInfo(const TColumnDesign& column)
{
    FieldInfo.Name = column.Name.trimmed();
    FieldInfo.TypeName = column.Type.trimmed();
    FieldInfo.NotNull = column.NotNull;
    FieldInfo.PrimaryKey = column.PrimaryKey;
    FieldInfo.AutoIncrement = column.AutoIncrement;
    FieldInfo.DefaultValue = column.Default.trimmed();
    if (FieldInfo.TypeName.isEmpty())
        FieldInfo.TypeName = DefaultType;
}

void TTableCreator::BuildSql()
{
    if (!TableInfo)
        throw Exception(QStringLiteral("TTableCreator.BuildSql: no table description is set."));
    // The description itself learns the NOT NULL its keys and unique columns imply.
    TTableDesign design = TTableDesign::FromTableInfo(*TableInfo);
    // This call works on a copy and does not hand back the NOT NULL flags it adds, so they are
    // worked out again below for TableInfo.
    BuildSql(design);
    for (const TColumnDesign& c : design.Columns)
        if (c.PrimaryKey && !TTableInfo::FlagOf(TableInfo->NotNulls, c.Name))
            TableInfo->NotNulls.SetValue(c.Name, QStringLiteral("-1"));
    for (const TIndexDesign& x : design.Indexes) {
        const QString cols = x.Columns.trimmed();
        if (x.Kind == TIndexKind::Unique && x.Definition.isEmpty() && !cols.isEmpty() && !cols.contains(u',')
            && !TTableInfo::FlagOf(TableInfo->NotNulls, cols))
            TableInfo->NotNulls.SetValue(cols, QStringLiteral("-1"));
    }
}

void TTableCreator::BuildSql(const TTableDesign& design)
{
    // Key columns, and the column of a one-column unique index designed here, cannot hold
    // NULL (an index the catalogue wrote keeps its column as the catalogue has it).
    TTableDesign d = design;
    for (TColumnDesign& c : d.Columns)
        c.NotNull = c.NotNull || c.PrimaryKey;
    for (const TIndexDesign& x : d.Indexes) {
        const QStringList cols = SplitColumns(x.Columns);
        if (x.Kind != TIndexKind::Unique || !x.Definition.isEmpty() || cols.size() != 1)
            continue;
        // An entry that names no column, such as lower(name), changes nothing here.
        for (TColumnDesign& c : d.Columns)
            if (c.Name.trimmed() == UnquotedName(cols[0]))
                c.NotNull = true;
    }

    const QString table = DBHelper->GetQualifiedName(d.Schema, d.TableName.trimmed());
    QStringList items;
    // One such column is enough to suppress the table-level key clause, since a table can have
    // only one primary key and the second would make the statement fail.
    bool keyInAType = false;
    for (const TColumnDesign& column : d.Columns) {
        loadFieldInfo(column);
        // A type text goes into the statement as it is: it must not end the statement or
        // hide the rest of it in a comment.
        if (FieldInfo.TypeName.contains(u';') || FieldInfo.TypeName.contains(QLatin1String("--"))
            || FieldInfo.TypeName.contains(QLatin1String("/*")))
            throw EConvertError(QStringLiteral("Invalid type of field \"%1\": %2").arg(FieldInfo.Name, FieldInfo.TypeName));
        keyInAType = keyInAType || FieldInfo.TypeName.toUpper().contains(QLatin1String("PRIMARY KEY"));
        QString line = DBHelper->QuoteName(FieldInfo.Name) + u' ' + FormatFieldType(FieldInfo.TypeName);
        if (!FieldInfo.DefaultValue.isEmpty())
            line += GetDefaultClause();
        if (FieldInfo.NotNull)
            line += QStringLiteral(" not null ");
        if (FieldInfo.AutoIncrement)
            line += GetAutoIncrementClause();
        items << line;
    }
    // A type written as "integer primary key" is the key already.
    const QStringList keys = d.PrimaryKeyColumns();
    if (!keys.isEmpty() && !keyInAType) {
        QString constraint = d.PrimaryKeyName;
        if (constraint.isEmpty()) {
            // Only this derived name is cut and normalized; a given PrimaryKeyName is used as it
            // stands. The table "order-items 2" gives "pk_order_items2".
            constraint = QStringLiteral("pk_") + d.TableName.trimmed();
            constraint.remove(u' ');
            constraint.replace(u'-', u'_');
            constraint = NormalizeName(CutName(constraint, GetMaxFieldNameLength()));
        }
        QStringList quoted;
        for (const QString& k : keys)
            quoted << DBHelper->QuoteName(k.trimmed());
        items << QStringLiteral("CONSTRAINT ") + DBHelper->QuoteName(constraint) + QStringLiteral(" PRIMARY KEY(")
                     + quoted.join(u',') + u')';
    }
    for (const TConstraintDesign& c : d.Constraints)
        items << QStringLiteral("CONSTRAINT ") + DBHelper->QuoteName(c.Name.trimmed()) + u' ' + c.Definition.trimmed();
    // No semicolon is added here: ExecuteSql sends the text as it is, and GetSql adds one for
    // reading.
    CreateTableSql = QStringLiteral("create table ") + table + QStringLiteral(" (") + kCrLf
                     + items.join(u',' + kCrLf) + kCrLf + u')' + GetCreateTableTail();

    IndexStatements.clear();
    // Starts empty on each build and is passed through the calls below, so that a later index
    // avoids the names of earlier ones. Names already in the database are not looked up.
    QStringList usedNames;
    for (const TIndexDesign& x : d.Indexes) {
        const QString statement = indexStatement(d, x, usedNames);
        if (!statement.isEmpty())
            IndexStatements << statement;
    }
}

QString TTableCreator::indexStatement(const TTableDesign& d, const TIndexDesign& x, QStringList& usedNames) const
{
    const QString table = DBHelper->GetQualifiedName(d.Schema, d.TableName.trimmed());
    const QString unique = x.Kind == TIndexKind::Unique ? QStringLiteral("unique ") : QString();
    // The catalogue's text follows the table name word for word, and the index name is neither cut
    // nor made unique. It is still recorded, so that indexes designed here avoid it.
    if (!x.Definition.isEmpty()) {
        usedNames << x.Name;
        return QStringLiteral("create ") + unique + QStringLiteral("index ") + DBHelper->QuoteName(x.Name) + QStringLiteral(" on ")
               + table + u' ' + x.Definition;
    }
    const QStringList columns = SplitColumns(x.Columns);
    // An index of a key column designed here adds nothing to the key's own.
    for (const QString& c : columns)
        for (const TColumnDesign& column : d.Columns)
            if (column.PrimaryKey && column.Name.trimmed() == UnquotedName(c))
                return QString();
    QString indexName = x.Name.trimmed();
    const QString tableName = d.TableName.trimmed();
    // Where index names are not per table, the table's name keeps them apart: "idx_a" on table
    // "t1" becomes "idx_a_t1", while "idx_T1" already ends with it and stays.
    if (!IndexNameIsPerTable() && !indexName.endsWith(tableName, Qt::CaseInsensitive))
        indexName += u'_' + tableName;
    indexName.remove(u' ');
    indexName = CutName(indexName, GetMaxFieldNameLength());
    indexName.replace(u'.', u'_');
    // A clash is settled by replacing the last three characters, not by adding to them, so the cut
    // above still holds: "idx_name" may become "idx_n_42". The number is random, so two builds of
    // one design can differ in such a name. Names of three characters or fewer are left alone.
    if (indexName.size() > 3) {
        while (usedNames.contains(indexName, Qt::CaseInsensitive))
            indexName = indexName.left(indexName.size() - 3) + u'_'
                        + QString::number(QRandomGenerator::global()->bounded(100));
    }
    usedNames << indexName;
    QStringList quotedCols;
    for (const QString& c : columns)
        quotedCols << DBHelper->QuoteName(c);
    return QStringLiteral("create ") + unique + QStringLiteral("index ") + DBHelper->QuoteName(NormalizeName(indexName))
           + QStringLiteral(" on ") + table + QStringLiteral(" (") + quotedCols.join(u',') + u')';
}

bool TTableCreator::ExecuteSql()
{
    if (!SqlExecutor)
        throw Exception(QStringLiteral("TTableCreator.ExecuteSql: no statement executor is set."));
    const bool ok = SqlExecutor->Execute(CreateTableSql);
    // Indexes are attempted only once the table exists, and a false result from one of them does
    // not stop the next.
    if (ok) {
        for (const QString& stmt : IndexStatements)
            SqlExecutor->Execute(stmt);
    }
    return ok;
}

bool TTableCreator::CreateTable()
{
    if (!TableInfo)
        throw Exception(QStringLiteral("TTableCreator.CreateTable: no table description is set."));
    // This path does not go through BuildSql(), so TableInfo is not given the implied NOT NULL
    // flags.
    return CreateTable(TTableDesign::FromTableInfo(*TableInfo));
}

bool TTableCreator::CreateTable(const TTableDesign& design)
{
    // A fault tests true when the check found something. Throwing here leaves the statements of an
    // earlier build in place.
    if (const TTableDesign::Fault fault = design.CheckDesign(*this))
        throw EConvertError(fault.Message);
    BuildSql(design);
    return ExecuteSql();
}

QString TTableCreator::GetSql() const
{
    // Each statement ends with ";", so the text runs as it is in psql or a SQL window.
    QString s = CreateTableSql + u';' + kCrLf;
    for (const QString& stmt : IndexStatements)
        s += stmt + u';' + kCrLf;
    return s;
}

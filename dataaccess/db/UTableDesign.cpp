/*
 * Holds a table design as rows of columns, indexes and constraints, and checks whether SQL can be
 * made from it. A grid reaches the rows by part, row and field number, and edits made that way
 * keep dependent data in step: the key's order, the flags that imply each other, the catalogue's
 * index definitions. FromTableInfo and ToTableInfo convert between the rows and the name=value
 * lists of TTableInfo, where the name alone ties the lists together. CheckDesign stops at the
 * first fault and tells which cell it lies in.
 */
#include "dataaccess/db/UTableDesign.h"

#include "dataaccess/db/UTableCreator.h"
#include "dataaccess/db/UTableInfo.h"
#include "platform/SqlLexer.h"

namespace {

const QString kUnique = QStringLiteral("UNIQUE");
const QString kNonUnique = QStringLiteral("NON_UNIQUE");

// The value of the line named exactly `name`, else of the first named so without regard to
// case (a list written by hand).
QString valueOf(const TStringList& list, const QString& name)
{
    // The exact pass comes first because two columns may differ only in case: with the lines
    // "ID=integer" and "id=text", asking for "id" must give text although the other line stands
    // first.
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.NameAt(i) == name)
            return list.ValueAt(i);
    return list.Value(name);
}

bool flagOf(const TStringList& list, const QString& name)
{
    return TTableInfo::FlagValue(valueOf(list, name));
}

QString rowText(int row)
{
    // Rows count from 0 in the code and from 1 in the messages.
    return QString::number(row + 1);
}

TTableDesign::Fault fault(const QString& message, TTableDesign::Part part, int row, int field)
{
    // The false says that the fault lies in a grid and not in the table's name; CheckDesign builds
    // the faults of the table's name itself, with true.
    return TTableDesign::Fault{message, false, part, row, field};
}

// A piece of text written into the statement as it stands.
QString clauseFault(const QString& what, const QString& text, int row)
{
    return QStringLiteral("The %1 \"%2\" must be one piece of SQL: every quote and parenthesis closed, no \";\" "
                          "and no comment, Row: %3")
        .arg(what, text, rowText(row));
}

// The first row before `row` of the same trimmed name, or -1.
template <class T>
int earlierNamed(const QList<T>& rows, int row)
{
    // The comparison respects case, so "Id" and "id" are not duplicates. Looking only at earlier
    // rows means that a pair is reported once, at its second row.
    for (int m = 0; m < row; ++m)
        if (rows[m].Name.trimmed() == rows[row].Name.trimmed())
            return m;
    return -1;
}

QString duplicateText(const char* what, const QString& name, int first, int row)
{
    return QStringLiteral("Duplicate %1 name \"%2\" at row %3 and row %4")
        .arg(QLatin1String(what), name, rowText(first), rowText(row));
}

bool startsWithKeyword(const QString& text, const QString& keyword)
{
    // The character after the keyword must not continue the word: "check(a > 0)" begins with
    // CHECK, "checked" does not.
    return text.startsWith(keyword, Qt::CaseInsensitive)
           && (text.size() == keyword.size() || !text[keyword.size()].isLetterOrNumber());
}

}  // namespace

QString TTableDesign::KindText(TIndexKind kind)
{
    return kind == TIndexKind::Unique ? kUnique : kNonUnique;
}

TIndexKind TTableDesign::KindOf(const QString& text)
{
    // Case and outer blanks do not matter, and whatever is not UNIQUE, empty text included, reads
    // as non-unique.
    return text.trimmed().compare(kUnique, Qt::CaseInsensitive) == 0 ? TIndexKind::Unique : TIndexKind::NonUnique;
}

TTableDesign TTableDesign::FromTableInfo(const TTableInfo& info)
{
    TTableDesign d;
    d.Schema = info.Schema;
    d.TableName = info.TableName;
    d.PrimaryKeyName = info.PrimaryKeyName;
    // FieldNames alone decides which columns exist and in what order; a line in another list under
    // a name missing here produces no column.
    for (const QString& name : info.FieldNames) {
        TColumnDesign c;
        c.Name = name;
        c.Type = valueOf(info.FieldTypes, name);
        c.Default = valueOf(info.DefaultValues, name);
        c.NotNull = flagOf(info.NotNulls, name);
        c.PrimaryKey = flagOf(info.PrimaryKeys, name);
        c.AutoIncrement = flagOf(info.AutoIncrements, name);
        d.Columns << c;
    }
    // The order of the lines in PrimaryKeys is the order of the key, which may differ from that of
    // the columns. Lines whose flag is off are passed over.
    for (qsizetype i = 0; i < info.PrimaryKeys.size(); ++i)
        if (flagOf(info.PrimaryKeys, info.PrimaryKeys.NameAt(i)))
            d.PrimaryKeyOrder << info.PrimaryKeys.NameAt(i);
    // IndexColumns decides which indexes exist; the kind and the definition are looked up by the
    // index's name.
    for (qsizetype i = 0; i < info.IndexColumns.size(); ++i) {
        TIndexDesign x;
        x.Name = info.IndexColumns.NameAt(i);
        x.Columns = info.IndexColumns.ValueAt(i);
        // Unique only when the description says so.
        x.Kind = KindOf(valueOf(info.IndexKinds, x.Name));
        x.Definition = valueOf(info.IndexDefinitions, x.Name);
        d.Indexes << x;
    }
    for (qsizetype i = 0; i < info.Constraints.size(); ++i)
        d.Constraints << TConstraintDesign{info.Constraints.NameAt(i), info.Constraints.ValueAt(i)};
    return d;
}

std::unique_ptr<TTableInfo> TTableDesign::ToTableInfo() const
{
    auto info = std::make_unique<TTableInfo>();
    info->Schema = Schema;
    info->TableName = TableName.trimmed();
    info->PrimaryKeyName = PrimaryKeyName;
    // SetValue leaves out a pair whose value is empty.
    for (const TColumnDesign& c : Columns) {
        // The trimmed name is the key in each list below. Lists keyed by different spellings of it
        // would no longer find each other in FromTableInfo.
        const QString name = c.Name.trimmed();
        info->FieldNames << name;
        info->FieldTypes.SetValue(name, c.Type.trimmed());
        info->NotNulls.SetValue(name, TTableInfo::FlagText(c.NotNull));
        if (c.AutoIncrement)
            info->AutoIncrements.SetValue(name, TTableInfo::FlagText(true));
        info->DefaultValues.SetValue(name, c.Default.trimmed());
    }
    // Written in key order, not column order, because FromTableInfo takes PrimaryKeyOrder from the
    // order of these lines.
    for (const QString& key : PrimaryKeyColumns())
        info->PrimaryKeys.SetValue(key.trimmed(), TTableInfo::FlagText(true));
    for (const TIndexDesign& x : Indexes) {
        const QString name = x.Name.trimmed();
        info->IndexColumns.SetValue(name, x.Columns.trimmed());
        info->IndexKinds.SetValue(name, KindText(x.Kind));
        info->IndexDefinitions.SetValue(name, x.Definition);
    }
    for (const TConstraintDesign& c : Constraints)
        info->Constraints.SetValue(c.Name.trimmed(), c.Definition.trimmed());
    return info;
}

QStringList TTableDesign::PrimaryKeyColumns() const
{
    // PrimaryKeyOrder may hold stale names, since removing a row or clearing a flag does not touch
    // it; isKey filters them out. With the order b, x, a and the flagged columns a, b, c the
    // result is b, a, c.
    QStringList keys;
    auto isKey = [this](const QString& name) {
        for (const TColumnDesign& c : Columns)
            if (c.PrimaryKey && c.Name == name)
                return true;
        return false;
    };
    for (const QString& name : PrimaryKeyOrder)
        if (isKey(name) && !keys.contains(name))
            keys << name;
    // Keys without a place in the order, such as those just ticked in the grid, follow in column
    // order.
    for (const TColumnDesign& c : Columns)
        if (c.PrimaryKey && !keys.contains(c.Name))
            keys << c.Name;
    return keys;
}

// ---- the grids' face -------------------------------------------------------------------------

int TTableDesign::RowCount(Part part) const
{
    switch (part) {
    case Part::Columns: return int(Columns.size());
    case Part::Indexes: return int(Indexes.size());
    case Part::Constraints: return int(Constraints.size());
    }
    return 0;
}

int TTableDesign::FieldCount(Part part)
{
    switch (part) {
    case Part::Columns: return ColumnFieldCount;
    case Part::Indexes: return IndexFieldCount;
    case Part::Constraints: return ConstraintFieldCount;
    }
    return 0;
}

bool TTableDesign::IsFlag(Part part, int field)
{
    // The part is tested too, because a field number has its meaning only within its part.
    return part == Part::Columns && (field == NotNull || field == PrimaryKey || field == AutoIncrement);
}

QString TTableDesign::Text(Part part, int row, int field) const
{
    // A row out of range reads as empty text, and SetText ignores it, so a grid with no current
    // row can pass -1.
    if (row < 0 || row >= RowCount(part))
        return QString();
    if (IsFlag(part, field))
        return TTableInfo::FlagText(Flag(row, field));
    switch (part) {
    case Part::Columns: {
        const TColumnDesign& c = Columns[row];
        return field == FieldName ? c.Name : field == DataType ? c.Type : field == DefaultValue ? c.Default : QString();
    }
    case Part::Indexes: {
        const TIndexDesign& x = Indexes[row];
        return field == IndexName ? x.Name : field == IndexColumns ? x.Columns : field == IndexType ? KindText(x.Kind) : QString();
    }
    case Part::Constraints: {
        const TConstraintDesign& c = Constraints[row];
        return field == ConstraintName ? c.Name : field == ConstraintDefinition ? c.Definition : QString();
    }
    }
    return QString();
}

void TTableDesign::SetText(Part part, int row, int field, const QString& text)
{
    if (row < 0 || row >= RowCount(part))
        return;
    if (IsFlag(part, field)) {
        // Only "-1" sets the flag; other text, empty included, clears it. Going through SetFlag
        // applies the rules between the flags.
        SetFlag(row, field, text == QLatin1String("-1"));
        return;
    }
    switch (part) {
    case Part::Columns: {
        TColumnDesign& c = Columns[row];
        if (field == FieldName) {
            // The key's order follows the column's new name.
            const qsizetype at = PrimaryKeyOrder.indexOf(c.Name);
            // Without this a renamed key column would move to the end of the key: with the order
            // a, b, renaming a to z would give b, z, because the old name no longer matches a
            // column.
            if (at >= 0)
                PrimaryKeyOrder[at] = text;
            c.Name = text;
        } else if (field == DataType) {
            c.Type = text;
        } else if (field == DefaultValue) {
            c.Default = text;
        }
        break;
    }
    case Part::Indexes: {
        TIndexDesign& x = Indexes[row];
        // Read through Text before the change, so that the comparison below fits whichever field
        // is set. Writing the same value again keeps Definition; a real change clears it, and from
        // then on the index is built from Columns and its column names are checked.
        const QString before = Text(part, row, field);
        if (field == IndexName)
            x.Name = text;
        else if (field == IndexColumns)
            x.Columns = text;
        else if (field == IndexType)
            x.Kind = KindOf(text);
        // What the catalogue wrote no longer describes the index.
        if (Text(part, row, field) != before)
            x.Definition.clear();
        break;
    }
    case Part::Constraints: {
        TConstraintDesign& c = Constraints[row];
        if (field == ConstraintName)
            c.Name = text;
        else if (field == ConstraintDefinition)
            c.Definition = text;
        break;
    }
    }
}

bool TTableDesign::Flag(int row, int field) const
{
    if (row < 0 || row >= Columns.size())
        return false;
    const TColumnDesign& c = Columns[row];
    return field == NotNull ? c.NotNull : field == PrimaryKey ? c.PrimaryKey : field == AutoIncrement && c.AutoIncrement;
}

void TTableDesign::SetFlag(int row, int field, bool on)
{
    if (row < 0 || row >= Columns.size())
        return;
    TColumnDesign& c = Columns[row];
    if (field == NotNull) {
        c.NotNull = on;
        // Neither a key column nor an auto-increment one may hold NULL, so allowing NULL takes
        // both flags away.
        if (!on) {
            c.PrimaryKey = false;
            c.AutoIncrement = false;
        }
    } else if (field == PrimaryKey) {
        // The rule runs one way: setting the key sets NOT NULL, but clearing the key leaves NOT
        // NULL as it is.
        c.PrimaryKey = on;
        if (on)
            c.NotNull = true;
    } else if (field == AutoIncrement) {
        c.AutoIncrement = on;
    }
}

int TTableDesign::InsertRow(Part part, int at)
{
    // A position below 0 inserts at the top and one past the end appends. The caller needs the
    // returned row, which may differ from the one it asked for.
    at = qBound(0, at, RowCount(part));
    switch (part) {
    case Part::Columns: Columns.insert(at, TColumnDesign{}); break;
    case Part::Indexes: Indexes.insert(at, TIndexDesign{}); break;
    case Part::Constraints: Constraints.insert(at, TConstraintDesign{}); break;
    }
    return at;
}

void TTableDesign::RemoveRow(Part part, int row)
{
    if (row < 0 || row >= RowCount(part))
        return;
    // Only the row itself goes. A removed key column may stay in PrimaryKeyOrder, where
    // PrimaryKeyColumns skips it, and an index designed here that still names the column is
    // reported by CheckDesign.
    switch (part) {
    case Part::Columns: Columns.removeAt(row); break;
    case Part::Indexes: Indexes.removeAt(row); break;
    case Part::Constraints: Constraints.removeAt(row); break;
    }
}

// ---- checks ----------------------------------------------------------------------------------

TTableDesign::Fault TTableDesign::CheckDesign(const TTableCreator& creator) const
{
    const QString tableName = TableName.trimmed();
    if (tableName.isEmpty())
        return Fault{QStringLiteral("Please input Table Name"), true};
    if (const QString msg = creator.CheckTableName(tableName); !msg.isEmpty())
        return Fault{msg, true};
    // Row -1, as there is no row to point at.
    if (Columns.isEmpty())
        return fault(QStringLiteral("No Field, Please add"), Part::Columns, -1, FieldName);

    for (int r = 0; r < Columns.size(); ++r) {
        const TColumnDesign& c = Columns[r];
        const QString n = rowText(r);
        const QString name = c.Name.trimmed();
        // Tested ahead of the duplicate check, so that two blank rows are reported as lacking a
        // name and not as sharing one.
        if (name.isEmpty())
            return fault(QStringLiteral("Please input Field Name, Row: ") + n, Part::Columns, r, FieldName);
        if (const QString msg = creator.CheckFieldName(name); !msg.isEmpty())
            return fault(msg + QStringLiteral(" Row: ") + n, Part::Columns, r, FieldName);
        const QString type = c.Type.trimmed();
        if (type.isEmpty())
            return fault(QStringLiteral("Please select Data Type, Row: ") + n, Part::Columns, r, DataType);
        // The fault points at the key's cell and not at the type's, though changing either one
        // would clear it.
        if (c.PrimaryKey && creator.TakesNoLength(type))
            return fault(QStringLiteral("can not set primary key to data type ") + type, Part::Columns, r, PrimaryKey);
        // The type is copied into CREATE TABLE as written, so an open quote or parenthesis would
        // swallow the clauses and columns after it.
        if (!TSqlLexer::IsClauseText(type))
            return fault(clauseFault(QStringLiteral("Data Type"), type, r), Part::Columns, r, DataType);
        if (!TSqlLexer::IsClauseText(c.Default))
            return fault(clauseFault(QStringLiteral("Default"), c.Default.trimmed(), r), Part::Columns, r, DefaultValue);
        if (const int m = earlierNamed(Columns, r); m >= 0)
            return fault(duplicateText("column", name, m, r), Part::Columns, r, FieldName);
    }

    for (int r = 0; r < Indexes.size(); ++r) {
        const TIndexDesign& x = Indexes[r];
        const QString n = rowText(r);
        const QString name = x.Name.trimmed();
        if (name.isEmpty())
            return fault(QStringLiteral("Please input Index Name, Row: ") + n, Part::Indexes, r, IndexName);
        if (const QString msg = creator.CheckIndexName(name); !msg.isEmpty())
            return fault(msg + QStringLiteral(" Row: ") + n, Part::Indexes, r, IndexName);
        if (x.Columns.trimmed().isEmpty())
            return fault(QStringLiteral("Please input Columns, Row: ") + n, Part::Indexes, r, IndexColumns);
        if (!TSqlLexer::IsClauseText(x.Columns))
            return fault(clauseFault(QStringLiteral("Columns"), x.Columns.trimmed(), r), Part::Indexes, r, IndexColumns);
        // An index with a catalogue definition is written from that text, so its columns are not
        // looked up. One designed here may name plain columns only: "a, lower(b)" fails unless a
        // column is really called lower(b).
        if (x.Definition.isEmpty()) {
            // The columns of an index designed here are names of the table's columns.
            for (const QString& entry : TTableCreator::SplitColumns(x.Columns)) {
                // Lets an entry in double quotes match the bare column name, so "Order Id" in
                // quotes finds the column Order Id. The case must agree.
                const QString column = TTableCreator::UnquotedName(entry);
                bool found = false;
                for (const TColumnDesign& c : Columns)
                    found = found || c.Name.trimmed() == column;
                if (!found)
                    return fault(QStringLiteral("The table has no column \"%1\" for the index \"%2\", Row: %3")
                                     .arg(column, name, n),
                                 Part::Indexes, r, IndexColumns);
            }
        }
        if (const int m = earlierNamed(Indexes, r); m >= 0)
            return fault(duplicateText("index", name, m, r), Part::Indexes, r, IndexName);
    }

    for (int r = 0; r < Constraints.size(); ++r) {
        const TConstraintDesign& c = Constraints[r];
        const QString n = rowText(r);
        const QString name = c.Name.trimmed();
        const QString definition = c.Definition.trimmed();
        if (name.isEmpty())
            return fault(QStringLiteral("Please input Constraint Name, Row: ") + n, Part::Constraints, r, ConstraintName);
        if (const QString msg = creator.CheckConstraintName(name); !msg.isEmpty())
            return fault(msg + QStringLiteral(" Row: ") + n, Part::Constraints, r, ConstraintName);
        if (definition.isEmpty())
            return fault(QStringLiteral("Please input Definition, Row: ") + n, Part::Constraints, r,
                         ConstraintDefinition);
        bool known = false;
        // Case is ignored. PRIMARY KEY is not accepted here, because BuildSql writes the key from
        // the column flags.
        for (const char* keyword : {"CHECK", "UNIQUE", "FOREIGN KEY", "EXCLUDE"})
            known = known || startsWithKeyword(definition, QLatin1String(keyword));
        if (!known)
            return fault(QStringLiteral("A constraint begins with CHECK, UNIQUE, FOREIGN KEY or EXCLUDE, as in "
                                        "CHECK (amount > 0), Row: ")
                             + n,
                         Part::Constraints, r, ConstraintDefinition);
        // A good beginning says nothing about the rest: "CHECK (a > 0" passes the keyword test but
        // leaves its parenthesis open, which would break the end of the statement.
        if (!TSqlLexer::IsClauseText(definition))
            return fault(clauseFault(QStringLiteral("Definition"), definition, r), Part::Constraints, r,
                         ConstraintDefinition);
        if (const int m = earlierNamed(Constraints, r); m >= 0)
            return fault(duplicateText("constraint", name, m, r), Part::Constraints, r, ConstraintName);
    }
    // An empty fault tests false, which is what lets CreateTable go on to build.
    return Fault{};
}

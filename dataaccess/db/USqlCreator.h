#pragma once
// The SQL text that writes rows into a table, built from its table structure: the DELETE that
// empties it, the INSERT or UPDATE with one named parameter per field, and for SQL files the
// same statement with the values written in as SQL literals. It also answers the writers'
// questions per field: parameter name, class (date, number, large object), NULL tests and the
// number and date conversions.
#include "dataaccess/db/UDBHelper.h"
#include "dataaccess/db/UFieldValueConverter.h"
#include "foundation/UDateFormatParser.h"
#include "foundation/UNumberFormatParser.h"
#include "platform/FieldTypes.h"
#include "platform/Object.h"
#include "platform/StringList.h"

#include <QString>

#include <memory>
#include <vector>

class TTableStruct;

// One piece of a statement: literal text, or the value expression of a field.
struct TSqlPiece {
    QString Text;
    int Field = -1;  // >= 0: the value expression of this field stands here
};

class TSqlCreator : public TObject {
    MORVANE_OBJECT(TSqlCreator)
public:
    TSqlCreator();
    ~TSqlCreator() override;

    TStringList ParamNames;
    TStringList DateFields;
    TStringList LobFields;
    TNumberFormatParser NumberParser;
    TTableStruct* TableStruct = nullptr;  // not owned
    std::unique_ptr<TDBHelper> DBHelper;
    std::vector<TNumberFormat> NumberFormats;
    // The values of the fields, from cells or texts; prepared by every refresh.
    TFieldValueConverter Values{this};

    // Takes the structure (not owned): parameter names, field classes, number formats reset,
    // the dialect helper of its database kind.
    void SetTableStruct(TTableStruct* structure);
    // Reads the structure's date formats, NULL texts and type names again (they may change
    // after SetTableStruct, for example when "auto detect" formats were detected). Writers call
    // it when they start.
    void Refresh();
    // The structure detects its date fields from the sample rows; DateFields follows it.
    void DetectDateFields(const TSampleRows& rows);

    QString GetDeleteSql() const;
    // The UPDATE text when the write mode is "update" (any case), else the INSERT text. Update
    // without the key field among the fields is refused (EConvertError), so that no UPDATE
    // without WHERE is ever built.
    QString GetWriteSql() const;
    QString GetInsertSql() const;
    QString GetUpdateSql() const;
    // The write statement as pieces: literal text and the places of the value expressions.
    std::vector<TSqlPiece> GetWriteSqlPieces() const;
    QString GetQualifiedTableName() const;
    bool IsUpdateMode() const;
    // The field that is the structure's key field (-1 when none of them is).
    int KeyFieldIndex() const;

    QString GetParamNameAt(int index) const { return ParamNames.at(index); }
    TFieldType GetFieldType(int index) const;
    bool IsDateField(const QString& name) const { return DateFields.contains(name); }
    bool IsLobField(const QString& name) const { return LobFields.contains(name); }
    bool HasLobFields() const { return !LobFields.isEmpty(); }
    // By position, without a search (for the per-value paths of the writers).
    bool IsDateFieldAt(int index) const { return m_fields[size_t(index)].isDate; }
    bool IsLobFieldAt(int index) const { return m_fields[size_t(index)].isLob; }
    // The field's database type is an interval (its values are durations).
    bool IsIntervalFieldAt(int index) const { return m_fields[size_t(index)].isInterval; }
    int FieldCount() const { return int(m_fields.size()); }

    // The field has a NULL text in the structure and the value equals it without regard to case.
    bool IsNullText(const QString& name, const QString& value) const;
    bool IsNullTextAt(int index, const QString& value) const;
    // The same for a cell: the displayed text of a number or date/time is compared without
    // the blanks its format pads it with (the spaces of "_x" and "?", a fill; the accounting
    // zero " -   " is "-"), each run of blanks inside it as one blank, as the NULL text is
    // taken; a text cell's text without the blanks its format's text section put around it
    // (TCellValue::TextPadBefore/After: "_(@_)" shows "-" as " - "), its own blanks counting;
    // any other cell's text as it stands.
    bool IsNullCellAt(int index, const TCellValue& cell, const QString& text) const;
    bool HasNullTextAt(int index) const { return m_fields[size_t(index)].hasNullText; }
    // Empty, exactly "null", "N/A" in any case, or one of the zero dates.
    static bool IsNullDateText(const QString& value);
    // The value read strictly by the structure's date parser under the field's date format;
    // false for an empty or blank value; EConvertError when it does not fit the format.
    bool ParseDateValueAt(int index, const QString& value, TDateTimeValue& out);
    // The same as the ISO text of the field's kind (date, time of day, or timestamp with the
    // offset for a field with a time zone); '' for an empty or blank value. A value without
    // the date (or time) the field needs raises EConvertError.
    QString DateValueTextAt(int index, const QString& value);
    // Number text for the target "DB" (a bound parameter) or "SQL" (a literal); the first value
    // of a column fixes the column's number format.
    QString ParseNumber(int index, const QString& value, const QString& target);

    // The value expression of field `index` in a statement (":p_x"). Dates and times are bound
    // as ISO text, so no string-to-date function stands around them.
    QString GetValueExpr(int index) const;
    // The same expression around another argument (such as "$3").
    QString GetValueExprWith(int index, const QString& argument) const;
    // "insert into <table> (<fields>) values " followed by `rows` value lists whose arguments
    // are "$1", "$2" ... in row and field order: one statement for several rows.
    QString GetMultiRowInsertSql(int rows) const;
    // The same expression with the value written in as an SQL literal (for SQL files): the
    // value the table writer binds (Values, with its NULL test), numbers and booleans bare,
    // dates and times as quoted ISO text, bytes as '\x' and hex, null for NULL; a text quoted
    // whole, line breaks and all.
    virtual QString GetLiteralValueExpr(int index, const QString& value);
    QString GetLiteralValueExpr(int index, const TCellValue& cell, const QString& text);

private:
    struct FieldInfo {
        QString name;
        QString param;
        QString dbType;
        QString dateFormat;    // as the structure holds it
        QString nullTextUpper;
        QString nullTextShown;  // the NULL text without blanks around it, inner runs as one blank
        bool hasNullText = false;
        bool noTimeZone = true;
        TFieldType type = ftUnknown;
        bool isDate = false;
        bool isLob = false;
        bool isInterval = false;
        // The dialect's expression around the parameter, looked up once per refresh: none
        // when the value stands as it is; else the expression and where ":param" sits in it
        // (-1: nowhere).
        bool plainValue = true;
        QString valueExpr;
        qsizetype paramAt = -1;
    };
    void BuildParamNames();
    void ClassifyFields();
    QString PlainValueExpr(int index, const QString& argument) const;
    std::vector<TSqlPiece> InsertPieces() const;
    std::vector<TSqlPiece> UpdatePieces() const;
    static QString Join(const std::vector<TSqlPiece>& pieces, const std::vector<QString>& exprs);

    std::vector<FieldInfo> m_fields;
};

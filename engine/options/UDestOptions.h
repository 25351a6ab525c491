#pragma once
// The destination side of one convert item: the destination field list in mapping order with
// a date format and a NULLIF text per field, and (through the descendants, which own them)
// the row writer prepared for a run.
#include "engine/options/UDataConvertModel.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TDataWriter;
class TDateFormatMatcher;

// Field name -> text, names compared without regard to case, in the order first stored. Any
// name can be a key (also one holding "=").
class TFieldValueList {
public:
    // Replaces the value of a name already present (the entry takes the new spelling).
    void Set(const QString& name, const QString& value);
    // The value, empty when the name is absent.
    QString Value(const QString& name) const;
    bool Contains(const QString& name) const { return indexOf(name) >= 0; }
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    // "name=value" lines, for descriptions and comparisons.
    QStringList Lines() const;
    bool operator==(const TFieldValueList& other) const { return m_items == other.m_items; }

private:
    int indexOf(const QString& name) const;
    QList<QPair<QString, QString>> m_items;
};

// One entry of a stored field list.
struct TDestFieldEntry {
    QString Name;
    QString Format;
    QString NullIf;
};

class TDestOptions : public TDataConvertModel {
    MORVANE_OBJECT(TDestOptions)
public:
    TDestOptions();
    ~TDestOptions() override;

    // Equal field names, formats and NULLIF texts.
    bool SameAs(TDataConvertModel* other) override;

    // Called by the descendant's constructor / destructor for the writers it owns.
    virtual void CreateWriters() {}
    virtual void FreeWriters() { DataWriter = nullptr; }
    // Chooses and sets up DataWriter.
    virtual void PrepareWriter() = 0;
    virtual QString DestText() = 0;
    virtual QString DestName() = 0;
    // Adjusts the load mode for the second and later items of a multi-item run.
    virtual void ContinueLoadType() = 0;
    // Undoes ContinueLoadType when a multi-item run ends (or begins again with its first
    // item), so the load mode the user chose is what the next run and the session file get.
    virtual void RestoreLoadType() {}
    // Fills the field list from the destination's own fields.
    virtual void FillDefaultFields() = 0;
    // Right after the source opened, with its column count: column i goes into the i-th field
    // (of the mapped fields, else of the destination's own), and the fields after the last
    // column are left out of what is written, so that the destination fills them itself
    // (their defaults) and no field gets a value no cell holds.
    virtual void FitFieldsToColumns(int columns) {}
    // Refuses, naming its key, a file this destination would write (a table's SQL file) that is
    // no file to write or is one the run reads: readAt(path) says what the run reads there
    // ("the workbook /w/a.xlsx"; empty: nothing). The session asks it once it is loaded, before
    // anything is written.
    virtual void RefuseWritingWhereRead(const std::function<QString(const QString& path)>& readAt) {}

    // AfterLoad, then PrepareWriter.
    void PrepareConvert();

    // Appends the name; keeps the format only for a named field that the matcher reports as
    // a date field, the NULLIF text when not empty.
    void AddField(const QString& name, const QString& format, const QString& nullIf);
    // Appends the name with the format and NULLIF text as given (loading a session).
    void AddFieldEntry(const QString& name, const QString& format, const QString& nullIf);
    void ClearFields();
    QString FieldName(int i) const { return FieldNames.value(i); }
    QString FieldFormat(int i) const { return Formats.Value(FieldNames.value(i)); }
    QString FieldNullIf(int i) const { return NullIfs.Value(FieldNames.value(i)); }
    int FieldCount() const { return int(FieldNames.size()); }

    // The stored form of a table destination's field list ("DestFields"): entries joined by
    // "|", each name "*" database type "*" format "*" NULLIF text. dbTypes gives the type of
    // a field (empty when unknown).
    QString FieldsText(const TFieldValueList& dbTypes) const;
    // Parses a table destination's "DestFields" value. The part separator is "*" when the
    // value holds one, else "," when it holds one, else "#" when it holds one, else "*". Entries and parts
    // are trimmed; an entry of fewer than 3 parts raises "field 2 "b" has 1 part; each field
    // is written name*type*format*nullif (b*** for a field b alone)"; 3 parts give name and NULLIF text; 4 or more name, format (part 3) and NULLIF
    // text (part 4). The type (part 2) is not read.
    static std::vector<TDestFieldEntry> ParseTableFieldsText(const QString& value);
    // Replaces the field list by the entries (AddFieldEntry for each).
    void SetFieldEntries(const std::vector<TDestFieldEntry>& entries);

    QStringList FieldNames;
    TFieldValueList Formats;
    TFieldValueList NullIfs;
    // The writer chosen by PrepareWriter; owned by the descendant.
    TDataWriter* DataWriter = nullptr;
    // Decides which fields may keep a format; a descendant points it at its own matcher.
    TDateFormatMatcher* DateFormatMatcher = nullptr;

private:
    std::unique_ptr<TDateFormatMatcher> m_plainMatcher;
};

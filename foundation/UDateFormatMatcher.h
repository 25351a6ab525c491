#pragma once
// Proposes the date format of a destination field from the sample rows of the source column
// mapped to it, and the list of formats to choose from. TDateFormatMatcher is the disabled
// matcher (no proposals); TTableDateFormatMatcher works on a destination table structure.
//
// The table structure lives in data access, above this layer; it is reached through the
// small interface IDateFieldSource, which the table structure implements.
#include "foundation/UDateFormatParser.h"
#include "platform/Object.h"

#include <QString>
#include <QStringList>

// What the matcher needs of a table structure.
class IDateFieldSource {
public:
    virtual ~IDateFieldSource() = default;
    // True for date, time, date-time, time stamp and time stamp with offset fields. A field
    // the structure does not hold raises the structure's not-found error.
    virtual bool IsDateField(const QString& fieldName) const = 0;
    // The structure's own date format parser (created for its database kind, owned by it).
    virtual TDateFormatParser& GetDateFormatParser() const = 0;
};

class TDateFormatMatcher : public TObject {
    MORVANE_OBJECT(TDateFormatMatcher)
public:
    explicit TDateFormatMatcher(IDateFieldSource* tableStruct = nullptr) {}

    // The column's format over the sample rows, by the table structure's parser.
    virtual QString DetectColumnFormat(int column, const TSampleRows& rows);
    virtual bool IsEnabled() const { return false; }
    virtual bool IsDateField(const QString& fieldName) const { return false; }
    virtual QStringList GetFormatList() const { return {}; }

    // The proposed format of a field: empty unless the matcher is enabled, the field is a
    // date field and a table structure is bound; otherwise the format detected for the column
    // (the parser's default when nothing decides).
    QString MatchFormat(const QString& fieldName, int column, const TSampleRows& rows);

protected:
    IDateFieldSource* TableStruct = nullptr;  // not owned
};

class TTableDateFormatMatcher : public TDateFormatMatcher {
    MORVANE_OBJECT(TTableDateFormatMatcher)
public:
    explicit TTableDateFormatMatcher(IDateFieldSource* tableStruct) { TableStruct = tableStruct; }

    bool IsEnabled() const override { return true; }
    bool IsDateField(const QString& fieldName) const override;
    QStringList GetFormatList() const override;
};

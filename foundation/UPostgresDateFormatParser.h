#pragma once
// The PostgreSQL date format parser: layouts become to_timestamp patterns ("YYYY-MM-DD
// HH24:MI:SS"), and values are prepared for them: local AM/PM designators and month and day
// names become English, an ISODate("...") wrapper is removed, fractions of a second are cut
// to the six digits PostgreSQL accepts, and a zone offset is dropped (column without time
// zone) or written as +HH:MM for the pattern's TZH:TZM (column with time zone).
//
// Created by name: "UPostgresDateFormatParser.TPostgresDateFormatParser".
#include "foundation/UDateFormatParser.h"
#include "foundation/UPcreRegex.h"

#include <memory>
#include <utility>
#include <vector>

class TPostgresDateFormatParser : public TDateFormatParser {
    MORVANE_OBJECT(TPostgresDateFormatParser)
public:
    TPostgresDateFormatParser();
    ~TPostgresDateFormatParser() override;

    static QString qualifiedClassName() { return QStringLiteral("UPostgresDateFormatParser.TPostgresDateFormatParser"); }
    // Makes the class findable by its qualified name (TRttiUtil::CreateObject). Runs when the
    // unit is linked in; start-up code calls it as well, which is harmless.
    static void RegisterClass();

    void AdjustValue() override;
    QString TranslateFormat(const QString& detectorName) override;
    QString GetDatabaseFormat(const QString& storedFormat) override;

private:
    // What a detector name asks of its values; worked out once per format.
    struct Traits {
        bool amPm = false;       // carries a day-half designator
        bool monthName = false;  // carries a month name
        bool dayName = false;    // starts with a day name
        bool isoDate = false;    // ISODate("...") wrapper
        bool zone = false;       // ends in a zone offset
        bool zulu = false;       // ends in Z
        bool micro = false;      // more than three fraction digits
    };
    const Traits& traitsOf(const QString& detectorName);
    void adjustZone(bool zoneFormat, bool zuluFormat);
    void cutFraction();

    // Traits of the formats met lately (one per date column, a few at most).
    std::vector<std::pair<QString, Traits>> m_recentTraits;

    std::unique_ptr<TPcreRegex> m_offset;  // a zone offset at the end of a value
    QByteArray m_subject;
};

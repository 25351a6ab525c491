#pragma once
// Names the layout of one date or time value written as text. An ordered table of regular
// expressions is tried against the value (ASCII letters upper-cased first); the first entry
// whose pattern matches gives the layout's name, in the vocabulary of database date patterns
// ("yyyy-mm-dd hh24:mi:ss", "mon dd, yyyy", ...), or "Excel Date"/"Excel Time"/"Excel DateTime"
// for spreadsheet serial numbers, "ISODate", and "Cannot Detect" when nothing matches.
//
// Every pattern is compiled once, when the detector is created, so Detect can run per value.
#include "foundation/UPcreRegex.h"
#include "platform/Object.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

struct TDateFormatEntry {
    QString Pattern;
    QString Name;
};

class TDateFormatDetector : public TObject {
    MORVANE_OBJECT(TDateFormatDetector)
public:
    TDateFormatDetector();
    ~TDateFormatDetector() override;

    // "Cannot Detect": the name given to a value no layout matches.
    static QString cannotDetect() { return QStringLiteral("Cannot Detect"); }

    // The layout name of the value; never fails.
    virtual QString Detect(const QString& value);
    // The position in Formats() of the first entry at or after `from` whose pattern matches
    // the value; -1 when none does.
    int DetectIndex(const QString& value, int from = 0);
    // One flag per entry of Formats(): whether its pattern matches the value.
    void MatchAll(const QString& value, std::vector<char>& matches);

    // The table in matching order; built once and never changed.
    const std::vector<TDateFormatEntry>& Formats() const { return m_formats; }

private:
    void BuildFormatTable();
    // Writes the upper-cased UTF-8 value into m_subject.
    void Prepare(const QString& value);

    std::vector<TDateFormatEntry> m_formats;
    std::vector<std::unique_ptr<TPcreRegex>> m_compiled;
    QByteArray m_subject;  // reused per call: the upper-cased UTF-8 value
};

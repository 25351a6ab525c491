#pragma once
// The base of every option model of a conversion session. A model keeps its settings as keys
// of one section of the session file: it writes them (each key written in place, nothing
// removed), reads them back (a missing key gives its default), compares itself with another
// model of its own class (to tell whether a session changed), re-derives state after a load
// and describes itself for the debug log.
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/Object.h"

#include <QString>

class TDataConvertModel : public TObject {
    MORVANE_OBJECT(TDataConvertModel)
public:
    TDataConvertModel() = default;

    virtual void SaveToFile(const QString& fileName, const QString& section) = 0;
    virtual void LoadFromFile(const QString& fileName, const QString& section) = 0;
    // True when the other model (of the same class; EInvalidCast otherwise) holds equal settings.
    virtual bool SameAs(TDataConvertModel* other) = 0;
    // Called by the session right after each LoadFromFile.
    virtual void AfterLoad() {}
    // The settings for the debug log, a line each (a value's line breaks stay inside its line).
    virtual QStringList Describe();

    // The text "-1" / "0" that some keys hold for a boolean (others hold "1" / "0").
    static QString BoolToText(bool value) { return value ? QStringLiteral("-1") : QStringLiteral("0"); }
    // The file name made absolute against the current folder, as loading opens it.
    static QString AbsoluteFileName(const QString& fileName);

    // Where a model's keys were read from, so that a check at run time names the file,
    // section and key: "[Load] of a.xlf".
    static QString KeyPlace(const QString& fileName, const QString& section)
    {
        return u'[' + section + QStringLiteral("] of ") + fileName;
    }
    // The largest count a key may hold (ErrorsToAllow, LoadRows, SkipRows): 2147483647.
    static constexpr int MaxCount = 2147483647;
    // The count a key holds: a whole number from least to MaxCount, blanks around it allowed.
    // Anything else (a fraction, "1e3", a number past MaxCount, a word, one below least) raises
    // "<key> "<text>" in [Load] of a.xlf is not a whole number from <least> to 2147483647<note>",
    // so that a mistyped count is never taken as another.
    static int CountOf(const QString& key, const QString& text, int least, const QString& fileName,
                       const QString& section, const QString& note = QString());

    // The flag a key holds (FlagOfKeyText: "1", "-1", "0", "true", "false" ...; missing or
    // empty: the default); any other text raises
    // "<key> "<text>" in [Load] of a.xlf is not a flag (0 or false: off; ...)".
    static bool FlagOf(const TIniFile& ini, const QString& fileName, const QString& section, const QString& key,
                       bool defaultValue = false);

    // A model loaded from a file remembers it (the file name as the caller gave it).
    void SetOrigin(const QString& fileName, const QString& section)
    {
        m_originFile = fileName;
        m_originSection = section;
    }
    // "<key> is missing in [Load] of a.xlf", or "<key> is missing" for a model made in memory.
    QString MissingKeyText(const QString& key) const
    {
        return key + QStringLiteral(" is missing") +
               (m_originFile.isEmpty() ? QString() : QStringLiteral(" in ") + KeyPlace(m_originFile, m_originSection));
    }

    // "Columns in [Load] of a.xlf", or the key alone for a model made in memory.
    QString KeyText(const QString& key) const
    {
        return m_originFile.isEmpty() ? key : key + QStringLiteral(" in ") + KeyPlace(m_originFile, m_originSection);
    }
    // The same with the key's text: "SaveToSqlFile "out.sql" in [Load] of a.xlf".
    QString KeyText(const QString& key, const QString& text) const
    {
        return KeyText(key + QStringLiteral(" \"") + text + u'"');
    }

protected:
    // The other model as T, or EInvalidCast "Invalid class typecast".
    template <class T>
    static T* SameClass(TDataConvertModel* other)
    {
        if (T* t = dynamic_cast<T*>(other))
            return t;
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    }

private:
    QString m_originFile, m_originSection;
};

// True when the type name contains "Set" (with case): it names a set of items.
bool IsSetType(const QString& typeName);
// The text before the first "Set"; empty when there is none ("ExcelSet" -> "Excel").
QString StripSet(const QString& typeName);
// "tables" for exactly "TableSet", "collections" for exactly "MongoCollectionSet", else "files".
QString ItemsWord(const QString& setTypeName);

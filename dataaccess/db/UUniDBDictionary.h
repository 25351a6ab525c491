#pragma once
// The dictionary over the data-access layer's catalogue requests: tables and views of a
// schema, and the connection's caption.
#include "dataaccess/db/UDBDictionary.h"

class TUniDBDictionary : public TDBDictionary {
    MORVANE_OBJECT(TUniDBDictionary)
public:
    TUniDBDictionary() = default;

    QString GetConnectionCaption() const override;
    TStringList GetTables(const QString& schema) override;
    TStringList GetViews(const QString& schema) override;

protected:
    TStringList tablesOfType(const QString& schema, const QString& type);
};

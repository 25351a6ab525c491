#pragma once
// The one column the table creator is writing.
#include "platform/Object.h"

#include <QString>

class TFieldInfo : public TObject {
    MORVANE_OBJECT(TFieldInfo)
public:
    TFieldInfo() = default;

    QString Name;
    QString TypeName;
    bool NotNull = false;
    bool PrimaryKey = false;
    bool AutoIncrement = false;
    QString DefaultValue;
};

#pragma once
// The run's error limit and, for runs from the window, its log file.
//
// "ErrorsToAllow" is read as a count from 0 to 2147483647 (0: no limit); empty or missing
// gives DefaultErrorsToAllow; anything else (-1, 1e3, 2147483648, abc) is refused when the
// session is loaded, naming the file, section, key and text.
#include "engine/options/UDataConvertModel.h"

class TConvertMiscOptions : public TDataConvertModel {
    MORVANE_OBJECT(TConvertMiscOptions)
public:
    // The limit a session file without the key gets.
    static constexpr int DefaultErrorsToAllow = 50;

    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool SameAs(TDataConvertModel* other) override;

    // The run stops when this is above 0 and the count of failed rows exceeds it; 0 = no limit.
    int ErrorsToAllow = 0;
    QString LogFile;
};

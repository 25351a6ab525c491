#pragma once
// The destination set of one destination (one table), also the target of every item of an
// N-to-1 session.
#include "engine/options/UDestSetOptions.h"

class T1ItemDestSetOptions : public TDestSetOptions {
    MORVANE_OBJECT(T1ItemDestSetOptions)
public:
    using TDestSetOptions::TDestSetOptions;

    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool SameAs(TDataConvertModel* other) override;
    void SetItem(const QString& itemName) override {}
    QString DestText() override { return DestOptions()->DestText(); }
};

#pragma once
// The destination set of N destinations (N-to-N sessions): a container (an output folder)
// names the destination of each item.
#include "engine/options/UDestSetContainOptions.h"
#include "engine/options/UDestSetOptions.h"

class TNItemDestSetOptions : public TDestSetOptions {
    MORVANE_OBJECT(TNItemDestSetOptions)
public:
    TNItemDestSetOptions(TConvertSessionObjectFactory* factory, const QString& destType);
    ~TNItemDestSetOptions() override;

    void SaveToFile(const QString& fileName, const QString& section) override { m_contain->SaveToFile(fileName, section); }
    void LoadFromFile(const QString& fileName, const QString& section) override { m_contain->LoadFromFile(fileName, section); }
    bool SameAs(TDataConvertModel* other) override;
    void AfterLoad() override { m_contain->AfterLoad(); }
    // The container points the destination options at the item (its name with every "\" and
    // "/" replaced by "_"); they then run their AfterLoad.
    void SetItem(const QString& itemName) override;
    QString DestText() override { return m_contain->ContainText(); }

    static QString ItemFileName(const QString& itemName);
    TDestSetContainOptions* Container() const { return m_contain.get(); }

private:
    std::unique_ptr<TDestSetContainOptions> m_contain;
};

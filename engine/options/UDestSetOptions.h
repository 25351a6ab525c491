#pragma once
// The destination side of a session, with one destination-options object.
#include "engine/options/UDataConvertModel.h"
#include "engine/options/UDestOptions.h"

#include <memory>

class TConvertSessionObjectFactory;

class TDestSetOptions : public TDataConvertModel {
    MORVANE_OBJECT(TDestSetOptions)
public:
    // The destination options are made by the factory for the destination type.
    TDestSetOptions(TConvertSessionObjectFactory* factory, const QString& destType);
    ~TDestSetOptions() override;

    virtual void SetItem(const QString& itemName) = 0;
    virtual QString DestText() = 0;

    void ContinueLoadType() { m_destOptions->ContinueLoadType(); }
    void RestoreLoadType() { m_destOptions->RestoreLoadType(); }

    const QString& DestType() const { return m_destType; }
    TDestOptions* DestOptions() const { return m_destOptions.get(); }

protected:
    TConvertSessionObjectFactory* m_factory;  // not owned

private:
    QString m_destType;
    std::unique_ptr<TDestOptions> m_destOptions;
};

#pragma once
// The application object of a converter: the single instance with the session object factory,
// the database factories (by the descendant) and the batch-file creator.
#include "engine/app/UApp.h"

class TConvertSessionObjectFactory;
class TDBLogonOption;
class TLogonBatchFileCreator;

class TConvertApp : public TApp {
    MORVANE_OBJECT(TConvertApp)
public:
    ~TConvertApp() override;

    TConvertSessionObjectFactory* SessionObjectFactory() const { return m_sessionFactory.get(); }
    TLogonBatchFileCreator* BatchFileCreator() const { return m_batchFileCreator.get(); }

    virtual bool ReadDatesAsIsoText() const { return false; }
    virtual TDBLogonOption* SourceLogonOption() const = 0;
    virtual TDBLogonOption* DestLogonOption() const = 0;

    // The process-wide flag: database readers render dates as ISO text.
    static bool DatesAsIsoText();

protected:
    explicit TConvertApp(const QString& executablePath);
    // Builds the factories; a failure raises after the partial object was taken apart.
    void Create();
    virtual void CreateDBFactories() = 0;
    virtual void FreeDBFactories() = 0;
    virtual std::unique_ptr<TConvertSessionObjectFactory> CreateSessionObjectFactory() = 0;

private:
    std::unique_ptr<TConvertSessionObjectFactory> m_sessionFactory;
    std::unique_ptr<TLogonBatchFileCreator> m_batchFileCreator;
};

// The instance as TConvertApp: "TConvertApp not create." when there is none.
TConvertApp* ConvertApp();

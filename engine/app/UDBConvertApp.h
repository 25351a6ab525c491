#pragma once
// A converter between databases: the source and destination database kinds with their
// object factories and conversion factories, and the command-line run.
#include "engine/app/UConvertApp.h"

class TDBObjectFactory;
class TDBConvertObjectFactory;

class TDBConvertApp : public TConvertApp {
    MORVANE_OBJECT(TDBConvertApp)
public:
    ~TDBConvertApp() override;

    bool RunCommandLine() override;
    QString GetSystemInfo() const override;
    TDBLogonOption* SourceLogonOption() const override;
    TDBLogonOption* DestLogonOption() const override;

    // When connected, CR LF separated: "DB Type: <kind>", "Version: <server version>",
    // "Host: ", "Port: " (those the logon was given, and "SSH Tunnel: user@host:port" when it
    // goes through one), "Database: ", "User: ", "Server Encoding: "; else empty.
    QString SourceDBInfo() const;
    QString DestDBInfo() const;
    // The same text for any factory (empty when it is null or not connected).
    static QString DBInfo(TDBObjectFactory* factory);

    const QString& SourceDBType() const { return m_sourceKind; }
    const QString& DestDBType() const { return m_destKind; }
    TDBObjectFactory* SourceDBFactory() const { return m_sourceDB.get(); }
    TDBObjectFactory* DestDBFactory() const;
    TDBConvertObjectFactory* SourceConvertFactory() const { return m_sourceConvert.get(); }
    TDBConvertObjectFactory* DestConvertFactory() const { return m_destConvert.get(); }

    // The process-wide factories (null before the application object exists).
    static TDBObjectFactory* GlobalSourceDBFactory();
    static TDBObjectFactory* GlobalDestDBFactory();
    static TDBConvertObjectFactory* GlobalSourceConvertFactory();
    static TDBConvertObjectFactory* GlobalDestConvertFactory();

protected:
    explicit TDBConvertApp(const QString& executablePath);
    void CreateDBFactories() override;
    void FreeDBFactories() override;
    virtual void InitSourceDBType(const QString& shortName);
    virtual void InitDestDBType(const QString& shortName);
    virtual bool IsSameDB() const { return false; }
    // The configured short kind names of the product.
    virtual QString SourceDBShortName() const = 0;
    virtual QString DestDBShortName() const = 0;

    QString m_sourceKind;
    QString m_destKind;

private:
    std::unique_ptr<TDBObjectFactory> m_sourceDB;
    std::unique_ptr<TDBObjectFactory> m_destDB;  // empty when IsSameDB
    std::unique_ptr<TDBConvertObjectFactory> m_sourceConvert;
    std::unique_ptr<TDBConvertObjectFactory> m_destConvert;
};

// The instance as TDBConvertApp: "TDBConvertApp not create." when there is none.
TDBConvertApp* DBConvertApp();

#pragma once
// The PostgreSQL logon option: user name, server, database and port (as typed), with the
// recent-server entry, the logon section and the command-line pairs of PostgreSQL, and the
// client-encoding check after a logon.
#include "dataaccess/logon/UDBLogonOption.h"

class TPostgresDBLogonOption : public TDBLogonOption {
    MORVANE_OBJECT(TPostgresDBLogonOption)
public:
    TPostgresDBLogonOption() = default;

    QString Username;
    QString Server;
    QString Database;
    QString Port;  // decimal digits as typed; 5432 wherever it does not convert

    // "Please enter Username." / "Please enter Password." / "Please enter Server (hostname
    // or ip)." / "Please enter Port."; the database may be empty.
    bool Validate(TPasswordRule rule = TPasswordRule::Required) override;
    void LoadFromRegistry(const QString& entryName) override;
    void SaveToRegistry(const QString& entryName) override;
    void LoadFromIni(const QString& fileName, const QString& section) override;
    void SaveToIni(const QString& fileName, const QString& section) override;
    // postgres_username, postgres_password, postgres_server, postgres_database, postgres_port,
    // postgres_unicode, each else without the "postgres_" prefix. Neither SavePassword nor
    // UseSSH is set: the command line never uses a tunnel.
    void LoadFromParams(const QStringList& params) override;
    // ' postgres_username="..." postgres_password="..." ...' in that order.
    QString GetParamsText() const override;
    QStringList ParamNames() const override;
    void ReadFromConnection(const TUniConnection& connection) override;
    void WriteToConnection(TUniConnection& connection) const override;
    QString GetProviderName() const override { return QStringLiteral("PostgreSQL"); }
    // Sets the session's client encoding to the database's when the database is UTF8 and
    // the session is not; logs what it saw at debug level on Global. Never raises.
    void AfterConnect(TUniConnection& connection) override;

    // The integer of Port, 5432 when it does not convert.
    int PortNumber() const;
};

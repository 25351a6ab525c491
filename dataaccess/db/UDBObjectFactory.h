#pragma once
// Per-database objects by kind and role. The class of role R for kind K is found by the
// qualified name "U" + k + R + ".T" + k + R (k = GetDBKind(K)), so a kind is served by the
// classes registered under that rule (RegisterPostgresDBClasses at start-up).
//
// An instance serves one kind for the whole run: it owns the kind's logon object (which owns
// the connection), the dictionary on that connection and the statement executor.
#include "dataaccess/db/UDBHelper.h"
#include "dataaccess/db/UDBUtil.h"
#include "foundation/URttiUtil.h"
#include "platform/Object.h"

#include <memory>

class TDBDictionary;
class TDBLogon;
class TDBLogonForm;
class TDBLogonOption;
class TTableCreator;
class TUniConnection;
class TUniSqlExecutor;

class TDBObjectFactory : public TObject {
    MORVANE_OBJECT(TDBObjectFactory)
public:
    explicit TDBObjectFactory(const QString& kind);
    ~TDBObjectFactory() override;

    virtual QString GetDBName() const { return m_dbName; }
    virtual TDBDictionary* GetDBDictionary() const { return m_dictionary.get(); }
    virtual TDBLogon* GetDBLogon() const { return m_logon.get(); }
    virtual TUniSqlExecutor* GetSqlExecutor() const { return m_executor.get(); }
    // The logon object's connection.
    TUniConnection* GetConnection() const;

    // Class functions; the caller owns what they return.
    static std::unique_ptr<TDBDictionary> NewDBDictionary(TUniConnection* connection);
    static std::unique_ptr<TUniSqlExecutor> NewSqlExecutor(TUniConnection* connection);
    // A closed connection with the provider name of the kind ("PostgreSQL" for "Postgres").
    static std::unique_ptr<TUniConnection> NewConnection(const QString& kind);
    static std::unique_ptr<TDBHelper> NewDBHelper(const QString& kindOrProvider);
    static std::unique_ptr<TTableCreator> NewTableCreator(const QString& kind);
    static std::unique_ptr<TDBLogonOption> NewDBLogonOption(const QString& kind);
    // A component without owner; the caller frees it.
    static TDBLogonForm* NewLogonForm(const QString& kind);
    static std::unique_ptr<TDBLogon> NewDBLogon(const QString& kind);

    // The object of a role for a kind, checked against the role's base class T:
    // "Can not find class type: <name>" when nothing is registered under the name,
    // "Cast Error: TObject to <T>, Real type: <class>" when the class is not a T.
    template <class T>
    static std::unique_ptr<T> NewByRole(const QString& kind, const QString& role)
    {
        return TRttiUtil::CreateObjectAs<T>(GetDBClassName(kind, role));
    }
    // The same for component roles (created without owner; the caller frees it).
    template <class T>
    static T* NewComponentByRole(const QString& kind, const QString& role)
    {
        return TRttiUtil::CreateComponentAs<T>(GetDBClassName(kind, role), nullptr);
    }

private:
    QString m_dbName;
    std::unique_ptr<TDBLogon> m_logon;
    std::unique_ptr<TDBDictionary> m_dictionary;
    std::unique_ptr<TUniSqlExecutor> m_executor;
};

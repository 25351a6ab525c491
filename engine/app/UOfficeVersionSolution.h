#pragma once
// The hint the error report gives for errors about Access database files: a decision on the
// error text, the program's platform and the platform and version of the configured Access
// program, made without looking at the system (the caller passes what it read: FromSystem).
//
// An error is about Access when its text contains ".mdb", ".accdb" or "Cannot create ODBC
// alias" (case-sensitive). The first matching row decides; "old Access" is no Access version
// or one whose number after "v" is below 12:
//   program x86: .accdb with an x86 or x64 Access that is old: engine hint; with a newer x64
//                Access: architecture hint; anything else: none
//   program x64: .accdb with an old Access: engine hint; with a newer x86 Access: architecture
//                hint; without .accdb: architecture hint when no Access is configured or it is
//                x86; anything else: none
//   any other program platform: none
// The engine hint has the keyword "office_engine", the architecture hint "arch" and names the
// other architecture (x86 for an x64 program, else x64).
#include <QString>

class TOfficeVersionSolution {
public:
    TOfficeVersionSolution(QString appPlatform, QString accessPlatform, QString accessVersion);
    // GetAppPlatform, GetAccessPlatform and GetAccessVersion of this system.
    static TOfficeVersionSolution FromSystem();

    // True when the text gets a hint; Hint and Keyword are then set.
    bool Find(const QString& errorText);

    QString AppPlatform;
    QString AccessPlatform;
    QString AccessVersion;  // "v14.0.1 build 7"; empty when no Access program is configured
    QString Hint;
    QString Keyword;

    static const QString EngineHint;
    static const QString ArchitectureHint;  // with "{ChangeToArch}" in it

private:
    enum class Result { None, Engine, Architecture };
    Result decide(const QString& errorText) const;
};

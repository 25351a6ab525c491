#pragma once
// The default column type of new tables: "DefaultFieldType" of section "DBImport" in
// config.ini. Read by LoadDBSettings() at start-up, written back by Save() whenever the
// options dialog changes it.
#include <QString>

class TDBImportSettings {
public:
    TDBImportSettings() = delete;

    static QString DefaultFieldType();
    // Changes the value in memory only (config.ini keeps the old one until Save).
    static void SetDefaultFieldType(const QString& type);
    // Changes the value and writes it to config.ini at once (the options dialog's setter).
    static void StoreDefaultFieldType(const QString& type);

    // From config.ini; nothing is read when the file does not exist.
    static void Load();
    static void LoadFrom(const QString& fileName);
    // Into config.ini (created when missing); an empty type is written as an empty value.
    static void Save();
    static void SaveTo(const QString& fileName);
};

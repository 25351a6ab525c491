#pragma once
// The rows a database reader fetches at a time: "ReadBuffer" of section "DBRead" in
// config.ini, or of section "Unload" when "DBRead" gives 50. Taken as it stands; the
// factory that creates readers uses it only from 1 to 65535 (see ClampedReadBuffer).
#include <QString>

class TDBReadSettings {
public:
    TDBReadSettings() = delete;

    static constexpr int DefaultReadBuffer = 50;

    static int ReadBuffer();
    static void SetReadBuffer(int rows);
    // The value readers use: ReadBuffer when it lies from 1 to 65535, else 50.
    static int ClampedReadBuffer();
    static int Clamp(int rows);

    static void Load();
    static void LoadFrom(const QString& fileName);
};

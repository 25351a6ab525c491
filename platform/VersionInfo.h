#pragma once
// Version facts of files. Only our own executable carries version information: the
// version compiled in from the build. Other files have none.
#include <QString>
#include <cstdint>

struct FileVersionInfo {
    QString text;  // "0.1.0.0"
    std::uint16_t major = 0, minor = 0, release = 0, build = 0;
};

// The running executable's path (resolved).
QString ownExecutablePath();
// The version compiled into this program.
void ownVersionInfo(FileVersionInfo& info);
// True when the file is the running executable.
bool isOwnExecutable(const QString& fileName);
// The version information of the file. False when it has none; errorCode then holds the
// errno-style reason (ENOENT for a missing file, ENODATA for a file without version facts).
bool readFileVersionInfo(const QString& fileName, FileVersionInfo& info, int& errorCode);
// "x64" for a 64-bit executable (ELF class 64, or a PE32+ image), else "x86". Never fails.
QString executablePlatform(const QString& fileName);
// The architecture this program was built for ("x64", "arm64", "x86").
QString buildArchitecture();

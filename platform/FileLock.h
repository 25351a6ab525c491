#pragma once
// An exclusive advisory lock on a file (flock), held by an open descriptor: released when the
// object is destroyed or the process ends, also when it is killed, so a lock never goes stale.
#include <QString>

class ExclusiveFileLock {
public:
    ExclusiveFileLock() = default;
    ~ExclusiveFileLock() { unlock(); }
    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

    // Creates the file (0600) when missing and takes the lock without waiting. False when
    // another holder has it, or with errorText set when the file cannot be opened.
    bool tryLock(const QString& fileName, QString* errorText = nullptr);
    void unlock();
    bool isLocked() const { return m_fd >= 0; }

    // True when someone holds the lock of an existing file (a missing file is not locked).
    static bool isHeld(const QString& fileName);

private:
    int m_fd = -1;
};

#pragma once
// Advisory locks on a file, each on one byte of it (a slot), so that one lock file carries
// several locks: open file description locks (fcntl F_OFD_SETLK), held by the open descriptor
// and released when the object is destroyed or the process ends, also when it is killed, so a
// lock never goes stale. A lock conflicts with every other holder's, in this process too: any
// lock with an exclusive one, shared ones not with each other. Whether a slot is held is asked
// without taking a lock (F_OFD_GETLK), so asking never keeps a holder out. The descriptor is
// close-on-exec; a child given it (ChildProcess::setInherited) shares the lock, which then lasts
// until every holder of the description has closed it, the child's too.
//
//   FileLock run;
//   if (run.tryLock(file, FileLock::Mode::Shared)) ...   // beside other shared holders
#include <QString>

class FileLock {
public:
    enum class Mode { Shared, Exclusive };

    FileLock() = default;
    ~FileLock() { unlock(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Creates the file (0600) when missing and takes the slot's lock without waiting. False
    // when another holder's lock conflicts, or with errorText set when the file cannot be
    // opened or locked for another reason. A held lock is released first.
    bool tryLock(const QString& fileName, Mode mode = Mode::Exclusive, int slot = 0, QString* errorText = nullptr);
    void unlock();
    bool isLocked() const { return m_fd >= 0; }
    // The open descriptor while locked, else -1.
    int descriptor() const { return m_fd; }

    // True when someone holds a lock, of either mode, on the slot of an existing file (a
    // missing file is not locked).
    static bool isHeld(const QString& fileName, int slot = 0);
    // How many of the count slots from firstSlot on someone holds (one question for all of
    // them, then one per slot only when one of several is held).
    static int heldSlots(const QString& fileName, int firstSlot, int count);

private:
    int m_fd = -1;
};

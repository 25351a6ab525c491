// Linked into every *_serial test executable (cmake/Morvane.cmake): the tests there share
// something of the whole machine (a tunnel's local ports from 4217 on, ports a test holds busy
// or free on purpose). ctest's resource lock keeps them apart within one run;
// this lock keeps them apart from another run's on the same machine (CI and a developer's
// suite, two work trees): each test process holds it from before its first test until it
// ends, and the kernel lets it go with the process, also after a crash or a timeout's kill.
#include <QByteArray>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SerialMachineLock : public ::testing::Environment {
public:
    void SetUp() override
    {
        const QByteArray path("/tmp/morvane-serial-tests.lock");
        m_fd = open(path);
        ASSERT_GE(m_fd, 0) << "cannot open the lock file " << path.constData() << " of the serial tests: "
                           << std::strerror(errno);
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            std::fprintf(stderr, "waiting for the serial tests of another run on this machine (%s)\n", path.constData());
            ASSERT_EQ(::flock(m_fd, LOCK_EX), 0);
        }
    }
    void TearDown() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    // The file as it is, else made (read and write for every account, whose test runs take it
    // too); a file another account made is opened without O_CREAT, which a sticky /tmp refuses.
    static int open(const QByteArray& path)
    {
        for (int tries = 0; tries < 10; ++tries) {
            const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
            if (fd >= 0 || errno != ENOENT)
                return fd;
            const mode_t mask = ::umask(0);
            const int made = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            ::umask(mask);
            if (made >= 0 || errno != EEXIST)
                return made;
        }
        return -1;
    }

    int m_fd = -1;
};

::testing::Environment* const lock = ::testing::AddGlobalTestEnvironment(new SerialMachineLock);

}  // namespace

// Writing a file at a name someone else may have put something at: what is at the name, seen
// without following a link, and a write that takes the name itself (a symbolic link replaced,
// never followed), whole or in steps.
#include "platform/FileAccess.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& bytes, mode_t mode)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

mode_t bitsOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QStringList leftovers(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden | QDir::System);
}

}  // namespace

TEST(FileAccess, WhatIsAtANameIsSeenWithoutFollowingALink)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f.txt"));
    put(file, "x", 0640);
    ASSERT_TRUE(QFile::link(QStringLiteral("f.txt"), dir.filePath(QStringLiteral("to-file"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("gone"), dir.filePath(QStringLiteral("to-nowhere"))));
    const struct {
        QString name;
        NameAt::Kind kind;
        QString target;
    } cases[] = {
        {dir.filePath(QStringLiteral("none")), NameAt::Kind::Nothing, QString()},
        {dir.filePath(QStringLiteral("no/folder/x")), NameAt::Kind::Nothing, QString()},
        {QString(), NameAt::Kind::Nothing, QString()},
        {file, NameAt::Kind::File, QString()},
        {dir.filePath(QStringLiteral("to-file")), NameAt::Kind::SymLink, QStringLiteral("f.txt")},
        {dir.filePath(QStringLiteral("to-nowhere")), NameAt::Kind::SymLink, QStringLiteral("gone")},
        {dir.path(), NameAt::Kind::Other, QString()},
        {QStringLiteral("/dev/null"), NameAt::Kind::Other, QString()},
        {file + QStringLiteral("/below"), NameAt::Kind::Nothing, QString()},  // ENOTDIR: nothing can be there
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const NameAt at = nameAt(c.name);
        EXPECT_EQ(at.kind, c.kind);
        EXPECT_EQ(at.linkTarget, c.target);
    }
    EXPECT_EQ(nameAt(file).mode, mode_t(0640));
}

// Without replaceName a link's target is replaced (settings files kept as links by their
// owner); with it the link itself, and the target stays as it was.
TEST(FileAccess, AWriteThatTakesTheNameReplacesALinkAndNeverItsTarget)
{
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    const QString name = dir.filePath(QStringLiteral("out.sh"));
    const struct {
        const char* trap;
        std::function<void()> plant;
        bool replaceName, freshMode;
        mode_t bits;  // of the file at the name afterwards
        QByteArray victimAfter;
    } cases[] = {
        {"nothing there", [] {}, true, false, 0700, "victim"},
        {"a file of its own bits", [&] { put(name, "old", 0640); }, true, false, 0640, "victim"},
        {"a file, the bits made anew", [&] { put(name, "old", 0640); }, true, true, 0700, "victim"},
        {"a link to another file", [&] { QFile::link(victim, name); }, true, false, 0700, "victim"},
        {"a link leading nowhere", [&] { QFile::link(dir.filePath(QStringLiteral("gone")), name); }, true, false, 0700,
         "victim"},
        {"a link, followed when asked to", [&] { QFile::link(victim, name); }, false, false, 0777, "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        QFile::remove(name);
        put(victim, "victim", 0644);
        c.plant();
        AtomicWriteOptions options;
        options.createMode = 0700;
        options.replaceName = c.replaceName;
        options.freshMode = c.freshMode;
        QString reason;
        ASSERT_TRUE(writeFileAtomically(name, "new", options, &reason)) << reason.toStdString();
        EXPECT_EQ(QFileInfo(name).isSymLink(), !c.replaceName && QFileInfo(name).isSymLink());
        EXPECT_EQ(bytesOf(name), QByteArray("new"));
        EXPECT_EQ(bitsOf(name), c.bits);
        EXPECT_EQ(bytesOf(victim), c.victimAfter);
        EXPECT_EQ(bitsOf(victim), mode_t(0644)) << "no bits set through a link";
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("gone"))));
    }
    // A folder at the name is not replaced.
    QString reason;
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    AtomicWriteOptions options;
    options.replaceName = true;
    EXPECT_FALSE(writeFileAtomically(folder, "new", options, &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(leftovers(dir), QStringList());
}

TEST(FileAccess, AStagedFileAppearsWholeAtCommitAndGoesWhenNotCommitted)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("s.xlf"));
    put(name, "before", 0600);
    QString staged;
    {
        StagedFile file;
        ASSERT_TRUE(file.begin(name, "before", mode_t(0600)));
        staged = file.tempName();
        EXPECT_EQ(QFileInfo(staged).absolutePath(), QFileInfo(name).absolutePath()) << "beside it: one rename";
        EXPECT_EQ(bitsOf(staged), mode_t(0600));
        put(staged, "after", 0600);
        EXPECT_EQ(bytesOf(name), QByteArray("before"));
        ASSERT_TRUE(file.commit());
    }
    EXPECT_EQ(bytesOf(name), QByteArray("after"));
    EXPECT_FALSE(QFile::exists(staged));
    {
        StagedFile file;
        ASSERT_TRUE(file.begin(name, "abandoned", std::nullopt));
        staged = file.tempName();
        EXPECT_TRUE(QFile::exists(staged));
    }
    EXPECT_FALSE(QFile::exists(staged));
    EXPECT_EQ(bytesOf(name), QByteArray("after"));
    StagedFile nowhere;
    QString reason;
    EXPECT_FALSE(nowhere.begin(dir.filePath(QStringLiteral("no/folder/s.xlf")), "x", std::nullopt, &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(leftovers(dir), QStringList());
}

TEST(FileAccess, AnAppendNeverGoesThroughALink)
{
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    put(victim, "victim", 0644);
    const QString log = dir.filePath(QStringLiteral("run.log"));
    put(log, "one\n", 0644);
    QFile file;
    ASSERT_TRUE(openFileForAppend(file, log));
    file.write("two\n");
    file.close();
    EXPECT_EQ(bytesOf(log), QByteArray("one\ntwo\n"));
    const QString link = dir.filePath(QStringLiteral("link.log"));
    ASSERT_TRUE(QFile::link(victim, link));
    QFile through;
    QString reason;
    EXPECT_FALSE(openFileForAppend(through, link, &reason));
    EXPECT_EQ(reason, QStringLiteral("It is a symbolic link."));
    EXPECT_EQ(bytesOf(victim), QByteArray("victim"));
}

// A file of the run removed or renamed by its name after a while: only while the name still
// leads to the file the run holds open. Whatever else is at the name by then stays.
TEST(FileAccess, ANameIsRemovedOrRenamedOnlyWhileItLeadsToTheFileHeldOpen)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("own.csv"));
    const QString aside = dir.filePath(QStringLiteral("aside.csv"));
    const QString target = dir.filePath(QStringLiteral("target.csv"));
    const struct {
        const char* trap;
        std::function<void()> meanwhile;
        OwnNameResult result;
        QByteArray atName;  // what the name holds afterwards (null: nothing)
    } cases[] = {
        {"nothing happened: the own file goes", [] {}, OwnNameResult::Done, QByteArray()},
        {"moved away and another file put there", [&] { QFile::rename(name, aside); put(name, "other", 0644); },
         OwnNameResult::NotMine, QByteArray("other")},
        {"removed and written again (a new inode)", [&] { QFile::remove(name); put(name, "other", 0644); },
         OwnNameResult::NotMine, QByteArray("other")},
        {"a symbolic link to the own file", [&] { QFile::rename(name, aside); QFile::link(aside, name); },
         OwnNameResult::NotMine, QByteArray("own")},
        {"nothing at the name any more", [&] { QFile::remove(name); }, OwnNameResult::NotMine, QByteArray()},
    };
    for (const bool rename : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << (rename ? "rename: " : "remove: ") << c.trap);
            for (const QString& f : QDir(dir.path()).entryList(QDir::Files | QDir::System))
                QFile::remove(dir.filePath(f));
            QFile own;
            ASSERT_EQ(createNewFile(own, name), NewFileResult::Created);
            own.write("own");
            own.flush();
            c.meanwhile();
            const OwnNameResult r = rename ? renameIfStillMine(name, target, own.handle()) : removeIfStillMine(name, own.handle());
            EXPECT_EQ(r, c.result);
            EXPECT_EQ(QFileInfo(name).exists() || QFileInfo(name).isSymLink(), !c.atName.isNull());
            if (!c.atName.isNull()) {
                EXPECT_EQ(bytesOf(name), c.atName);
            }
            EXPECT_EQ(QFile::exists(target), rename && r == OwnNameResult::Done);
            if (rename && r == OwnNameResult::Done) {
                EXPECT_EQ(bytesOf(target), QByteArray("own"));
            }
        }
    }
}

// A line the file takes only in part (here a file size limit; a full disk alike) is cut off:
// the file ends where it ended before.
TEST(FileAccess, AnAppendIsWholeOrNothing)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("run.log"));
    put(log, "first line\r\n", 0644);
    const int fd = ::open(QFile::encodeName(log).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    QString reason;
    {
        fulldisk::FileSizeLimit limit(20);
        reason = appendWhole(fd, "a second line past the limit\r\n", 30);
    }
    EXPECT_EQ(reason, QStringLiteral("File too large"));
    EXPECT_EQ(bytesOf(log), QByteArray("first line\r\n"));
    EXPECT_EQ(appendWhole(fd, "two\r\n", 5), QString());
    ::close(fd);
    EXPECT_EQ(bytesOf(log), QByteArray("first line\r\ntwo\r\n"));
}

// A file that takes another's place (each road that writes one) has that file's bits, owner and
// group: a private file stays private, one shared with a group stays shared with that group.
// Where the group cannot be given (a user not in it), neither are the group's bits, which would
// go to the user's own group; another user's file becomes the user's own. Making files of other
// users and groups, and then writing as a user who is not root, needs root.
TEST(FileAccess, AFileThatTakesAnothersPlaceHasItsBitsOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making files of other users and groups needs root";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
    const QString folder = dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    const QString name = folder + QStringLiteral("/book.xlsx");
    const QString bak = name + QStringLiteral(".bak");
    struct Owned {
        uid_t user;
        gid_t group;
        mode_t bits;
        bool operator==(const Owned&) const = default;
    };
    const auto ownedOf = [](const QString& path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? Owned{st.st_uid, st.st_gid, st.st_mode & 07777}
                                                                        : Owned{};
    };
    // The ways a file is written in place of another; each leaves the new file at `written`.
    const struct {
        const char* road;
        std::function<bool()> write;
        QString written;
    } roads[] = {
        {"writeFileAtomically", [&] { return writeFileAtomically(name, "new"); }, name},
        {"a copy made with attributesOf",
         [&] {
             AtomicWriteOptions options;
             options.attributesOf = name;
             options.replaceName = true;
             return writeFileAtomically(bak, "new", options);
         },
         bak},
        {"StagedFile", [&] {
             StagedFile staged;
             return staged.begin(name, "new", bitsOf(name)) && staged.commit();
         },
         name},
        {"takeAttributesOf, then a rename", [&] {
             QFile temp;
             const QString tempName = folder + QStringLiteral("/.temp");
             if (createNewFile(temp, tempName) != NewFileResult::Created)
                 return false;
             temp.write("new");
             temp.flush();
             return takeAttributesOf(name, temp.handle()) && renameIfStillMine(tempName, name, temp.handle()) == OwnNameResult::Done;
         },
         name},
    };
    const struct {
        const char* trap;
        uid_t asUser;  // 0: root
        gid_t asGroup;
        Owned before, after;
    } cases[] = {
        {"root keeps another user's file and group", 0, 0, {4242, 4343, 0640}, {4242, 4343, 0640}},
        {"a private file stays private", 5000, 5000, {5000, 5000, 0600}, {5000, 5000, 0600}},
        {"a group the user cannot give takes its bits along", 5000, 5000, {5000, 6000, 0660}, {5000, 5000, 0600}},
        {"another user's file becomes the user's, group and bits kept", 5000, 5000, {6001, 5000, 0664}, {5000, 5000, 0664}},
    };
    for (const auto& road : roads) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << road.road << ": " << c.trap);
            QFile::remove(name);
            QFile::remove(bak);
            put(name, "old", c.before.bits);
            ASSERT_EQ(::chown(QFile::encodeName(name).constData(), c.before.user, c.before.group), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), c.before.bits), 0);
            bool written = false;
            {
                // As that user and group for the write, root again after it (whatever fails).
                struct AsUser {
                    AsUser(uid_t user, gid_t group) { ok = ::setegid(group) == 0 && ::seteuid(user) == 0; }
                    ~AsUser()
                    {
                        [[maybe_unused]] const int u = ::seteuid(0);
                        [[maybe_unused]] const int g = ::setegid(0);
                    }
                    bool ok = false;
                } as(c.asUser, c.asGroup);
                ASSERT_TRUE(as.ok);
                written = road.write();
            }
            EXPECT_TRUE(written);
            EXPECT_EQ(bytesOf(road.written), QByteArray("new"));
            const Owned after = ownedOf(road.written);
            EXPECT_EQ(after, c.after) << after.user << ':' << after.group << ' ' << std::oct << after.bits;
        }
    }
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.tmp"), QStringLiteral(".temp")}, QDir::Files | QDir::Hidden), QStringList());
}

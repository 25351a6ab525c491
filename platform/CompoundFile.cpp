/*
 * Reads a compound file: a small file system of sectors chained through an allocation table.
 * OpenDescriptor and OpenMemory set the source and its size, then Parse loads the tables, the
 * directory and the mini stream; stream contents are fetched later, on request. A read finds the
 * directory entry by name, follows its chain, turns the chain into runs of bytes and copies them
 * through ReadAt, which checks the bounds. Streams below the cutoff come from the mini stream held
 * in memory instead. A failed open leaves the object closed.
 */
#include "platform/CompoundFile.h"

#include "platform/FileAccess.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both markers lie above the 0xFFFFFFF0 at which SectorCount stops, so neither can pass for a
// sector of the file.
constexpr uint32_t kFreeSect = 0xFFFFFFFFu;
constexpr uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr uint32_t kNoStream = 0xFFFFFFFFu;
constexpr int kHeaderDifat = 109;
const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

inline uint16_t le16(const char* p)
{
    // The casts to uint8_t matter where char is signed: a byte such as 0xFE would otherwise extend
    // its sign over the higher bits.
    return uint16_t(uint8_t(p[0]) | (uint8_t(p[1]) << 8));
}
inline uint32_t le32(const char* p)
{
    return uint32_t(uint8_t(p[0])) | (uint32_t(uint8_t(p[1])) << 8) | (uint32_t(uint8_t(p[2])) << 16) |
           (uint32_t(uint8_t(p[3])) << 24);
}

}  // namespace

bool TCompoundFile::IsCompoundFile(const char* data, qint64 size)
{
    return size >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

bool TCompoundFile::IsCompoundFileName(const QString& fileName)
{
    QFile f(fileName);
    // A file that cannot be opened simply counts as no compound file here, while OpenFile reports
    // it by an exception.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(8);
    return IsCompoundFile(head);
}

void TCompoundFile::OpenFile(const QString& fileName)
{
    Close();
    QFile f;
    openFileForRead(f, fileName);
    OpenDescriptor(f.handle(), fileName);
}

void TCompoundFile::OpenDescriptor(int fd, const QString& fileName)
{
    Close();
    m_name = fileName;
    // The object keeps a duplicate of its own, so the caller may close its descriptor after this;
    // OpenFile relies on that when its QFile goes out of scope.
    m_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (m_fd < 0)
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st;
    if (fstat(m_fd, &st) != 0) {
        // Close() makes a system call that can change errno, so the reason is saved first.
        const int err = errno;
        Close();
        throw EInOutError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, QString::fromLocal8Bit(std::strerror(err))));
    }
    m_size = qint64(st.st_size);
    try {
        Parse();
    } catch (...) {
        Close();
        throw;
    }
}

void TCompoundFile::OpenMemory(const QByteArray& data, const QString& displayName)
{
    Close();
    m_data = data;
    m_size = data.size();
    m_name = displayName;
    try {
        Parse();
    } catch (...) {
        Close();
        throw;
    }
}

void TCompoundFile::Close()
{
    // Can be called repeatedly. The clearing matters for the next open: Parse appends to
    // m_topLevel, and the two "Short" texts count as damage when they are not empty. The sector
    // sizes stay, since Parse sets them again.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    m_data.clear();
    m_fat.clear();
    m_miniFat.clear();
    m_dir.clear();
    m_topLevel.clear();
    m_miniStream.clear();
    m_miniSectors = 0;
    m_miniFatShort.clear();
    m_miniStreamShort.clear();
}

void TCompoundFile::Fail(const QString& what) const
{
    throw ECompoundFileError(QStringLiteral("Damaged compound file \"%1\": %2").arg(m_name, what));
}

uint32_t TCompoundFile::SectorCount() const
{
    // The header takes the room of one sector, so sector n starts at (n + 1) * m_sectorSize. With
    // 512-byte sectors a file of 1600 bytes has a body of 1088 bytes and 3 sectors, the last
    // holding 64 bytes.
    const qint64 body = m_size - m_sectorSize;
    if (body <= 0)
        return 0;
    // A last sector the file holds only in part still counts: some writers leave off the end
    // of the last sector, past the data it holds. Whatever is read of it must be in the file.
    const qint64 n = (body + m_sectorSize - 1) / m_sectorSize;
    return n > 0xFFFFFFF0 ? 0xFFFFFFF0u : uint32_t(n);
}

uint32_t TCompoundFile::SectorAt(qint64 offset) const
{
    // The reverse of the sector's offset, used for messages: byte 1600 with 512-byte sectors gives
    // 1600 / 512 - 1 = 2. An offset inside the header would give -1 and is shown as 0.
    return uint32_t(std::max<qint64>(offset / m_sectorSize - 1, 0));
}

void TCompoundFile::ReadAt(qint64 offset, char* buffer, qint64 n) const
{
    if (n <= 0)
        return;
    // Written as a subtraction because offset + n could overflow for a huge offset. If n is larger
    // than the file, the right side is negative and the test fails as it should.
    if (offset < 0 || offset > m_size - n)
        Fail(QStringLiteral("the file ends inside sector %1").arg(SectorAt(std::max<qint64>(offset, m_size))));
    if (m_fd < 0) {
        std::memcpy(buffer, m_data.constData() + offset, size_t(n));
    } else {
        // The bounds were checked against the size taken at opening, so fewer bytes now mean that
        // the file has changed since. With offset 1024 and 100 bytes done, the message names byte
        // 1125 as the first one missing.
        const qint64 done = readFileAt(m_fd, buffer, n, offset);
        if (done < 0)
            throw EInOutError(
                QStringLiteral("Cannot read file \"%1\". %2").arg(m_name, QString::fromLocal8Bit(std::strerror(errno))));
        if (done < n)
            throw EInOutError(QStringLiteral("The file \"%1\" became shorter while it was read: it ends before byte %2 "
                                             "of the %3 it had when opened")
                                  .arg(m_name)
                                  .arg(offset + done + 1)
                                  .arg(m_size));
    }
}

bool TCompoundFile::LoadSector(uint32_t sector, char* buffer) const
{
    // Widened before multiplying, as sector numbers times the sector size pass 32 bits in files
    // over 4 GB. A sector held only in part gives false, and the caller words the error.
    const qint64 off = (qint64(sector) + 1) * m_sectorSize;
    if (off + m_sectorSize > m_size)
        return false;
    ReadAt(off, buffer, m_sectorSize);
    return true;
}

std::vector<TCompoundFile::TExtent> TCompoundFile::Runs(const std::vector<uint32_t>& sectors, qint64 total) const
{
    // Joins consecutive sectors into one extent and trims the last to the bytes wanted. Sectors 5,
    // 6, 7, 9 of 512 bytes with a total of 1800 give 1536 bytes at 3072 and 264 bytes at 5120. The
    // order is that of the chain, not of the file.
    std::vector<TExtent> runs;
    size_t i = 0;
    while (i < sectors.size() && total > 0) {
        size_t j = i + 1;
        while (j < sectors.size() && sectors[j] == sectors[j - 1] + 1)
            ++j;
        const qint64 n = std::min<qint64>(total, qint64(j - i) * m_sectorSize);
        runs.push_back({(qint64(sectors[i]) + 1) * m_sectorSize, n});
        total -= n;
        i = j;
    }
    return runs;
}

void TCompoundFile::ReadSectors(const std::vector<uint32_t>& sectors, char* out, qint64 total) const
{
    ReadRuns(Runs(sectors, total), out);
}

void TCompoundFile::ReadRuns(const std::vector<TExtent>& runs, char* out) const
{
    for (const TExtent& run : runs) {
        ReadAt(run.offset, out, run.length);
        out += run.length;
    }
}

qint64 TCompoundFile::HeldBytes(const std::vector<TExtent>& runs) const
{
    // Counts the leading bytes that the file really holds and stops at the first run it cuts:
    // bytes after a gap would not continue the stream. In a file of 1600 bytes, a run of 1024 at
    // offset 1024 counts 576.
    qint64 held = 0;
    for (const TExtent& run : runs) {
        const qint64 n = std::clamp<qint64>(m_size - run.offset, 0, run.length);
        held += n;
        if (n < run.length)
            break;
    }
    return held;
}

void TCompoundFile::FailCutStream(const QString& name, uint64_t size, qint64 held) const
{
    Fail(QStringLiteral("stream \"%1\" (%2 bytes) is cut short: the file ends inside sector %3, after %4 of its bytes")
             .arg(name)
             .arg(size)
             .arg(SectorAt(m_size))
             .arg(held));
}

std::vector<uint32_t> TCompoundFile::Chain(const std::vector<uint32_t>& table, uint32_t start, uint64_t maxSectors,
                                           uint32_t limit, const char* what, QString* stop) const
{
    // Follows the links from start until the end marker or maxSectors. Without stop, damage
    // throws; with it, the reason goes there and the sectors found so far are returned. A chain
    // that ends early is no error here, so callers compare the length with what they need. A chain
    // that goes on past maxSectors is not noticed.
    std::vector<uint32_t> out;
    if (start == kEndOfChain)
        return out;
    std::vector<bool> seen(table.size(), false);
    uint32_t s = start;
    const auto bad = [&](const QString& why) {
        if (!stop)
            Fail(why);
        *stop = why;
    };
    while (out.size() < maxSectors) {
        if (s == kEndOfChain)
            break;
        // The table is made of whole sectors and can have more entries than the file has sectors,
        // hence both limits. A free marker inside a chain is caught here too.
        if (s >= table.size() || s >= limit) {
            bad(QStringLiteral("the %1 chain names sector %2, which is outside the file").arg(QLatin1String(what)).arg(s));
            break;
        }
        // A loop would otherwise repeat sectors until maxSectors was reached and return wrong data
        // as if it were a good chain.
        if (seen[s]) {
            bad(QStringLiteral("the %1 chain loops at sector %2").arg(QLatin1String(what)).arg(s));
            break;
        }
        seen[s] = true;
        out.push_back(s);
        s = table[s];
    }
    return out;
}

void TCompoundFile::Parse()
{
    // The order of the steps is fixed: the sector size is needed for SectorCount, the allocation
    // table for reading the directory, and the root entry for the mini stream. The signature is
    // tested on the bytes present, so a short file of another kind is reported as having no
    // signature rather than an incomplete header.
    char header[512] = {};
    ReadAt(0, header, std::min<qint64>(m_size, sizeof header));
    if (!IsCompoundFile(header, std::min<qint64>(m_size, 512)))
        Fail(QStringLiteral("no compound-file signature"));
    if (m_size < 512)
        Fail(QStringLiteral("the header is incomplete"));
    const char* h = header;
    m_majorVersion = le16(h + 26);
    if (le16(h + 28) != 0xFFFE)
        Fail(QStringLiteral("wrong byte-order mark"));
    const uint16_t shift = le16(h + 30);
    if (shift != 9 && shift != 12)
        Fail(QStringLiteral("unsupported sector size 2^%1").arg(shift));
    m_sectorSize = 1 << shift;
    const uint16_t miniShift = le16(h + 32);
    if (miniShift != 6)
        Fail(QStringLiteral("unsupported mini sector size 2^%1").arg(miniShift));
    m_miniSectorSize = 64;
    if (m_size < m_sectorSize)
        Fail(QStringLiteral("the header is incomplete"));
    const uint32_t numFatSectors = le32(h + 44);
    const uint32_t firstDir = le32(h + 48);
    m_miniCutoff = le32(h + 56);
    const uint32_t firstMiniFat = le32(h + 60);
    const uint32_t numMiniFat = le32(h + 64);
    const uint32_t firstDifat = le32(h + 68);
    const uint32_t numDifat = le32(h + 72);

    const uint32_t nSectors = SectorCount();
    const uint32_t perSector = uint32_t(m_sectorSize / 4);
    // Checked before memory is reserved, so that a false count in the header cannot demand a table
    // far larger than the file.
    if (numFatSectors > nSectors)
        Fail(QStringLiteral("the header counts %1 allocation sectors in a file of %2 sectors").arg(numFatSectors).arg(nSectors));

    // Sectors of the allocation table: 109 in the header, the rest in the extension chain.
    std::vector<uint32_t> fatSectors;
    fatSectors.reserve(numFatSectors);
    for (int i = 0; i < kHeaderDifat && fatSectors.size() < numFatSectors; ++i) {
        // The list starts at byte 76, and 109 numbers of 4 bytes fill the header exactly up to
        // byte 512.
        const uint32_t s = le32(h + 76 + 4 * i);
        if (s == kFreeSect || s == kEndOfChain)
            break;
        fatSectors.push_back(s);
    }
    std::vector<char> sectorBuf(static_cast<size_t>(m_sectorSize));
    {
        uint32_t s = firstDifat;
        std::vector<bool> seen(nSectors, false);
        uint32_t count = 0;
        // Each extension sector holds sector numbers and, in its last 4 bytes, the next extension
        // sector. With 512-byte sectors that is 127 numbers: a table of 300 sectors takes 109 from
        // the header, 127 from the first extension and 64 from the second.
        while (fatSectors.size() < numFatSectors && s != kEndOfChain && s != kFreeSect) {
            if (s >= nSectors)
                Fail(QStringLiteral("the allocation-table extension names sector %1, which is outside the file").arg(s));
            if (seen[s])
                Fail(QStringLiteral("the allocation-table extension loops at sector %1").arg(s));
            seen[s] = true;
            // A header count of 0 is taken as not stated and sets no limit; the seen list still
            // ends a loop.
            if (++count > numDifat && numDifat != 0)
                Fail(QStringLiteral("the allocation-table extension is longer than its header says"));
            const char* p = sectorBuf.data();
            if (!LoadSector(s, sectorBuf.data()))
                Fail(QStringLiteral("the allocation-table extension sector %1 is cut short").arg(s));
            for (uint32_t i = 0; i + 1 < perSector && fatSectors.size() < numFatSectors; ++i) {
                const uint32_t f = le32(p + 4 * i);
                if (f == kFreeSect)
                    continue;
                fatSectors.push_back(f);
            }
            s = le32(p + 4 * (perSector - 1));
        }
    }
    // Also catches a header list that stopped early at a free or end marker.
    if (fatSectors.size() < numFatSectors)
        Fail(QStringLiteral("%1 of %2 allocation sectors are listed").arg(fatSectors.size()).arg(numFatSectors));

    m_fat.assign(size_t(numFatSectors) * perSector, kFreeSect);
    {
        std::vector<bool> seen(nSectors, false);
        for (size_t i = 0; i < fatSectors.size(); ++i) {
            const uint32_t s = fatSectors[i];
            if (s >= nSectors)
                Fail(QStringLiteral("allocation sector %1 is outside the file").arg(s));
            if (seen[s])
                Fail(QStringLiteral("allocation sector %1 is listed twice").arg(s));
            seen[s] = true;
            // The sector ends at (s + 2) * m_sectorSize. Unlike a last data sector, one of the
            // table must be there in full, because all its entries are decoded.
            if ((qint64(s) + 2) * m_sectorSize > m_size)
                Fail(QStringLiteral("allocation sector %1 is cut short").arg(s));
        }
        // Read in runs of consecutive sectors (writers put the table in one piece).
        std::vector<char> raw(fatSectors.size() * size_t(m_sectorSize));
        // The listed order must be kept, as an entry's position is the sector it describes: with
        // 128 entries per sector, sector 300 is entry 44 of the third one listed.
        ReadSectors(fatSectors, raw.data(), qint64(raw.size()));
        for (size_t i = 0; i < m_fat.size(); ++i)
            m_fat[i] = le32(raw.data() + 4 * i);
    }

    // Directory. Entries past the end of a last sector the file holds in part are none (its
    // writer left them off); an entry the end cuts is damage.
    const QByteArray dir = ReadChainHeld(firstDir, uint64_t(-1), "directory");
    if (dir.size() % 128 != 0)
        Fail(QStringLiteral("the file ends inside directory entry %1, in sector %2").arg(dir.size() / 128).arg(SectorAt(m_size)));
    const int nEntries = int(dir.size() / 128);
    m_dir.resize(size_t(nEntries));
    for (int i = 0; i < nEntries; ++i) {
        const char* e = dir.constData() + 128 * i;
        DirEntry& d = m_dir[size_t(i)];
        // The length is in bytes and includes the terminating zero: "Workbook" has 18, which makes
        // 9 units and 8 characters. It is capped at the 64 bytes of the name field, so a false
        // length cannot read into the fields behind it.
        int nameBytes = le16(e + 64);
        if (nameBytes > 64)
            nameBytes = 64;
        int units = nameBytes / 2;
        if (units > 0)
            --units;  // terminating zero
        QString name(units, Qt::Uninitialized);
        for (int k = 0; k < units; ++k)
            name[k] = QChar(le16(e + 2 * k));
        const int nul = name.indexOf(QChar(0));
        if (nul >= 0)
            name.truncate(nul);
        d.name = name;
        d.type = uint8_t(e[66]);
        d.left = le32(e + 68);
        d.right = le32(e + 72);
        d.child = le32(e + 76);
        d.start = le32(e + 116);
        d.size = le32(e + 120);
        // The upper half of the size counts only from version 4 on; older files may hold anything
        // in those bytes.
        if (m_majorVersion >= 4)
            d.size |= uint64_t(le32(e + 124)) << 32;
    }
    if (m_dir.empty() || m_dir[0].type != 5)
        Fail(QStringLiteral("the directory has no root entry"));

    // The root's children form a tree through their left and right links.
    {
        // An explicit stack keeps a long one-sided tree from using up the call stack, and seen
        // refuses an entry reached twice. Child links below the root are not followed, so streams
        // inside storages are not listed.
        std::vector<bool> seen(m_dir.size(), false);
        std::vector<uint32_t> stack;
        if (m_dir[0].child != kNoStream)
            stack.push_back(m_dir[0].child);
        while (!stack.empty()) {
            const uint32_t i = stack.back();
            stack.pop_back();
            if (i >= m_dir.size())
                Fail(QStringLiteral("a directory link names entry %1, which does not exist").arg(i));
            if (seen[i])
                Fail(QStringLiteral("the directory links loop at entry %1").arg(i));
            seen[i] = true;
            m_topLevel.push_back(int(i));
            if (m_dir[i].right != kNoStream)
                stack.push_back(m_dir[i].right);
            if (m_dir[i].left != kNoStream)
                stack.push_back(m_dir[i].left);
        }
        // Sorting restores directory order, which makes FindStream take the lowest entry when
        // names are equal.
        std::sort(m_topLevel.begin(), m_topLevel.end());
    }

    // Mini allocation table and mini stream (held by the root entry), as far as their chains
    // go and the file holds them. They are judged by the streams that live in them: a stream
    // is checked for its own mini sectors when it is read, so a size the header or the root
    // entry declares and no stream reaches does not refuse the file.
    if (numMiniFat > 0 && firstMiniFat != kEndOfChain) {
        const QByteArray mf = ReadChainHeld(firstMiniFat, uint64_t(numMiniFat) * m_sectorSize, "mini allocation table", &m_miniFatShort);
        // The division drops a last entry of which the file holds only some bytes.
        m_miniFat.resize(size_t(mf.size() / 4));
        for (size_t i = 0; i < m_miniFat.size(); ++i)
            m_miniFat[i] = le32(mf.constData() + 4 * i);
    }
    const DirEntry& root = m_dir[0];
    if (root.size > 0 && root.start != kEndOfChain) {
        // Some writers give the mini stream's size short of its last mini sector; that sector
        // lies in the same regular sector (a whole number of mini sectors), so it is read too.
        const uint64_t whole = (root.size + m_miniSectorSize - 1) / m_miniSectorSize * m_miniSectorSize;
        m_miniStream = ReadChainHeld(root.start, whole, "mini stream", &m_miniStreamShort);
        // This is the declared count and can exceed what m_miniStream holds, so ReadMiniChain
        // checks both.
        m_miniSectors = whole / uint64_t(m_miniSectorSize);
    }
}

std::vector<uint32_t> TCompoundFile::CheckedChain(uint32_t start, uint64_t size, const char* what, QString* shortBy) const
{
    // A size of uint64_t(-1) means that the length is unknown: the chain is followed to its end
    // marker, with the file's sector count as the limit. Otherwise the size is rounded up to
    // sectors, so 1100 bytes need 3 of 512.
    const bool whole = size == uint64_t(-1);
    const uint32_t nSectors = SectorCount();
    uint64_t maxSectors = whole ? nSectors : (size + m_sectorSize - 1) / m_sectorSize;
    if (!whole && maxSectors > nSectors && !shortBy)
        Fail(QStringLiteral("the %1 (%2 bytes) is larger than the file").arg(QLatin1String(what)).arg(size));
    std::vector<uint32_t> chain = Chain(m_fat, start, maxSectors, nSectors, what, shortBy);
    // A reason that Chain already stored is kept, because it names the actual break in the chain.
    // With shortBy given, the shorter chain is returned for use as far as it goes.
    if (!whole && chain.size() < maxSectors && (!shortBy || shortBy->isEmpty())) {
        const QString why = maxSectors > nSectors
                                ? QStringLiteral("the %1 (%2 bytes) is larger than the file").arg(QLatin1String(what)).arg(size)
                                : QStringLiteral("the %1 ends after %2 of %3 bytes").arg(QLatin1String(what)).arg(chain.size() * m_sectorSize).arg(size);
        if (!shortBy)
            Fail(why);
        *shortBy = why;
    }
    return chain;
}

QByteArray TCompoundFile::ReadChainHeld(uint32_t start, uint64_t size, const char* what, QString* shortBy) const
{
    const std::vector<uint32_t> chain = CheckedChain(start, size, what, shortBy);
    // The length is cut twice: to what the chain covers, then to what the file holds. A directory
    // in sector 2 of a 1664-byte file covers 512 bytes, of which 128 are held, so one entry is
    // returned.
    const qint64 total = qint64(std::min<uint64_t>(size, uint64_t(chain.size()) * uint64_t(m_sectorSize)));
    const qint64 held = HeldBytes(Runs(chain, total));
    QByteArray out(held, Qt::Uninitialized);
    ReadSectors(chain, out.data(), held);
    return out;
}

std::vector<TCompoundFile::TExtent> TCompoundFile::StreamRuns(const DirEntry& d) const
{
    const std::vector<uint32_t> chain = CheckedChain(d.start, d.size, "stream");
    std::vector<TExtent> runs = Runs(chain, qint64(d.size));
    // Only the stream's own bytes must be present; the unused rest of its last sector may lie past
    // the end of the file.
    const qint64 held = HeldBytes(runs);
    if (held < qint64(d.size))
        FailCutStream(d.name, d.size, held);
    return runs;
}

QByteArray TCompoundFile::ReadMiniChain(const DirEntry& d) const
{
    const uint64_t size = d.size;
    // Mini sectors have 64 bytes, so a stream of 100 bytes wants 2 and takes 64 and 36 bytes from
    // them.
    const uint64_t want = (size + m_miniSectorSize - 1) / m_miniSectorSize;
    if (want > m_miniSectors)
        Fail(QStringLiteral("a stream of %1 bytes does not fit in the mini stream").arg(size));
    QString stop;
    const std::vector<uint32_t> chain = Chain(m_miniFat, d.start, want, uint32_t(m_miniSectors), "mini stream", &stop);
    if (chain.size() < want) {
        // A link whose own entry lies past what the mini allocation table holds: the table is
        // short, which is the damage to name.
        const uint32_t next = chain.empty() ? d.start : m_miniFat[chain.back()];
        // Tested before stop, which would only call the sector outside the file. If the table
        // holds 128 entries of 200 mini sectors, a link to 150 is valid by the declared size and
        // it is the table that falls short.
        if (!m_miniFatShort.isEmpty() && next != kEndOfChain && next >= m_miniFat.size() && next < m_miniSectors)
            Fail(m_miniFatShort);
        if (!stop.isEmpty())
            Fail(stop);
        Fail(QStringLiteral("a mini stream chain ends after %1 of %2 bytes").arg(chain.size() * m_miniSectorSize).arg(size));
    }
    QByteArray out(qint64(size), Qt::Uninitialized);
    char* dst = out.data();
    uint64_t left = size;
    for (uint32_t s : chain) {
        const uint64_t n = std::min<uint64_t>(left, uint64_t(m_miniSectorSize));
        // The stream's bytes must be in the file; the rest of its last mini sector may not be.
        const qint64 at = qint64(s) * m_miniSectorSize;
        // The position is one within m_miniStream, not within the file. The byte count in the
        // message adds what was copied already to the part of this mini sector that is there.
        if (at + qint64(n) > m_miniStream.size()) {
            if (!m_miniStreamShort.isEmpty())
                Fail(m_miniStreamShort);
            FailCutStream(d.name, size, qint64(size - left) + std::clamp<qint64>(m_miniStream.size() - at, 0, qint64(n)));
        }
        std::memcpy(dst, m_miniStream.constData() + at, size_t(n));
        dst += n;
        left -= n;
    }
    return out;
}

int TCompoundFile::FindStream(const QString& name) const
{
    // Gives the index in m_dir of the first root-level stream with that name, ignoring case, or
    // -1. Storages are passed over by their type.
    for (int i : m_topLevel) {
        const DirEntry& d = m_dir[size_t(i)];
        if (d.type == 2 && d.name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QStringList TCompoundFile::StreamNames() const
{
    QStringList out;
    for (int i : m_topLevel)
        if (m_dir[size_t(i)].type == 2)
            out << m_dir[size_t(i)].name;
    return out;
}

qint64 TCompoundFile::StreamSize(const QString& name) const
{
    const int i = FindStream(name);
    return i < 0 ? -1 : qint64(m_dir[size_t(i)].size);
}

const TCompoundFile::DirEntry& TCompoundFile::Stream(const QString& name) const
{
    const int i = FindStream(name);
    if (i < 0)
        throw ECompoundFileError(QStringLiteral("The compound file \"%1\" has no stream \"%2\"").arg(m_name, name));
    const DirEntry& d = m_dir[size_t(i)];
    // Bounds the size before callers allocate a buffer of it or convert it to a signed number. The
    // reference returned points into m_dir and ends with the next Close or open.
    if (d.size > uint64_t(m_size))
        Fail(QStringLiteral("stream \"%1\" claims %2 bytes, more than the file holds").arg(d.name).arg(d.size));
    return d;
}

bool TCompoundFile::StreamSpan(const QString& name, qint64& offset, qint64& size) const
{
    const int i = FindStream(name);
    if (i < 0)
        return false;
    const DirEntry& d = m_dir[size_t(i)];
    // Small streams lie in pieces of the mini stream, so they have no span of their own. False
    // means that the stream cannot be used in place, but a damaged chain still throws, as Chain
    // gets no stop here.
    if (d.size < m_miniCutoff || d.size > uint64_t(m_size))
        return false;
    const uint64_t want = (d.size + m_sectorSize - 1) / m_sectorSize;
    const std::vector<uint32_t> chain = Chain(m_fat, d.start, want, SectorCount(), "stream");
    if (chain.empty() || chain.size() < want)
        return false;
    for (size_t k = 1; k < chain.size(); ++k)
        if (chain[k] != chain[k - 1] + 1)
            return false;
    // offset is set before the last check, so both results are meaningful only when true is
    // returned.
    offset = (qint64(chain.front()) + 1) * m_sectorSize;
    if (offset + qint64(d.size) > m_size)
        return false;
    size = qint64(d.size);
    return true;
}

bool TCompoundFile::StreamExtents(const QString& name, std::vector<TExtent>& extents) const
{
    extents.clear();
    const int i = FindStream(name);
    // False means that the stream is in the mini stream and must be read by ReadStream. A name
    // that does not exist goes on to Stream, which throws.
    if (i >= 0 && m_dir[size_t(i)].size < m_miniCutoff)
        return false;
    const DirEntry& d = Stream(name);
    if (d.size > 0)
        extents = StreamRuns(d);
    return true;
}

QByteArray TCompoundFile::ReadStream(const QString& name) const
{
    const DirEntry& d = Stream(name);
    // An empty stream returns before its start sector is looked at, since there is no chain to
    // follow.
    if (d.size == 0)
        return QByteArray();
    if (d.size < m_miniCutoff)
        return ReadMiniChain(d);
    QByteArray out(qint64(d.size), Qt::Uninitialized);
    ReadRuns(StreamRuns(d), out.data());
    return out;
}

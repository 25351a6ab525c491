/*
 * Writes named streams into a compound file image in memory and reports where things were placed.
 * Build packs small streams into the mini stream, works out how many sectors everything needs,
 * gives out sector numbers, and then fills the header, the allocation tables, the data and the
 * directory. Sizes must be settled before numbers are given out, because the allocation table also
 * has to describe its own sectors. The two functions after Build read and change allocation
 * entries in the finished image.
 */
#include "support/CfbWriter.h"

#include <algorithm>
#include <cstring>

namespace testcfb {

namespace {
// Reserved values of the compound file format, which stand in tables where a sector number would
// otherwise be.
constexpr unsigned kEnd = 0xFFFFFFFEu, kFree = 0xFFFFFFFFu, kFatSect = 0xFFFFFFFDu, kDifSect = 0xFFFFFFFCu;

void put16(QByteArray& b, qsizetype off, unsigned v)
{
    b[off] = char(v & 0xFF);
    b[off + 1] = char((v >> 8) & 0xFF);
}
void put32(QByteArray& b, qsizetype off, unsigned v)
{
    for (int i = 0; i < 4; ++i)
        b[off + i] = char((v >> (8 * i)) & 0xFF);
}
unsigned get32(const QByteArray& b, qsizetype off)
{
    unsigned v = 0;
    for (int i = 0; i < 4; ++i)
        v |= unsigned(uchar(b[off + i])) << (8 * i);
    return v;
}
// Rounds up: 513 bytes in 512-byte sectors give 2, and 0 bytes give 0, so empty data takes no
// sector.
unsigned ceilDiv(qsizetype a, qsizetype b) { return unsigned((a + b - 1) / b); }
}  // namespace

Layout Build(const Streams& streams, const Options& o)
{
    Layout l;
    // A shift of 9 gives 512-byte sectors with 128 table entries each, a shift of 12 gives 4096
    // and 1024.
    const int ss = 1 << o.sectorShift;
    l.sectorSize = ss;
    const unsigned perSector = unsigned(ss / 4);

    // Mini stream contents and mini allocation table.
    QByteArray mini;
    std::vector<unsigned> miniFat;
    l.streamStart.assign(streams.size(), kEnd);
    l.inMini.assign(streams.size(), false);
    for (size_t i = 0; i < streams.size(); ++i) {
        const QByteArray& d = streams[i].second;
        // The limit of 4096 must match the cutoff written at header offset 56, by which a reader
        // decides where to look. Empty streams go nowhere and keep kEnd as their start.
        if (o.noMiniStream || d.size() >= 4096 || d.isEmpty())
            continue;
        const unsigned first = unsigned(mini.size() / 64);
        const unsigned n = ceilDiv(d.size(), 64);
        QByteArray padded = d;
        padded.append(QByteArray(qsizetype(n) * 64 - d.size(), '\0'));
        mini.append(padded);
        // A first stream of 130 bytes takes 3 mini sectors, padded to 192 bytes, with the entries
        // 1, 2, kEnd.
        for (unsigned k = 0; k < n; ++k)
            miniFat.push_back(k + 1 < n ? first + k + 1 : kEnd);
        l.streamStart[i] = first;
        l.inMini[i] = true;
    }

    // Sector plan: mini stream, regular streams, directory, mini FAT, FAT, DIFAT; with
    // streamsLast the directory, mini FAT, FAT and DIFAT come first. The FAT and DIFAT sizes
    // depend on each other and on every other sector: grow until they cover them all.
    unsigned dataSectors = ceilDiv(mini.size(), ss) + ceilDiv(qsizetype(streams.size() + 1) * 128, ss) +
                           ceilDiv(qsizetype(miniFat.size()) * 4, ss);
    for (size_t i = 0; i < streams.size(); ++i)
        if (!l.inMini[i])
            dataSectors += ceilDiv(streams[i].second.size(), ss);
    unsigned fatN = 1, difN = 0;
    // Example with 128 entries per sector: 128 data sectors and 1 FAT sector make 129, which needs
    // 2 FAT sectors; the total of 130 still needs 2, so the loop ends. Past 109 FAT sectors DIFAT
    // sectors are added, each giving one entry to the link to the next.
    for (;;) {
        const unsigned total = dataSectors + fatN + difN;
        const unsigned needFat = ceilDiv(total, perSector);
        const unsigned needDif = needFat > 109 ? ceilDiv(needFat - 109, perSector - 1) : 0;
        if (needFat == fatN && needDif == difN)
            break;
        fatN = needFat;
        difN = needDif;
    }
    unsigned next = 0;
    std::vector<std::vector<unsigned>> chains;  // the sectors of each chain, in chain order
    // Takes a contiguous range of sectors; scatter changes just the order in which the chain
    // visits them. Example: 5 sectors from 10 with scatter 2 give the chain 13, 14, 11, 12, 10.
    // Each chain is also kept in chains, from which the FAT is filled.
    auto alloc = [&](qsizetype bytes, int scatter = 0) {
        const unsigned n = ceilDiv(bytes, ss);
        const unsigned s = next;
        next += n;
        std::vector<unsigned> chain;
        if (scatter <= 0) {
            for (unsigned k = 0; k < n; ++k)
                chain.push_back(s + k);
        } else {
            // Runs of scatter sectors, the last run first in the file.
            const unsigned r = unsigned(scatter);
            for (unsigned first = 0; first < n; first += r) {
                const unsigned len = std::min(r, n - first);
                const unsigned physical = s + (n - first - len);
                for (unsigned k = 0; k < len; ++k)
                    chain.push_back(physical + k);
            }
        }
        chains.push_back(chain);
        return chain;
    };
    std::vector<unsigned> miniChain, dirChain, miniFatChain;
    std::vector<std::vector<unsigned>> streamChains(streams.size());
    unsigned fatStart = 0, difStart = 0;
    auto allocStreams = [&] {
        if (!mini.isEmpty())
            miniChain = alloc(mini.size());
        for (size_t i = 0; i < streams.size(); ++i) {
            if (l.inMini[i] || streams[i].second.isEmpty())
                continue;
            streamChains[i] = alloc(streams[i].second.size(), o.scatterRun);
            l.streamStart[i] = streamChains[i].front();
        }
    };
    auto allocTables = [&] {
        dirChain = alloc(qsizetype(streams.size() + 1) * 128);
        if (!miniFat.empty())
            miniFatChain = alloc(qsizetype(miniFat.size()) * 4);
        // These sectors bypass alloc, because the FAT marks them with reserved values instead of
        // linking them into a chain.
        fatStart = next;
        next += fatN;
        difStart = next;
        next += difN;
    };
    if (o.streamsLast) {
        allocTables();
        allocStreams();
    } else {
        allocStreams();
        allocTables();
    }
    // A start and a count are enough for these three, since they are allocated without scatter and
    // lie in one piece.
    const auto miniRun = std::make_pair(miniChain.empty() ? kEnd : miniChain.front(), unsigned(miniChain.size()));
    const auto dirRun = std::make_pair(dirChain.front(), unsigned(dirChain.size()));
    const auto miniFatRun = std::make_pair(miniFatChain.empty() ? kEnd : miniFatChain.front(), unsigned(miniFatChain.size()));
    const unsigned nEntries = unsigned(streams.size()) + 1;
    l.fatStart = fatStart;
    l.fatSectors = fatN;
    l.difatSectors = difN;
    l.dirStart = dirRun.first;

    std::vector<unsigned> fat(size_t(fatN) * perSector, kFree);
    // Each entry holds the number of the next sector in the chain: 13, 14, 11 gives fat[13] = 14,
    // fat[14] = 11 and fat[11] = kEnd. Entries past the last sector stay kFree.
    for (const std::vector<unsigned>& c : chains)
        for (size_t k = 0; k < c.size(); ++k)
            fat[c[k]] = k + 1 < c.size() ? c[k + 1] : kEnd;
    for (unsigned k = 0; k < fatN; ++k)
        fat[fatStart + k] = kFatSect;
    for (unsigned k = 0; k < difN; ++k)
        fat[difStart + k] = kDifSect;

    // One sector more than were given out, because the header fills the first; sector 0 therefore
    // starts at offset ss. The zero fill also supplies the padding after short data and the
    // terminators of names.
    QByteArray f(qsizetype(ss) * (next + 1), '\0');
    auto sec = [&](unsigned s) { return qsizetype(s + 1) * ss; };
    // Header.
    const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(f.data(), sig, 8);
    put16(f, 24, 0x3E);
    put16(f, 26, o.sectorShift == 12 ? 4 : 3);
    put16(f, 28, 0xFFFE);
    put16(f, 30, unsigned(o.sectorShift));
    put16(f, 32, 6);
    // The count of directory sectors is given just for 4096-byte sectors; the format wants 0 there
    // with 512-byte ones.
    put32(f, 40, o.sectorShift == 12 ? ceilDiv(qsizetype(nEntries) * 128, ss) : 0);
    put32(f, 44, fatN);
    put32(f, 48, dirRun.first);
    put32(f, 56, 4096);
    put32(f, 60, miniFatRun.first);
    put32(f, 64, miniFatRun.second);
    put32(f, 68, difN ? difStart : kEnd);
    put32(f, 72, difN);
    for (unsigned i = 0; i < 109; ++i)
        put32(f, 76 + 4 * i, i < fatN ? fatStart + i : kFree);
    // DIFAT sectors.
    for (unsigned d = 0; d < difN; ++d) {
        const qsizetype base = sec(difStart + d);
        for (unsigned k = 0; k + 1 < perSector; ++k) {
            // The header lists the first 109 FAT sectors, so with 512-byte sectors the second
            // DIFAT sector starts at number 109 + 127 = 236.
            const unsigned idx = 109 + d * (perSector - 1) + k;
            put32(f, base + 4 * k, idx < fatN ? fatStart + idx : kFree);
        }
        put32(f, base + 4 * (perSector - 1), d + 1 < difN ? difStart + d + 1 : kEnd);
    }
    // FAT.
    for (size_t i = 0; i < fat.size(); ++i)
        put32(f, sec(fatStart) + qsizetype(i) * 4, fat[i]);
    // Mini stream, streams, mini FAT.
    if (!mini.isEmpty())
        std::memcpy(f.data() + sec(miniRun.first), mini.constData(), size_t(mini.size()));
    for (size_t i = 0; i < streams.size(); ++i) {
        const QByteArray& d = streams[i].second;
        // Copies sector by sector along the chain, since a scattered stream is not in one piece.
        // Streams in the mini stream have an empty chain here and are skipped.
        for (size_t k = 0; k < streamChains[i].size(); ++k) {
            const qsizetype from = qsizetype(k) * ss;
            std::memcpy(f.data() + sec(streamChains[i][k]), d.constData() + from, size_t(std::min<qsizetype>(ss, d.size() - from)));
        }
    }
    for (size_t i = 0; i < miniFat.size(); ++i)
        put32(f, sec(miniFatRun.first) + qsizetype(i) * 4, miniFat[i]);
    // Directory.
    auto entry = [&](unsigned idx, const QString& name, int type, unsigned left, unsigned right, unsigned child,
                     unsigned start, qsizetype size) {
        const qsizetype base = sec(dirRun.first) + qsizetype(idx) * 128;
        // A name has room for 31 units and a terminator; longer ones are cut. The length field
        // counts bytes with the terminator, so "Root Entry" gives 22.
        const int units = int(std::min<qsizetype>(name.size(), 31));
        for (int k = 0; k < units; ++k)
            put16(f, base + 2 * k, name[k].unicode());
        put16(f, base + 64, unsigned(units + 1) * 2);
        f[base + 66] = char(type);
        f[base + 67] = 1;  // black
        put32(f, base + 68, left);
        put32(f, base + 72, right);
        put32(f, base + 76, child);
        put32(f, base + 116, start);
        put32(f, base + 120, unsigned(size));
    };
    const unsigned nStreams = unsigned(streams.size());
    // The root entry's start and size describe the mini stream, through which small streams are
    // found.
    entry(0, QStringLiteral("Root Entry"), 5, kFree, kFree, nStreams ? 1 : kFree, miniRun.first, mini.size());
    for (unsigned i = 0; i < nStreams; ++i) {
        // The entries form a plain list in the order given, linked through the right sibling, or
        // through the left with reverseDirTree.
        const unsigned link = i + 1 < nStreams ? i + 2 : kFree;
        entry(i + 1, streams[i].first, 2, o.reverseDirTree ? link : kFree, o.reverseDirTree ? kFree : link, kFree,
              streams[i].second.isEmpty() ? kEnd : l.streamStart[i], streams[i].second.size());
    }
    l.file = f;
    return l;
}

// Reads from the file image, so a value changed by SetFatEntry is seen. The 1 added skips the
// header sector.
unsigned FatEntry(const Layout& l, unsigned sector)
{
    return get32(l.file, qsizetype(l.fatStart + 1) * l.sectorSize + qsizetype(sector) * 4);
}

// Changes 4 bytes of l.file and leaves the other fields of the layout as Build set them.
void SetFatEntry(Layout& l, unsigned sector, unsigned value)
{
    // Valid for the first 109 allocation sectors, which lie one after the other.
    put32(l.file, qsizetype(l.fatStart + 1) * l.sectorSize + qsizetype(sector) * 4, value);
}

}  // namespace testcfb

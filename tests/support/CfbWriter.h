#pragma once
// Test-side writer of OLE compound files, used to make .xls fixtures in the tests: small
// streams go to the mini stream as real writers do; options force regular sectors, 4096-byte
// sectors, fragmented chains, the streams at the end of the file, or damage the result in
// chosen ways.
#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace testcfb {

struct Options {
    int sectorShift = 9;          // 9: 512-byte sectors (version 3), 12: 4096 (version 4)
    bool noMiniStream = false;    // every stream in regular sectors
    bool reverseDirTree = false;  // link the top-level entries through left links instead of right
    // Above 0: the sectors of each stream in regular sectors are not consecutive: they come in
    // runs of this many sectors, the runs stored in reverse order (a fragmented chain).
    int scatterRun = 0;
    // The directory and the allocation tables first, the mini stream and the streams after them
    // (as some writers store them): a file cut short then ends inside a stream.
    bool streamsLast = false;
};

using Streams = std::vector<std::pair<QString, QByteArray>>;

struct Layout {
    QByteArray file;
    std::vector<unsigned> streamStart;  // first sector (or mini sector) of each stream
    std::vector<bool> inMini;
    unsigned fatStart = 0;       // first sector of the allocation table
    unsigned fatSectors = 0;
    unsigned difatSectors = 0;
    unsigned dirStart = 0;
    int sectorSize = 512;
};

Layout Build(const Streams& streams, const Options& options = {});
inline QByteArray BuildFile(const Streams& streams, const Options& options = {}) { return Build(streams, options).file; }

// Reads / writes a 32-bit entry of the allocation table of a built file (regular sectors).
unsigned FatEntry(const Layout& l, unsigned sector);
void SetFatEntry(Layout& l, unsigned sector, unsigned value);

}  // namespace testcfb

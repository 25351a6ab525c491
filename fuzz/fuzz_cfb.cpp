// Fuzz target: the compound-file reader over arbitrary bytes: header, allocation tables,
// directory, mini stream, and every stream read whole (and in place or by its extents when
// it can be).
// Seeds: the .xls fixtures under tests/data/spreadsheet/xls.
#include "platform/CompoundFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TCompoundFile cf;
    try {
        cf.OpenMemory(bytes, QStringLiteral("fuzz"));
        for (const QString& name : cf.StreamNames()) {
            try {
                const QByteArray s = cf.ReadStream(name);
                qint64 off = 0, len = 0;
                if (cf.StreamSpan(name, off, len) && (len != s.size() || cf.Data().mid(off, len) != s))
                    __builtin_trap();  // the in-place view must equal the copy
                std::vector<TCompoundFile::TExtent> extents;
                if (cf.StreamExtents(name, extents)) {  // so must the stream read by its extents
                    QByteArray joined;
                    for (const TCompoundFile::TExtent& e : extents) {
                        QByteArray part(e.length, Qt::Uninitialized);
                        cf.ReadAt(e.offset, part.data(), e.length);
                        joined += part;
                    }
                    if (joined != s)
                        __builtin_trap();
                }
            } catch (const Exception&) {
            }
        }
    } catch (const Exception&) {
    }
    return 0;
}

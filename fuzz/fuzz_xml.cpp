// Fuzz target: the streaming XML reader over arbitrary bytes.
#include "spreadsheet/xlsx/UXrdReadXML.h"

#include <cstddef>
#include <cstdint>

namespace {
// Adds up the lengths of tag names, attribute values and contents, so that each callback really
// calls those accessors; the total itself is not checked.
class Counter : public TXrdReadXML {
public:
    size_t Events = 0;

protected:
    void BeginTag() override
    {
        Events += Attributes().Count() + GetQName().size();
        for (int i = 0; i < Attributes().Count(); ++i)
            Events += Attributes().GetValues(i).size();
    }
    void EndTag() override { Events += GetContent().size(); }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Counter r;
    try {
        r.LoadFromBytes(reinterpret_cast<const char*>(data), size, QStringLiteral("fuzz.xml"));
    } catch (const Exception&) {
    }
    // The same reader takes the same bytes a second time, now from a stream, so this load also
    // runs over whatever state the first one left, even one that ended in an exception.
    TXLSMemoryStream s(QByteArray(reinterpret_cast<const char*>(data), int(size)), QStringLiteral("fuzz.xml"));
    try {
        r.LoadFromStream(s);
    } catch (const Exception&) {
    }
    return 0;
}

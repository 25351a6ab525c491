/*
 * Holds the shared helpers of the spreadsheet reader: error reporting, CRC hashing, file signature
 * tests, an integer list, and small text and unit conversions. Errors and warnings pass through
 * TXLSErrorManager, which builds the message from a code table, then counts it, lists it, hands it
 * to a handler or throws, depending on its settings. Both CRC functions share one table built at
 * start-up. The remaining functions keep no state, though StreamIsZip moves the stream's position
 * and sets it back.
 */
#include "spreadsheet/model/UXLSUtils.h"

#include "platform/CompoundFile.h"

#include <array>
#include <algorithm>
#include <cmath>

namespace {

struct TErrorTextItem {
    int code;
    const char* text;
};

// The texts of the numbered errors and warnings; %s takes the argument.
const TErrorTextItem kErrorTexts[] = {
    {1002, "Unknown type of encryption"},
    {1003, "File is encrypted, password missing. If you think the file is unencrypted, try \"VelvetSweatshop\""},
    {1004, "File is encrypted, password is wrong."},
    {1005, "Direct write: Cell columna and row can not be the same as previous"},
    {2001, "XML read error: \"%s\""},
    {2002, "Document part not read: %s"},
    {3001, "Can not find Defined Name \"%s\""},
    {3002, "Circular formula \"%s\""},
    {3003, "There is allready a sheet with name \"%s\""},
    {3004, "Invalid cell reference \"%s\""},
    {3005, "Invalid cell value"},
    {3006, "Unknown image type \"%s\""},
    {3007, "Unsupported image type \"%s\" Use JPEG or PNG images"},
    {3008, "Image error"},
    {3009, "Can not change part of a merged cell"},
    {3101, "Can not edit this shape as Text box"},
    {3102, "Can not edit this shape"},
    {4001, "Unknown error constant \"%s\""},
    {4002, "Invalid exponent value"},
    {4003, "Invalid fractional number"},
    {4004, "Missing end quote character"},
    {4005, "Invalid array constant"},
    {4006, "Error in formula"},
    {4007, "Missing right paranthesis"},
    {4008, "Invalid use of \"%s\""},
    {4009, "Missing expression after \"%s\""},
    {4010, "Invalid cell reference"},
    {4011, "Invalid sheet name"},
    {4012, "Invalid workbook name"},
    {4013, "Missing \"%s\""},
    {4014, "Invalid R1C1 reference"},
    {4015, "Missing operand"},
    {4016, "Uknown sheet name \"%s\""},
    {4017, "Uknown external sheet \"%s\""},
    {4018, "Invalid use of operator"},
    {4019, "Uknown name \"%s\""},
    {4020, "Missing argument for function \"%s\""},
    {4021, "To many arguments for function \"%s\""},
    {4022, "Array constant columns not the same on each row"},
    {4023, "Error in table \"%s\""},
    {4024, "Unknown table \"%s\""},
    {4025, "Unknown table columns \"%s\""},
    {4026, "Unknown table special \"%s\""},
    {4027, "Table \"%s\" is missing end bracket\""},
    {4028, "Invalid use of operator in table"},
    {4029, "Invalid combination if table specials"},
    {4030, "Table specials must be first in expression"},
    {4031, "Name text is empty"},
    {4032, "Name \"%s\" is allready defined"},
    {4033, "Invalid reference \"%s\" in hyperlink"},
    {5001, "Unknown built in name \"%s\""},
    {5002, "Can not find built in name \"%s\""},
    {6001, "Filename is missing in %s"},
    {6002, "No XLSDocument defined"},
    {6003, "Workbook not empty. Data will be discarded when changing filetype."},
    {6004, "%s can not be performed on multiple selected areas"},
    {6005, "Invalid simple tag \"%s\""},
    {7001, "Formula result in cell \"%s\" do not match."},
};

// Each entry is the CRC of one byte value, worked out bit by bit, so that the hash loops can take
// a byte per step. For n = 128, seven shifts leave 1 and the eighth step gives 0xEDB88320.
std::array<std::uint32_t, 256> makeCrcTable()
{
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
    }
    return t;
}

const std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

}  // namespace

// Each level owns the bit at its enum value. The default Filter is 32 (bit 5, xelDebug); filtering
// xelWarning (bit 2) as well makes it 36.
void TXLSErrorManager::SetFiltered(TXLSErrorLevel level, bool on)
{
    if (on)
        Filter |= static_cast<std::uint8_t>(1u << level);
    else
        Filter &= static_cast<std::uint8_t>(~(1u << level));
}

// Code 3004 with A0 gives 3004: Invalid cell reference "A0". A code that is not in the table gives
// just the number and the colon, and a text without %s ignores the argument.
QString TXLSErrorManager::ErrorText(const QString& arg, int code)
{
    QString text;
    for (const TErrorTextItem& item : kErrorTexts) {
        if (item.code == code) {
            text = QString::fromUtf8(item.text);
            text.replace(QStringLiteral("%s"), arg);
            break;
        }
    }
    return QString::number(code) + QStringLiteral(": ") + text;
}

void TXLSErrorManager::Error(const QString& arg, int code)
{
    Error(arg, code, QString());
}

void TXLSErrorManager::Error(const QString& arg, int code, const QString& advice)
{
    // Recorded before the Silent test, so LastError tells of an error even when nothing is
    // counted, listed or raised.
    m_lastError = code;
    if (Silent)
        return;
    ++m_errors;
    QString message = QStringLiteral("E") + ErrorText(arg, code);
    if (!advice.isEmpty())
        message += QStringLiteral(". ") + advice;
    // Message and code are appended together, so that Messages and MessageCodes match index by
    // index.
    if (SaveToList) {
        m_messages.append(message);
        m_codes.push_back(code);
    }
    // Error returns normally when a handler took the message or the list keeps it, so code after a
    // call to it must cope with going on. A filtered error counts as having no handler: unless it
    // is listed, it throws.
    if (OnError && !IsFiltered(xelError))
        OnError(this, xelError, message);
    else if (!SaveToList)
        throw EXLSError(message);
}

void TXLSErrorManager::Warning(const QString& arg, int code)
{
    // Leaves before the count, so a dropped XML warning does not show in WarningCount either.
    if (SkipXMLWarnings && code == 2001)
        return;
    ++m_warnings;
    const QString message = QStringLiteral("W") + ErrorText(arg, code);
    if (SaveToList) {
        m_messages.append(message);
        m_codes.push_back(code);
    }
    if (OnError && !IsFiltered(xelWarning))
        OnError(this, xelWarning, message);
}

// A count of 0 reads nothing and returns the starting register, 0xFFFFFFFF.
std::uint32_t XLSCrc32(const void* data, std::size_t count)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i)
        crc = kCrcTable[(crc ^ p[i]) & 0xFFu] ^ (crc >> 8);
    return crc;
}

// Feeds the low byte of each UTF-16 unit and then the high byte, so the result does not depend on
// the machine's byte order; A goes in as 41 00. An empty text gives 0xFFFFFFFF.
std::uint32_t XLSCrc32Text(const QString& text)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        crc = kCrcTable[(crc ^ (u & 0xFFu)) & 0xFFu] ^ (crc >> 8);
        crc = kCrcTable[(crc ^ (u >> 8)) & 0xFFu] ^ (crc >> 8);
    }
    return crc;
}

QString XLSEncryptedKindAdvice(const QString& kind)
{
    return QStringLiteral("The workbook is encrypted with a password (%1), which this program cannot read; "
                          "save it without a password and import again.")
        .arg(kind);
}

QString XLSPasswordAdvice()
{
    return QStringLiteral("The workbook needs a password to open, which this program cannot take; "
                          "save it without a password and import again.");
}

TWorkbookSignature WorkbookSignatureOf(const QByteArray& head)
{
    // The length test also guards the reads of head[0] and head[1] below.
    if (head.size() < WorkbookSignatureBytes)
        return TWorkbookSignature::None;
    if (head.startsWith(QByteArrayLiteral("PK\x03\x04")))
        return TWorkbookSignature::Zip;
    if (TCompoundFile::IsCompoundFile(head))
        return TWorkbookSignature::CompoundFile;
    // A record id is stored low byte first, so the bytes 09 08 are the BOF id 0x0809, and the
    // second byte tells the BIFF generations apart.
    const uint8_t hi = uint8_t(head[1]);
    if (uint8_t(head[0]) == 0x09 && (hi == 0x00 || hi == 0x02 || hi == 0x04 || hi == 0x08))
        return TWorkbookSignature::PlainBIFF;
    return TWorkbookSignature::None;
}

// The stream must be able to seek, since the bytes are really read and the position is then set
// back. When nothing was read there is nothing to undo.
bool StreamIsZip(QIODevice& stream)
{
    char buf[4];
    const qint64 pos = stream.pos();
    const qint64 n = stream.read(buf, 4);
    if (n > 0)
        stream.seek(pos);
    // The length is compared first, because after a short read the rest of buf is not initialised.
    return n == 4 && buf[0] == 'P' && buf[1] == 'K' && buf[2] == 3 && buf[3] == 4;
}

std::int32_t TIntegerList::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[static_cast<std::size_t>(index)];
}

// Removes and returns the last value added. The -1 in the message is the last index of an empty
// list.
std::int32_t TIntegerList::Pop()
{
    if (m_items.empty())
        throw EListError(QStringLiteral("List index out of bounds (-1)"));
    const std::int32_t v = m_items.back();
    m_items.pop_back();
    return v;
}

// For a colon in "a:b" the index 1 becomes position 2. No match gives -1, not 0, so test for a
// negative result.
int XLSCPos(QChar c, const QString& text)
{
    const qsizetype i = text.indexOf(c);
    return i < 0 ? -1 : static_cast<int>(i) + 1;
}

int XLSCPosLast(QChar c, const QString& text)
{
    const qsizetype i = text.lastIndexOf(c);
    return i < 0 ? -1 : static_cast<int>(i) + 1;
}

// Called repeatedly, it peels off one field at a time: "a,b,c" leaves "a" in head and "b,c" in
// text. Text and head must be different variables, as one is written while the other is still
// needed. A trailing separator leaves text empty, just as a missing one does.
void XLSSplitAtChar(QChar c, QString& text, QString& head)
{
    const qsizetype i = text.indexOf(c);
    if (i < 0) {
        head = text;
        text.clear();
    } else {
        head = text.left(i);
        text = text.mid(i + 1);
    }
}

bool XLSIsAllLatin1(const QString& text)
{
    for (QChar ch : text)
        if (ch.unicode() > 0xFF)
            return false;
    return true;
}

// Both bounds are inclusive, and low must not be above high.
int XLSFitToRange(int value, int low, int high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

QString XLSIndent(int level)
{
    // A negative level is treated as 0 and gives an empty string; level 3 gives six spaces.
    return QString(2 * std::max(level, 0), u' ');
}

double XLSCmFromEmu(std::int64_t emu)
{
    return static_cast<double>(emu) / 360000.0;
}

std::int64_t XLSEmuFromCm(double cm)
{
    // Rounds instead of cutting off, so a product that lands just under a whole number does not
    // lose one EMU: 2.54 cm gives 914400. The value must be finite and fit 64 bits.
    return static_cast<std::int64_t>(std::nearbyint(cm * 360000.0));
}

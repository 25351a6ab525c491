#pragma once
// Test-side builder of BIFF record streams (BIFF8 "Workbook", BIFF5 "Book", plain BIFF2-4)
// and an RC4 encryptor that protects a BIFF8 stream with a password, written from the
// published description of the format, for making .xls fixtures inside the tests.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace testbiff {

QByteArray u8(unsigned v);
QByteArray u16(unsigned v);
QByteArray u32(unsigned v);
QByteArray f64(double v);
// BIFF8 strings: count (8 or 16 bit) + flags byte + characters (8-bit when all fit).
QByteArray str8(const QString& s);    // 8-bit count
QByteArray str16(const QString& s);   // 16-bit count
QByteArray chars(const QString& s);   // flags byte + characters
QByteArray latin1(const QString& s);  // bytes only (BIFF5)

class Stream {
public:
    explicit Stream(int biff = 8) : m_biff(biff) {}
    Stream& rec(uint16_t id, const QByteArray& body);
    Stream& raw(const QByteArray& bytes);
    // Common records.
    Stream& bof(uint16_t type);  // 0x0005 globals, 0x0010 worksheet, 0x0020 chart
    Stream& eof() { return rec(0x000A, {}); }
    Stream& boundSheet(const QString& name, uint8_t type = 0);
    Stream& dimensions(unsigned firstRow, unsigned rowLimit, unsigned firstCol, unsigned colLimit);
    Stream& number(unsigned row, unsigned col, double v, unsigned xf = 15);
    Stream& rk(unsigned row, unsigned col, uint32_t rk, unsigned xf = 15);
    Stream& labelSst(unsigned row, unsigned col, unsigned index, unsigned xf = 15);
    Stream& label(unsigned row, unsigned col, const QString& text, unsigned xf = 15);
    Stream& blank(unsigned row, unsigned col, unsigned xf = 15);
    Stream& boolErr(unsigned row, unsigned col, uint8_t value, bool isError, unsigned xf = 15);
    Stream& sst(const QStringList& strings);  // one record; splits into CONTINUE when long
    Stream& format(unsigned id, const QString& text);
    // charset: the Windows character set (0 ANSI, 204 Russian, ...).
    Stream& font(const QString& name = QStringLiteral("Arial"), unsigned height = 200, unsigned charset = 0);
    Stream& xf(unsigned font, unsigned format, bool style = false);
    // The 21 fixed XFs (style XFs 0-14 and cell XF 15 and 5 more) with the usual 5 fonts.
    Stream& defaultStyles(unsigned charset = 0);
    Stream& codePage(unsigned cp) { return rec(0x0042, u16(cp)); }
    Stream& dateMode(bool is1904) { return rec(0x0022, u16(is1904 ? 1 : 0)); }

    int biff() const { return m_biff; }
    QByteArray bytes;

private:
    int m_biff;
};

// A workbook with the given sheets (name, cell records of its substream) and optional
// globals records (after the styles, before BOUNDSHEET); each BOUNDSHEET gives its sheet's
// stream position (Stream::boundSheet alone leaves it 0).
QByteArray Workbook(const std::vector<std::pair<QString, QByteArray>>& sheets, const QByteArray& globals = {},
                    int biff = 8);

// Inserts FILEPASS (RC4, version 1.1) after the first BOF (moving the sheets' stream positions
// along) and encrypts every later record body except BOF bodies and the stream-position field
// of BOUNDSHEET.
QByteArray Encrypt(const QByteArray& stream, const QString& password, const QByteArray& salt = {});

// The published default password of encrypted workbooks.
inline QString DefaultPassword() { return QStringLiteral("VelvetSweatshop"); }

}  // namespace testbiff

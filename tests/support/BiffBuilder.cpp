/*
 * Builds spreadsheet record streams in memory and can encrypt them under a password. Small helpers
 * turn numbers and strings into bytes, the methods of Stream join these into record bodies, and
 * rec puts id and length in front and appends the result. Workbook writes the globals first and
 * the sheets after them, filling in the sheet positions once they are known. Encrypt takes such a
 * finished stream, derives a key from password and salt, inserts the record a reader checks the
 * password against, and XORs later bodies with a key stream tied to offsets in the file.
 */
#include "support/BiffBuilder.h"

#include <openssl/evp.h>

#include <cstring>

namespace testbiff {

QByteArray u8(unsigned v) { return QByteArray(1, char(v & 0xFF)); }
QByteArray u16(unsigned v)
{
    QByteArray b(2, 0);
    b[0] = char(v & 0xFF);
    b[1] = char((v >> 8) & 0xFF);
    return b;
}
QByteArray u32(unsigned v)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}
// Copies the bytes as the host holds them, which is the order of the file on a little-endian
// machine.
QByteArray f64(double v)
{
    QByteArray b(8, 0);
    std::memcpy(b.data(), &v, 8);
    return b;
}
static bool fits8(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}
QByteArray latin1(const QString& s) { return s.toLatin1(); }
// One character above 0xFF makes the whole string 16-bit. U+00E9 alone gives 00 E9, while U+042F
// alone gives 01 2F 04.
QByteArray chars(const QString& s)
{
    if (fits8(s))
        return u8(0) + s.toLatin1();
    QByteArray b = u8(1);
    for (QChar c : s)
        b += u16(c.unicode());
    return b;
}
// The count is in UTF-16 units, not bytes, and has 8 bits here, so s may have at most 255 of them.
QByteArray str8(const QString& s) { return u8(unsigned(s.size())) + chars(s); }
QByteArray str16(const QString& s) { return u16(unsigned(s.size())) + chars(s); }

// The length field has 16 bits and nothing is split here, so long data must be cut up before the
// call, as sst does.
Stream& Stream::rec(uint16_t id, const QByteArray& body)
{
    bytes += u16(id) + u16(unsigned(body.size())) + body;
    return *this;
}
Stream& Stream::raw(const QByteArray& b)
{
    bytes += b;
    return *this;
}
Stream& Stream::bof(uint16_t type)
{
    if (m_biff == 8)
        return rec(0x0809, u16(0x0600) + u16(type) + u16(0x0DBB) + u16(0x07CC) + u32(0x000100C1) + u32(0x00000406));
    return rec(0x0809, u16(0x0500) + u16(type) + u16(0x0DBB) + u16(0x07CC));
}
// The first four bytes of the body are the stream position. Workbook and Encrypt both patch them
// at that place, so they must stay first.
Stream& Stream::boundSheet(const QString& name, uint8_t type)
{
    QByteArray b = u32(0) + u8(0) + u8(type);
    if (m_biff == 8)
        b += str8(name);
    else
        b += u8(unsigned(name.size())) + latin1(name);
    return rec(0x0085, b);
}
// Rows take 32 bits in BIFF8 and 16 bits otherwise, which makes the body 14 or 10 bytes long.
Stream& Stream::dimensions(unsigned fr, unsigned rl, unsigned fc, unsigned cl)
{
    if (m_biff == 8)
        return rec(0x0200, u32(fr) + u32(rl) + u16(fc) + u16(cl) + u16(0));
    return rec(0x0200, u16(fr) + u16(rl) + u16(fc) + u16(cl) + u16(0));
}
Stream& Stream::number(unsigned r, unsigned c, double v, unsigned xf) { return rec(0x0203, u16(r) + u16(c) + u16(xf) + f64(v)); }
Stream& Stream::rk(unsigned r, unsigned c, uint32_t v, unsigned xf) { return rec(0x027E, u16(r) + u16(c) + u16(xf) + u32(v)); }
Stream& Stream::labelSst(unsigned r, unsigned c, unsigned i, unsigned xf) { return rec(0x00FD, u16(r) + u16(c) + u16(xf) + u32(i)); }
Stream& Stream::label(unsigned r, unsigned c, const QString& t, unsigned xf)
{
    if (m_biff == 8)
        return rec(0x0204, u16(r) + u16(c) + u16(xf) + str16(t));
    return rec(0x0204, u16(r) + u16(c) + u16(xf) + u16(unsigned(t.size())) + latin1(t));
}
Stream& Stream::blank(unsigned r, unsigned c, unsigned xf) { return rec(0x0201, u16(r) + u16(c) + u16(xf)); }
Stream& Stream::boolErr(unsigned r, unsigned c, uint8_t v, bool e, unsigned xf)
{
    return rec(0x0205, u16(r) + u16(c) + u16(xf) + u8(v) + u8(e ? 1 : 0));
}
Stream& Stream::sst(const QStringList& strings)
{
    // Splits between strings (and inside a string, repeating the flags byte) at 8224 bytes.
    QByteArray cur = u32(unsigned(strings.size())) + u32(unsigned(strings.size()));
    uint16_t id = 0x00FC;
    // The first record written has the SST id; the change of id at the end makes each later one a
    // CONTINUE.
    auto flush = [&]() {
        rec(id, cur);
        cur.clear();
        id = 0x003C;
    };
    for (const QString& s : strings) {
        const bool wide = !fits8(s);
        // Keeps the 3-byte string header and the first character in one record. A record that
        // starts here begins with a new string's header, so it gets no repeated flags byte.
        if (cur.size() + 3 + (wide ? 2 : 1) > 8224)
            flush();
        cur += u16(unsigned(s.size())) + u8(wide ? 1 : 0);
        int i = 0;
        while (i < s.size()) {
            // Room is counted in whole characters, so a 16-bit one is not cut in half. Example: a
            // first string of 9000 8-bit characters starts at 11 bytes (8 for the counts, 3 for
            // the header), so 8213 fit; the next record has its flags byte and the other 787.
            const int room = int((8224 - cur.size()) / (wide ? 2 : 1));
            if (room <= 0) {
                flush();
                cur += u8(wide ? 1 : 0);
                continue;
            }
            const int take = std::min<int>(room, int(s.size()) - i);
            for (int k = 0; k < take; ++k)
                cur += wide ? u16(s[i + k].unicode()) : u8(s[i + k].unicode());
            i += take;
        }
    }
    // Writes what is left; for an empty list that is a record with just the two zero counts.
    flush();
    return *this;
}
Stream& Stream::format(unsigned id, const QString& text)
{
    if (m_biff == 8)
        return rec(0x041E, u16(id) + str16(text));
    return rec(0x041E, u16(id) + u8(unsigned(text.size())) + latin1(text));
}
Stream& Stream::font(const QString& name, unsigned height, unsigned charset)
{
    QByteArray b = u16(height) + u16(0) + u16(0x7FFF) + u16(400) + u16(0) + u8(0) + u8(2) + u8(charset) + u8(0);
    if (m_biff == 8)
        b += str8(name);
    else
        b += u8(unsigned(name.size())) + latin1(name);
    return rec(0x0031, b);
}
// The first 6 bytes are common to the versions; the whole body has 20 bytes in BIFF8 and 16
// otherwise.
Stream& Stream::xf(unsigned font, unsigned format, bool style)
{
    QByteArray b = u16(font) + u16(format) + u16(style ? 0xFFF5 : 0x0001);
    if (m_biff == 8)
        b += u8(0x20) + u8(0) + u8(0) + u8(0) + u16(0) + u16(0) + u32(0) + u16(0x20C0);
    else
        b += QByteArray(10, '\0');
    return rec(0x00E0, b);
}
// An XF is known by its place in the stream, so the order matters: the cell methods use number 15
// unless told otherwise. XFs that a caller adds through Workbook's globals start at 21.
Stream& Stream::defaultStyles(unsigned charset)
{
    for (int i = 0; i < 5; ++i)
        font(QStringLiteral("Arial"), 200, charset);
    for (int i = 0; i < 15; ++i)
        xf(0, 0, true);
    xf(0, 0, false);  // 15: the default cell XF
    for (int i = 0; i < 5; ++i)
        xf(0, 0, true);
    return *this;
}

QByteArray Workbook(const std::vector<std::pair<QString, QByteArray>>& sheets, const QByteArray& globals, int biff)
{
    Stream s(biff);
    s.bof(0x0005);
    if (biff == 8)
        s.codePage(1200);
    s.defaultStyles();
    s.raw(globals);
    std::vector<qsizetype> entries;  // where each BOUNDSHEET's stream position lies
    for (const auto& sh : sheets) {
        // Skips the 4-byte record header, so the offset points at the position field in the body.
        entries.push_back(s.bytes.size() + 4);
        s.boundSheet(sh.first);
    }
    s.eof();
    for (size_t i = 0; i < sheets.size(); ++i) {
        // The position is the offset of the sheet's BOF, taken before that is written. The patch
        // replaces 4 bytes by 4, so offsets already noted stay valid.
        const QByteArray at = u32(unsigned(s.bytes.size()));
        s.bytes.replace(entries[i], 4, at);
        s.bof(0x0010);
        s.raw(sheets[i].second);
        s.eof();
    }
    return s.bytes;
}

namespace {

void md5(const void* d, size_t n, unsigned char out[16])
{
    unsigned len = 0;
    EVP_Digest(d, n, out, &len, EVP_md5(), nullptr);
}

// RC4 state. The constructor mixes the key into S, repeating it when it is shorter than 256 bytes,
// so len must not be 0. The state runs forward one byte per call of next and cannot go back.
struct Rc4 {
    unsigned char S[256];
    int i = 0, j = 0;
    explicit Rc4(const unsigned char* key, int len)
    {
        for (int k = 0; k < 256; ++k)
            S[k] = static_cast<unsigned char>(k);
        for (int k = 0, m = 0; k < 256; ++k) {
            m = (m + S[k] + key[k % len]) & 0xFF;
            std::swap(S[k], S[m]);
        }
    }
    unsigned char next()
    {
        i = (i + 1) & 0xFF;
        j = (j + S[i]) & 0xFF;
        std::swap(S[i], S[j]);
        return S[(S[i] + S[j]) & 0xFF];
    }
};

// Key stream of the whole file, generated block by block in order.
class KeyStream {
public:
    KeyStream(const unsigned char h1[16]) { std::memcpy(m_h1, h1, 16); }
    // Each 1024-byte block has its own RC4 key: the MD5 of 5 bytes of m_h1 and the block number in
    // 4 bytes. Bytes before the wanted one are generated and thrown away, and going backwards
    // starts the block again. Example: offset 2050 first sets block 2 and m_next 2048, then draws
    // three bytes and returns the third.
    unsigned char at(qsizetype offset)
    {
        const qsizetype block = offset / 1024;
        if (block != m_block || offset < m_next) {
            unsigned char k[9];
            std::memcpy(k, m_h1, 5);
            for (int b = 0; b < 4; ++b)
                k[5 + b] = static_cast<unsigned char>(block >> (8 * b));
            unsigned char key[16];
            md5(k, 9, key);
            m_rc4 = Rc4(key, 16);
            m_block = block;
            m_next = block * 1024;
        }
        unsigned char c = 0;
        while (m_next <= offset) {
            c = m_rc4.next();
            ++m_next;
        }
        return c;
    }

private:
    unsigned char m_h1[16];
    // A placeholder key: m_block starts at -1, so the first call of at sets the real one.
    Rc4 m_rc4{reinterpret_cast<const unsigned char*>("x"), 1};
    qsizetype m_block = -1, m_next = 0;
};

}  // namespace

QByteArray Encrypt(const QByteArray& stream, const QString& password, const QByteArray& saltIn)
{
    QByteArray salt = saltIn;
    // A salt of any other length, the empty default included, is replaced by a fixed pattern, so
    // the same input gives the same output.
    if (salt.size() != 16) {
        salt.resize(16);
        for (int i = 0; i < 16; ++i)
            salt[i] = char(0x31 * i + 7);
    }
    QByteArray pw;
    for (QChar c : password)
        pw += u16(c.unicode());
    unsigned char h0[16], h1[16];
    md5(pw.constData(), size_t(pw.size()), h0);
    QByteArray buf;
    // Sixteen rounds of 5 hash bytes and 16 salt bytes make 336 bytes to hash.
    for (int i = 0; i < 16; ++i)
        buf += QByteArray(reinterpret_cast<const char*>(h0), 5) + salt;
    md5(buf.constData(), size_t(buf.size()), h1);

    unsigned char verifier[16], hash[16];
    for (int i = 0; i < 16; ++i)
        verifier[i] = static_cast<unsigned char>(0xA5 ^ (i * 13));
    // The hash is taken from the plain verifier, so this must come before the XOR below. A reader
    // decrypts both and compares them; the hash continues the key stream at offset 16, right after
    // the verifier.
    md5(verifier, 16, hash);
    {
        KeyStream ks(h1);
        for (int i = 0; i < 16; ++i)
            verifier[i] ^= ks.at(i);
        for (int i = 0; i < 16; ++i)
            hash[i] ^= ks.at(16 + i);
    }
    const QByteArray filePass = u16(1) + u16(1) + u16(1) + salt + QByteArray(reinterpret_cast<const char*>(verifier), 16) +
                                QByteArray(reinterpret_cast<const char*>(hash), 16);

    // Insert FILEPASS after the first record (the globals BOF); the sheets' stream positions
    // move by its length.
    const int firstLen = int(uchar(stream[2]) | (uchar(stream[3]) << 8));
    const QByteArray filePassRecord = u16(0x002F) + u16(unsigned(filePass.size())) + filePass;
    QByteArray out = stream.left(4 + firstLen) + filePassRecord;
    const qsizetype encryptFrom = out.size();
    out += stream.mid(4 + firstLen);
    // The inserted record has 4 + 54 = 58 bytes, so positions grow by 58. The bound of 8 bytes
    // guarantees that the header and the position field can be read; a position of 0 counts as not
    // set and is left alone.
    for (qsizetype pos = encryptFrom; pos + 8 <= out.size();) {
        const unsigned id = uchar(out[pos]) | (uchar(out[pos + 1]) << 8);
        const unsigned len = uchar(out[pos + 2]) | (uchar(out[pos + 3]) << 8);
        if (id == 0x0085) {
            unsigned at = 0;
            for (int b = 0; b < 4; ++b)
                at |= unsigned(uchar(out[pos + 4 + b])) << (8 * b);
            if (at > 0)
                out.replace(pos + 4, 4, u32(at + unsigned(filePassRecord.size())));
        }
        pos += 4 + len;
    }

    // Key bytes are chosen by the offset in out, after the insertion. Record headers and other
    // clear bytes therefore still use up their share of the key stream, and inserting anything
    // later would break decryption.
    KeyStream ks(h1);
    qsizetype pos = encryptFrom;
    while (pos + 4 <= out.size()) {
        const unsigned id = uchar(out[pos]) | (uchar(out[pos + 1]) << 8);
        const unsigned len = uchar(out[pos + 2]) | (uchar(out[pos + 3]) << 8);
        qsizetype body = pos + 4;
        qsizetype from = body;
        if (id == 0x0809)
            from = body + len;  // BOF stays clear
        else if (id == 0x0085)
            from = body + 4;    // the stream position of BOUNDSHEET stays clear
        for (qsizetype k = from; k < body + qsizetype(len) && k < out.size(); ++k)
            out[k] = char(uchar(out[k]) ^ ks.at(k));
        pos = body + len;
    }
    return out;
}

}  // namespace testbiff

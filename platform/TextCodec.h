#pragma once
// Text decoding at the file edge. The "Ansi" charset of the program (files without a
// byte-order mark) is UTF-8 on this platform; bytes that are not valid UTF-8 are read as
// Windows-1252, which is what files made on Windows hold. Files we write are UTF-8. 8-bit text
// in a code page a file names (TCodePage) is decoded by the C library's iconv.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>

// Bytes without a byte-order mark, in the legacy ("Ansi") charset.
QString legacyDecode(QByteArrayView bytes);
// Text in the legacy ("Ansi") charset: UTF-8.
QByteArray legacyEncode(QStringView text);
// True when the bytes are well-formed UTF-8.
bool isValidUtf8(QByteArrayView bytes);
// Windows-1252 of the bytes (undefined code points map to the same C1 control).
QString windows1252Decode(QByteArrayView bytes);

// 8-bit text in a code page given by its Windows number, as an .xls workbook names it: the
// Windows (874, 932, 936, 949, 950, 1250-1258, 1361), DOS (437, 720, 737, 775, 850-869) and Mac
// (10000-10082, 32768) code pages, ISO 8859 (28591-28605), KOI8 (20866, 21866), ASCII (367)
// and UTF-8 (65001). 1200 (UTF-16, for text stored a byte per character) widens each byte;
// 1252, 32769 and 0 are Windows-1252, as is a number no code page has. The Mac Japanese,
// Chinese and Korean code pages read as the Shift-JIS, Big5, EUC-KR and GB 2312 they extend.
//
// A byte the code page does not define, or a character the end of the text cuts short, is no
// character: it reads as U+FFFD and the caller is told where (a cell holding one is rejected,
// never given a character it does not hold). The single-byte Windows code pages (874,
// 1250-1258) are the exception: Windows itself reads every byte of them, the few their
// published tables leave out as the character of the same value (the C1 controls of 0x80-0x9F
// mostly), and so do they here, as 1252 always did.
//
// iconv decodes all but DOS Arabic (720) and the Mac Arabic, Hebrew, Greek, Romanian, Thai,
// Icelandic, Turkish and Croatian code pages, which tables made from the vendors' published
// mappings decode (CodePageTables.inc). Where vendors' tables differ, iconv's (Microsoft's)
// mapping holds: 437's 0xE6 is U+00B5. Setting a code page opens its converter once; Decode
// costs no lookup.
class TCodePage {
public:
    TCodePage() = default;
    explicit TCodePage(int codePage) { SetCodePage(codePage); }
    ~TCodePage();
    TCodePage(const TCodePage&) = delete;
    TCodePage& operator=(const TCodePage&) = delete;

    void SetCodePage(int codePage);
    int CodePage() const { return m_codePage; }
    // False when the number names no code page known here (the text then reads as 1252).
    bool Known() const { return m_known; }
    // The text of the bytes; *undefined, when given, becomes the offset of the first byte that
    // is no character of the code page (-1 when every byte is one).
    QString Decode(const unsigned char* p, qsizetype n, qsizetype* undefined = nullptr) const;
    QString Decode(QByteArrayView bytes, qsizetype* undefined = nullptr) const
    {
        return Decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), undefined);
    }

private:
    enum class Kind { Latin1, Cp1252, Table, Iconv };
    int m_codePage = 1252;
    bool m_known = true;
    bool m_keepUndefined = false;  // a byte iconv does not define is the character of its value
    Kind m_kind = Kind::Cp1252;
    const std::uint32_t* m_table = nullptr;  // bytes 0x80-0xFF of a table code page
    void* m_iconv = nullptr;                 // iconv_t
};

// Decodes bytes whose charset is given by their byte-order mark: EF BB BF UTF-8, FF FE
// UTF-16 little-endian, FE FF UTF-16 big-endian; the mark itself is dropped. Without a mark
// the legacy charset applies.
QString decodeByBom(QByteArrayView bytes);

// Length of the bytes without a trailing UTF-8 sequence that is cut off (0 to 3 bytes
// shorter), so a prefix of a UTF-8 file can be decoded without a damaged last character.
qsizetype completeUtf8Length(QByteArrayView bytes);
// Number of leading UTF-8 continuation bytes (at most 3): a piece taken from the middle of a
// UTF-8 file starts after them.
qsizetype leadingUtf8ContinuationBytes(QByteArrayView bytes);

// The lines of a text split at CR LF, LF or CR; a line end at the very end adds no empty line,
// and the empty text has no lines.
QStringList splitTextLines(QStringView text);
// The lines of the text joined again, each followed by CR LF (the last one too).
QString normalizeLineBreaks(QStringView text);

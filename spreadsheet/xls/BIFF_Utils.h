#pragma once
// Small decoders shared by the .xls record handlers: RK numbers, 8-bit and flagged strings,
// 8-bit text in the workbook's code page, case-free comparison of sheet names.
//
// Every string decoder takes the number of bytes available after the pointer and raises
// EXLSError when the string would reach past them.
#include "spreadsheet/model/UXLSCellRef.h"
#include "platform/TextCodec.h"
#include "spreadsheet/xls/BIFF_Stream.h"

#include <QString>

#include <cstdint>
#include <cstring>

double DecodeRK(uint32_t rk);

// Each byte becomes the UTF-16 code unit of the same value.
QString WidenBytes(const uint8_t* p, qsizetype n);

// The code page of a FONT record's character set (Windows charset numbers: 0 ANSI 1252, 204
// Russian 1251, 238 East European 1250, 128 Shift-JIS 932, ...); 0 for the sets that name no
// code page (1 default, 2 symbol, 255 OEM) and numbers no set has.
int CodePageOfCharset(int charset);

// Flags byte then n characters: 1 = UTF-16LE units, anything else 8-bit (widened).
// Returns the text and sets used to the bytes taken, flags byte included.
QString ReadFlaggedString(const uint8_t* p, qsizetype avail, int n, qsizetype* used = nullptr);
// As ReadFlaggedString, but 8-bit characters (flags 0) go through the code page, and any
// other flags value counts as the first 8-bit character. undefined, when given, becomes the
// offset from p of the first byte the code page does not define (-1 when there is none).
QString ReadShortFlaggedString(const uint8_t* p, qsizetype avail, int n, const TCodePage& cp, qsizetype* used = nullptr,
                               qsizetype* undefined = nullptr);

QString WideUpper(const QString& s);

// The cell error of a BIFF error code byte (0x00 #NULL!, 0x07 #DIV/0!, 0x0F #VALUE!, 0x17 #REF!,
// 0x1D #NAME?, 0x24 #NUM!, 0x2A #N/A); any other code is errUnknown.
TSmlCellError ErrorCodeToCellError(uint8_t code);

// Little-endian readers over a body.
inline uint16_t GetWord(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t GetDWord(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline double GetDouble(const uint8_t* p)
{
    double d;
    std::memcpy(&d, p, 8);
    return d;
}

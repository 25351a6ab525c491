#!/usr/bin/env python3
"""Writes platform/CodePageTables.inc: the upper halves (bytes 0x80-0xFF) of the 8-bit code pages
that a workbook may name and the C library's iconv does not know: DOS Arabic (720) and the Mac
Arabic, Hebrew, Greek, Romanian, Thai, Icelandic, Turkish and Croatian code pages (iconv's
MAC-IS is another table than Apple's Icelandic).

The mappings are those of Python's codecs (cp720 and the Mac ones it has) and of Perl's Encode
module (Mac Hebrew and Thai, which Python lacks), both made from the published vendor tables.
Apple's tables give a few bytes as a character with a private-use rendering hint: the hint is
left out. An entry holds one UTF-16 unit, or two (high unit << 16 | low unit); a byte a code
page leaves undefined is 0xFFFFFFFF (no character: the decoder says so).

usage: python3 scripts/codepage-tables.py > platform/CodePageTables.inc
"""
import subprocess

PYTHON = [(720, 'cp720'), (10004, 'mac_arabic'), (10006, 'mac_greek'), (10010, 'mac_romanian'),
          (10079, 'mac_iceland'), (10081, 'mac_turkish'), (10082, 'mac_croatian')]
PERL = [(10005, 'MacHebrew'), (10021, 'MacThai')]


def python_table(codec):
    out = []
    for b in range(0x80, 0x100):
        try:
            out.append([ord(c) for c in bytes([b]).decode(codec)])
        except UnicodeDecodeError:
            out.append(None)
    return out


def perl_table(name):
    script = ('for $b (0x80..0xFF) { $s = chr($b); $u = eval { Encode::decode("%s", $s, 1) };'
              ' print defined $u && length $u ? join(",", map { ord } split //, $u) : "-", "\\n" }' % name)
    lines = subprocess.run(['perl', '-MEncode', '-e', script], capture_output=True, text=True, check=True).stdout.split()
    return [None if line == '-' else [int(x) for x in line.split(',')] for line in lines]


def entry(units):
    if units is None:  # undefined
        return 0xFFFFFFFF
    if len(units) > 1:  # leave out Apple's private-use rendering hints
        units = [u for u in units if not 0xF860 <= u <= 0xF8FF] or units[:1]
    assert 1 <= len(units) <= 2 and all(u <= 0xFFFF for u in units), units
    return units[0] if len(units) == 1 else (units[0] << 16) | units[1]


def main():
    tables = [(cp, python_table(c), 'Python ' + c) for cp, c in PYTHON] + [(cp, perl_table(n), 'Perl ' + n) for cp, n in PERL]
    print('// Made by scripts/codepage-tables.py; do not edit by hand.')
    print('// Bytes 0x80-0xFF of the 8-bit code pages iconv does not know (see TextCodec.cpp).')
    print('struct CodePageTable {\n    int codePage;\n    std::uint32_t high[128];\n};')
    print('constexpr CodePageTable kCodePageTables[] = {')
    for cp, table, source in sorted(tables):
        print('    {%d,  // %s' % (cp, source))
        values = ['0x%X' % entry(u) for u in table]
        print('     {' + ',\n      '.join(', '.join(values[i:i + 8]) for i in range(0, 128, 8)) + '}},')
    print('};')


if __name__ == '__main__':
    main()

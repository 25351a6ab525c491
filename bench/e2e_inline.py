#!/usr/bin/python3
"""Writes the memory and error-limit benchmark workbook: ROWS x 10 columns, sheet "Data", a header
row of inline strings, then per row numbers in A, B, C, F, G, I and inline strings in D, E, H, J
(two of them a new text every row, two the same text in every row), with a <dimension> before the
rows as spreadsheet writers put it. Written with zipfile, deflated at level 1."""
import sys
import zipfile

path, rows = sys.argv[1], int(sys.argv[2])
ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
rl = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
z = zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=1)
z.writestr("[Content_Types].xml",
           '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
           '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
           '<Default Extension="xml" ContentType="application/xml"/>'
           '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
           '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
           '</Types>')
z.writestr("_rels/.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
           '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % rl)
z.writestr("xl/workbook.xml", '<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>' % (ns, rl))
z.writestr("xl/_rels/workbook.xml.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
           '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/></Relationships>' % rl)
C = "ABCDEFGHIJ"


def s(r, c, v):
    return '<c r="%s%d" t="inlineStr"><is><t>%s</t></is></c>' % (c, r, v)


def n(r, c, v):
    return '<c r="%s%d"><v>%r</v></c>' % (c, r, v)


with z.open("xl/worksheets/sheet1.xml", "w") as f:
    f.write(('<worksheet xmlns="%s"><dimension ref="A1:J%d"/><sheetData><row r="1">%s</row>'
             % (ns, rows + 1, "".join(s(1, c, c.lower()) for c in C))).encode())
    for r0 in range(2, rows + 2, 5000):
        f.write("".join('<row r="%d">%s</row>' % (r, n(r, "A", r - 1) + n(r, "B", 2 * r) + n(r, "C", r / 7) + s(r, "D", "s%d" % r)
                                                    + s(r, "E", "abcdefghij") + n(r, "F", r % 1000) + n(r, "G", r * 0.5)
                                                    + s(r, "H", "txt %d" % r) + n(r, "I", -r) + s(r, "J", "z"))
                        for r in range(r0, min(r0 + 5000, rows + 2))).encode())
    f.write(b"</sheetData></worksheet>")
z.close()

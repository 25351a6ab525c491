#!/usr/bin/python3
"""Makes the .xls fixtures of the reader tests and an independent dump of each.

Needs gnumeric (ssconvert), python3-openpyxl and python3-xlrd (Debian packages); run with
/usr/bin/python3 from this folder. The tests need none of them: the fixtures and dumps are
committed. Each workbook is written as .xlsx with openpyxl, converted by ssconvert to BIFF8,
BIFF5 and dual-stream .xls, and dumped by xlrd to <name>.json: code page, date mode, and per
sheet its name, size and every cell's type, raw value and format text.

The <name>.expected.tsv files beside the fixtures are what `build/tools/xlsdump <name>.xls`
printed for them, checked by hand against the dumps; write them anew the same way after
regenerating a fixture.
"""
import datetime
import json
import os
import subprocess
import sys
import tempfile

import openpyxl
import xlrd

HERE = os.path.dirname(os.path.abspath(__file__))


def basic(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Data"
    ws.append(["Name", "Amount", "When", "Flag", "Share", "Note"])
    rows = [
        ("Apple", 12, datetime.date(2024, 3, 15), True, 0.25, "€ 5 Straße"),
        ("Pear", -3.5, datetime.date(1999, 12, 31), False, 1.5, "Привет"),
        ("Plum", 1234567.891, datetime.date(2000, 2, 29), True, 0.005, ""),
        ("Fig", 0, datetime.date(1900, 3, 1), False, 0, "tab\there"),
    ]
    for r in rows:
        ws.append(list(r))
    for row in range(2, 6):
        ws.cell(row, 3).number_format = "yyyy-mm-dd"
        ws.cell(row, 5).number_format = "0.00%"
        ws.cell(row, 2).number_format = "#,##0.00"
    ws["G1"] = "Double"
    ws["G2"] = "=B2*2"
    ws["H1"] = "Text"
    ws["H2"] = '=A2&"!"'
    ws["A8"] = "x" * 300
    s2 = wb.create_sheet("Sheet4")
    for i in range(1, 41):
        s2.append([i, "row %d" % i, i * 0.5])
    wb.create_sheet("Empty")
    wb.save(path)


def dates1904(path):
    wb = openpyxl.Workbook()
    wb.epoch = openpyxl.utils.datetime.CALENDAR_MAC_1904
    ws = wb.active
    ws.title = "Mac"
    ws.append(["Day", datetime.date(2020, 1, 2)])
    ws["B1"].number_format = "dd.mm.yyyy"
    ws.append(["Time", datetime.time(13, 45, 30)])
    ws["B2"].number_format = "hh:mm:ss"
    wb.save(path)


def dump(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    out = {"codepage": book.codepage, "datemode": book.datemode, "sheets": []}
    for sh in book.sheets():
        cells = []
        for r in range(sh.nrows):
            for c in range(sh.ncols):
                cell = sh.cell(r, c)
                if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                fmt = book.format_map[book.xf_list[cell.xf_index].format_key].format_str
                value = cell.value
                if cell.ctype == xlrd.XL_CELL_ERROR:
                    value = xlrd.error_text_from_code.get(value, "?")
                cells.append([r, c, xlrd.cellname(r, c), cell.ctype, value, fmt])
        out["sheets"].append({"name": sh.name, "nrows": sh.nrows, "ncols": sh.ncols, "cells": cells})
    return out


def to_json(d):
    """One line per cell, so that the dumps read and diff well."""
    lines = ['{"codepage": %d, "datemode": %d, "sheets": [' % (d["codepage"], d["datemode"])]
    for i, sh in enumerate(d["sheets"]):
        lines.append(' {"name": %s, "nrows": %d, "ncols": %d, "cells": [' % (
            json.dumps(sh["name"], ensure_ascii=False), sh["nrows"], sh["ncols"]))
        cells = [json.dumps(c, ensure_ascii=False) for c in sh["cells"]]
        lines.append(",\n".join("  " + c for c in cells))
        lines.append(" ]}" + ("," if i + 1 < len(d["sheets"]) else ""))
    lines.append("]}")
    return "\n".join(lines) + "\n"


def main():
    with tempfile.TemporaryDirectory() as tmp:
        sources = {"basic": basic, "dates1904": dates1904}
        for name, make in sources.items():
            src = os.path.join(tmp, name + ".xlsx")
            make(src)
            for kind, suffix in (("excel_biff8", "biff8"), ("excel_biff7", "biff5"), ("excel_dsf", "dsf")):
                if name == "dates1904" and kind != "excel_biff8":
                    continue
                target = os.path.join(HERE, "gnumeric_%s_%s.xls" % (name, suffix))
                subprocess.run(["ssconvert", "-T", "Gnumeric_Excel:" + kind, src, target], check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                with open(target[:-4] + ".json", "w", encoding="utf-8") as f:
                    f.write(to_json(dump(target)))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Makes the LibreOffice .xls fixtures of the reader tests and an independent dump of each.

Needs libreoffice-calc-nogui and python3-uno (Debian packages); run with /usr/bin/python3 from
this folder. The tests need neither: the fixtures and dumps are committed.

lo_book.xls            BIFF8: sheets "Sheet4" and "Data", 400 rows of strings, numbers and
                       dates (record headers across 1024-byte blocks, an SST with CONTINUE
                       records), an embedded chart, the 1904 date system
lo_book_rc4.xls        the same saved with the password "VelvetSweatshop" (RC4, opens without
                       asking)
lo_book_rc4_other.xls  the same saved with the password "morvane"
"""
import os
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.awt import Rectangle
from com.sun.star.beans import PropertyValue
from com.sun.star.table import CellRangeAddress
from com.sun.star.util import Date as UnoDate

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_fixtures import dump, to_json  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def connect(tmp):
    pipe = "morvanefix%d" % os.getpid()
    proc = subprocess.Popen(["soffice", "--headless", "--invisible", "--norestore", "--nologo",
                             "-env:UserInstallation=file://" + tmp + "/profile",
                             "--accept=pipe,name=%s;urp;" % pipe],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(120):
        try:
            ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
            return proc, ctx
        except Exception:
            time.sleep(0.5)
    proc.kill()
    raise SystemExit("LibreOffice did not start")


def build(desktop):
    doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (prop("Hidden", True),))
    nd = UnoDate()
    nd.Year, nd.Month, nd.Day = 1904, 1, 1
    doc.NullDate = nd
    sheets = doc.Sheets
    first = sheets.getByIndex(0)
    first.Name = "Sheet4"
    sheets.insertNewByName("Data", 1)
    data = sheets.getByName("Data")
    first.getCellByPosition(0, 0).String = "first sheet"
    first.getCellByPosition(1, 0).Value = 1.5
    formats = doc.NumberFormats
    locale = uno.createUnoStruct("com.sun.star.lang.Locale")
    date_fmt = formats.queryKey("YYYY-MM-DD", locale, False)
    if date_fmt == -1:
        date_fmt = formats.addNew("YYYY-MM-DD", locale)
    money_fmt = formats.queryKey("#,##0.00", locale, False)
    if money_fmt == -1:
        money_fmt = formats.addNew("#,##0.00", locale)
    for c, h in enumerate(["Id", "Name", "Amount", "Day", "Note"]):
        data.getCellByPosition(c, 0).String = h
    for r in range(1, 401):
        data.getCellByPosition(0, r).Value = r
        data.getCellByPosition(1, r).String = "customer %d %s" % (r, "é€" * (r % 7))
        cell = data.getCellByPosition(2, r)
        cell.Value = r * 10.25 - 1000
        cell.NumberFormat = money_fmt
        cell = data.getCellByPosition(3, r)
        cell.Value = 40000 + r  # a serial in the 1904 system
        cell.NumberFormat = date_fmt
        data.getCellByPosition(4, r).String = "line %d" % r if r % 3 else ""
    data.getCellByPosition(5, 1).Formula = "=C2*2"
    data.getCellByPosition(6, 1).Formula = '=B2&"!"'
    # An embedded chart over the first rows.
    rng = CellRangeAddress()
    rng.Sheet, rng.StartColumn, rng.StartRow, rng.EndColumn, rng.EndRow = 1, 2, 0, 2, 10
    rect = Rectangle()
    rect.X, rect.Y, rect.Width, rect.Height = 8000, 1000, 8000, 6000
    data.Charts.addNewByName("Chart1", rect, (rng,), True, False)
    return doc


def main():
    with tempfile.TemporaryDirectory() as tmp:
        proc, ctx = connect(tmp)
        try:
            desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
            doc = build(desktop)
            for name, password in (("lo_book", None), ("lo_book_rc4", "VelvetSweatshop"),
                                   ("lo_book_rc4_other", "morvane")):
                args = [prop("FilterName", "MS Excel 97"), prop("Overwrite", True)]
                if password:
                    args.append(prop("Password", password))
                target = os.path.join(HERE, name + ".xls")
                doc.storeToURL(uno.systemPathToFileUrl(target), tuple(args))
            doc.close(True)
        finally:
            try:
                desktop.terminate()
            except Exception:
                pass
            proc.wait(timeout=60)
    with open(os.path.join(HERE, "lo_book.json"), "w", encoding="utf-8") as f:
        f.write(to_json(dump(os.path.join(HERE, "lo_book.xls"))))
    return 0


if __name__ == "__main__":
    sys.exit(main())

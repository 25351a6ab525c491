#!/usr/bin/python3
"""Makes the small .xlsx fixtures of the .xlsx reader tests.

Run with /usr/bin/python3 (python3-openpyxl, python3-xlsxwriter) in this folder. The values
written here are the ones the tests expect; keep both in step.
"""
import datetime
import io
import re
import zipfile

import openpyxl
import xlsxwriter

LONG = "\u0416\u4e2d\u00e9" * 10922 + "\u0416"  # 32,767 characters, mostly 3-byte UTF-8


def openpyxl_book():
    wb = openpyxl.Workbook(iso_dates=True)
    ws = wb.active
    ws.title = "Data"
    ws["A1"] = "line1\rline2"             # a carriage return, written as &#13;
    ws["B1"] = 1.5
    ws["C1"] = True
    ws["D1"] = datetime.datetime(2024, 1, 2, 12, 0, 0)
    ws["D1"].number_format = "yyyy-mm-dd hh:mm"
    ws["E1"] = "=B1*2"                    # no cached value
    ws["A2"] = "R&D <x>"
    ws["B2"] = 1.234567890123457e19
    ws["C2"] = "_x0041_"                  # a literal text that looks like an escape
    ws["D2"] = 0.125
    ws["D2"].number_format = "0.000"
    ws["A3"] = LONG
    ws2 = wb.create_sheet("Second")
    ws2["C3"] = 7
    wb.save("openpyxl_basic.xlsx")


def openpyxl_write_only():
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet("WO")
    ws.append(["a", 1, None, 2.5])
    ws.append([None, "b"])
    wb.save("openpyxl_writeonly.xlsx")


def xlsxwriter_book(name, constant_memory):
    wb = xlsxwriter.Workbook(name, {"constant_memory": constant_memory})
    ws = wb.add_worksheet("First")
    bold = wb.add_format({"bold": True, "font_color": "red"})
    pct = wb.add_format({"num_format": "0.00%"})
    ws.write_string(0, 0, "cr\rhere")        # _x000D_ in the string table
    ws.write_string(0, 1, "_x0041_")         # written as _x005F_x0041_
    ws.write_rich_string(0, 2, "plain ", bold, "bold", " tail")
    ws.write_number(1, 0, 0.25, pct)
    ws.write_formula(1, 1, "=A2*4", None, 1)
    ws.write_formula(1, 2, '="a"&"b"', None, "ab")
    ws.write_formula(1, 3, "=1/0", None, "#DIV/0!")
    ws.write_boolean(1, 4, False)
    ws.write_string(2, 0, "same")
    ws.write_string(2, 1, "same")
    ws.write_comment(0, 0, "a note")
    ws.merge_range(3, 0, 3, 2, "merged")
    ws.write_url(4, 0, "https://example.com/", string="link")
    ws.data_validation(5, 0, 5, 0, {"validate": "integer", "criteria": ">", "value": 0})
    ws.conditional_format(1, 0, 1, 0, {"type": "cell", "criteria": ">", "value": 0, "format": bold})
    ws2 = wb.add_worksheet("Empty")
    wb.close()


def features_book():
    """Sheet features beside the cells: filters, a pivot selection, page layout, protection,
    conditional formats, validations, views, comments, a table and hyperlinks."""
    wb = xlsxwriter.Workbook("features_tmp.xlsx")
    ws = wb.add_worksheet("Features")
    ws.write_row(0, 0, ["name", "qty", "price"])
    rows = [["apple", 3, 1.25], ["pear", 0, 2.5], ["plum", 7, 0.75], ["fig", 2, 4.0], ["kiwi", 5, 3.5]]
    for i, r in enumerate(rows):
        ws.write_row(i + 1, 0, r)
    ws.autofilter("A1:C6")
    ws.filter_column("B", "x > 1")
    ws.filter_column_list("A", ["apple", "plum"])
    ws.freeze_panes(1, 0)
    ws.set_selection("B3")
    ws.protect("", {"format_cells": True, "sort": True})
    ws.set_landscape()
    ws.set_paper(9)
    ws.set_margins(left=0.5, right=0.6, top=0.9, bottom=1.1)
    ws.set_header("&CPage &P")
    ws.set_footer("&LFooter")
    ws.hide_gridlines(0)
    ws.set_h_pagebreaks([3])
    ws.conditional_format("B2:B6", {"type": "cell", "criteria": ">=", "value": 3,
                                    "format": wb.add_format({"bold": True})})
    ws.conditional_format("C2:C6", {"type": "3_color_scale"})
    ws.conditional_format("C2:C6", {"type": "data_bar"})
    ws.data_validation("B2:B6", {"validate": "integer", "criteria": "between", "minimum": 0, "maximum": 100,
                                 "input_title": "Qty", "input_message": "0 to 100"})
    ws.data_validation("D2", {"validate": "list", "source": ["a", "b"]})
    ws.write_comment("A2", "fresh", {"author": "Ann"})
    ws.write_url("D4", "https://example.com/x", string="site")
    ws.write_url("D5", "internal:Features!A1", string="home")
    ws.add_table("F1:G3", {"name": "Prices", "columns": [{"header": "k"}, {"header": "v"}],
                           "data": [["a", 1], ["b", 2]]})
    ws.merge_range("A8:C8", "merged")
    wb.close()

    def change(name, data):
        if name == "xl/worksheets/sheet1.xml":
            data = data.replace(b"</sheetView>",
                                b'<pivotSelection pane="bottomLeft" showHeader="1" axis="axisRow" dimension="1"'
                                b' activeRow="2" activeCol="1" r:id="rId9"><pivotArea field="0" type="button">'
                                b'<references count="1"><reference field="0" count="1" countASubtotal="1">'
                                b'<x v="3"/></reference></references></pivotArea></pivotSelection></sheetView>')
        return data

    rewrite("features_tmp.xlsx", "features.xlsx", change)
    import os
    os.remove("features_tmp.xlsx")


def tiny_png():
    """A 2 x 2 red picture, written here so that the fixture needs no picture file."""
    import struct
    import zlib

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + b"\xff\x00\x00" * 2 for _ in range(2))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def parts_book():
    """Rows beside parts the reader does not take: a picture, a chart, a custom XML part, an
    external hyperlink, a comment and a table."""
    wb = xlsxwriter.Workbook("parts_tmp.xlsx")
    ws = wb.add_worksheet("Data")
    ws.write_row(0, 0, ["name", "qty"])
    for i, r in enumerate([["apple", 3], ["pear", 5], ["plum", 7]]):
        ws.write_row(i + 1, 0, r)
    ws.insert_image("D2", "red.png", {"image_data": io.BytesIO(tiny_png())})
    chart = wb.add_chart({"type": "column"})
    chart.add_series({"categories": "=Data!$A$2:$A$4", "values": "=Data!$B$2:$B$4"})
    ws.insert_chart("D8", chart)
    ws.write_url("A6", "https://example.com/parts", string="site")
    ws.write_comment("A2", "fresh")
    ws.add_table("F1:G3", {"name": "Prices", "columns": [{"header": "k"}, {"header": "v"}],
                           "data": [["a", 1], ["b", 2]]})
    wb.close()

    item = b'<?xml version="1.0" encoding="UTF-8"?><prices xmlns="urn:example:prices"><p k="a">1</p></prices>'
    props = (b'<?xml version="1.0" encoding="UTF-8"?><ds:datastoreItem ds:itemID="{6A1E5C2B-0D3F-4E57-9B7A-1C2D3E4F5A6B}"'
             b' xmlns:ds="http://schemas.openxmlformats.org/officeDocument/2006/customXml"/>')
    custom_rel = b"http://schemas.openxmlformats.org/officeDocument/2006/relationships/customXml"
    props_rel = b"http://schemas.openxmlformats.org/officeDocument/2006/relationships/customXmlProps"

    def change(name, data):
        if name == "[Content_Types].xml":
            data = data.replace(b"</Types>", b'<Override PartName="/customXml/itemProps1.xml" ContentType='
                                b'"application/vnd.openxmlformats-officedocument.customXmlProperties+xml"/></Types>')
        elif name == "xl/_rels/workbook.xml.rels":
            data = data.replace(b"</Relationships>", b'<Relationship Id="rId90" Type="' + custom_rel
                                + b'" Target="../customXml/item1.xml"/></Relationships>')
        return data

    rewrite("parts_tmp.xlsx", "parts.xlsx", change, {
        "customXml/item1.xml": item,
        "customXml/itemProps1.xml": props,
        "customXml/_rels/item1.xml.rels":
            b'<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            b'<Relationship Id="rId1" Type="' + props_rel + b'" Target="itemProps1.xml"/></Relationships>',
    })
    import os
    os.remove("parts_tmp.xlsx")


CONNECTIONS = (
    b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    b'<connections xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
    b'<connection id="1" keepAlive="1" name="Orders DB" description="Orders &amp; returns" type="1"'
    b' refreshedVersion="6" background="1" saveData="1">'
    b'<dbPr connection="DSN=orders;UID=reader;" command="SELECT * FROM orders" commandType="2"/></connection>'
    b'<connection id="2" name="prices" type="6" refreshedVersion="6" background="1" saveData="1">'
    b'<textPr codePage="65001" sourceFile="/data/prices.csv" delimited="1" comma="1">'
    b'<textFields count="2"><textField/><textField type="text"/></textFields></textPr></connection>'
    b'</connections>')


def docprops_book():
    """Rows beside core properties (xlsxwriter writes docProps/core.xml) and a connections
    part written by hand: a database query and a text file."""
    wb = xlsxwriter.Workbook("docprops_tmp.xlsx")
    wb.set_properties({
        "title": "Quarterly orders", "subject": "Orders of Q2", "author": "Ana Lima",
        "manager": "Rui", "company": "Shop", "category": "Sales", "keywords": "orders, q2",
        "comments": "Second quarter\nfrom the shop", "status": "Final",
        "created": datetime.datetime(2024, 5, 17, 9, 30, 5),
    })
    ws = wb.add_worksheet("Orders")
    ws.write_row(0, 0, ["id", "qty"])
    ws.write_row(1, 0, [1, 4])
    wb.close()

    def change(name, data):
        if name == "[Content_Types].xml":
            data = data.replace(b"</Types>", b'<Override PartName="/xl/connections.xml" ContentType='
                                b'"application/vnd.openxmlformats-officedocument.spreadsheetml.connections+xml"/></Types>')
        elif name == "xl/_rels/workbook.xml.rels":
            data = data.replace(b"</Relationships>", b'<Relationship Id="rId90" Type="http://schemas.openxmlformats.org/'
                                b'officeDocument/2006/relationships/connections" Target="connections.xml"/></Relationships>')
        return data

    rewrite("docprops_tmp.xlsx", "docprops.xlsx", change, {"xl/connections.xml": CONNECTIONS})
    import os
    os.remove("docprops_tmp.xlsx")


def rewrite(src, dst, change, extra=None):
    """Copies a package, passing every part through change(name, bytes); extra parts (name ->
    bytes) are added at the end."""
    with zipfile.ZipFile(src) as zin, zipfile.ZipFile(dst, "w", zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = change(item.filename, zin.read(item.filename))
            if data is not None:
                zout.writestr(item.filename, data)
        for name, data in (extra or {}).items():
            zout.writestr(name, data)


def prefixed():
    """The openpyxl workbook with every SpreadsheetML element written with an x: prefix."""
    main = b"http://schemas.openxmlformats.org/spreadsheetml/2006/main"

    def change(name, data):
        if name.startswith("xl/") and name.endswith(".xml") and main in data:
            data = data.replace(b'xmlns="' + main + b'"', b'xmlns:x="' + main + b'"')
            data = re.sub(rb"<(/?)([A-Za-z][A-Za-z0-9]*)([ />])", rb"<\1x:\2\3", data)
        return data

    rewrite("openpyxl_basic.xlsx", "prefixed.xlsx", change)


def truncated():
    with open("xlsxwriter_rich.xlsx", "rb") as f:
        data = f.read()
    with open("truncated.xlsx", "wb") as f:
        f.write(data[: len(data) * 2 // 3])


if __name__ == "__main__":
    import sys
    if len(sys.argv) > 1:   # only the fixtures named on the command line
        for fn in sys.argv[1:]:
            globals()[fn]()
        sys.exit(0)
    features_book()
    parts_book()
    docprops_book()
    openpyxl_book()
    openpyxl_write_only()
    xlsxwriter_book("xlsxwriter_rich.xlsx", False)
    xlsxwriter_book("xlsxwriter_constmem.xlsx", True)
    prefixed()
    truncated()

#!/usr/bin/python3
"""Makes the small .xlsx fixtures of the engine tests.

Run with /usr/bin/python3 (python3-openpyxl) in this folder. The values written here are
the ones the tests expect; keep both in step.
"""
import datetime

import openpyxl


def sheets_book():
    # An empty first sheet, a sheet with a header row, a sheet whose used range starts at row 3.
    wb = openpyxl.Workbook()
    wb.active.title = "Empty"
    ws = wb.create_sheet("Data")
    ws.append(["CustomerId", "Name", "Amount", "Day"])
    for i in range(1, 4):
        ws.append([i, "name%d" % i, i * 1.5, datetime.date(2024, 1, i)])
        ws.cell(row=i + 1, column=4).number_format = "yyyy-mm-dd"
    low = wb.create_sheet("Low")
    low["B3"] = "x"
    low["C4"] = 7
    wb.save("sheets.xlsx")


def import_book(name, rows, sheet="Items"):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = sheet
    ws.append(["id", "name", "amount", "day"])
    for r in rows:
        ws.append(list(r))
    for row in ws.iter_rows(min_row=2, min_col=4, max_col=4):
        for c in row:
            if isinstance(c.value, datetime.date):
                c.number_format = "yyyy-mm-dd"
    wb.save(name)


D = datetime.date
sheets_book()
# Five good rows.
import_book("items.xlsx", [(1, "one", 1.5, D(2024, 1, 1)), (2, "two", 2.25, D(2024, 2, 2)),
                           (3, "three", 3, D(2024, 3, 3)), (4, "four", 4.75, D(2024, 4, 4)),
                           (5, "five", 5, D(2024, 5, 5))])
# Changes to rows 2 and 4 (for Update) and a new row 6.
import_book("items_update.xlsx", [(2, "TWO", 20, D(2025, 2, 2)), (4, "FOUR", 40, D(2025, 4, 4))])
# A bad date in row 3 (sheet row 3) and a duplicate key in row 5 (sheet row 5).
import_book("items_bad.xlsx", [(10, "ten", 1, D(2024, 1, 10)), (11, "eleven", 2, "not a date"),
                               (12, "twelve", 3, D(2024, 1, 12)), (10, "dup", 4, D(2024, 1, 13)),
                               (13, "thirteen", 5, D(2024, 1, 14))])
# Three workbooks for a folder run.
import_book("set_a.xlsx", [(100, "a1", 1, D(2024, 6, 1)), (101, "a2", 2, D(2024, 6, 2))])
import_book("set_b.xlsx", [(200, "b1", 1, D(2024, 7, 1)), (201, "b2", 2, "bad date")])
import_book("set_c.xlsx", [(300, "c1", 1, D(2024, 8, 1))])

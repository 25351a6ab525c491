#!/usr/bin/python3
"""Writes the example workbook examples/orders.xlsx (deterministic: same bytes' content every run).

Sheet "Orders": a header row and 48 orders with text carrying accents and quotes, dates,
timestamps, amounts with number formats, booleans and empty cells; one row holds a date that
is no date, so the import sends it to the bad-row file. Sheet "Notes" is a second sheet that
the example session does not import.
"""
import datetime
import os
import sys

import openpyxl
from openpyxl.styles import Font

CUSTOMERS = [
    "Zoë Fontaine", "Jürgen Weiß", "O'Brien & Sons", 'The "Blue" Café', "Łukasz Nowak",
    "Ana Muñoz", "Søren Kierkegaard ApS", "Dvořák Instruments", "Café Crème", "İstanbul Ticaret",
    "Åsa Lindqvist", "François L'Écuyer",
]
PRODUCTS = ["Widget", "Gadget, large", "Sprocket", "Flange 10\"", "Crème brûlée kit", "Bolt M6"]


def main(out_dir):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Orders"
    ws.append(["order_id", "customer", "product", "order_date", "shipped_at", "quantity",
               "unit_price", "paid", "note"])
    for c in ws[1]:
        c.font = Font(bold=True)
    base = datetime.date(2024, 1, 3)
    for i in range(1, 49):
        order_date = base + datetime.timedelta(days=i * 5 % 97)
        shipped = (datetime.datetime.combine(order_date, datetime.time(9, 30)) +
                   datetime.timedelta(hours=i * 7 % 60, minutes=i * 13 % 60))
        row = [
            1000 + i,
            CUSTOMERS[i % len(CUSTOMERS)],
            PRODUCTS[i % len(PRODUCTS)],
            order_date,
            shipped if i % 6 else None,          # some orders are not shipped yet
            (i * 7) % 23 + 1,
            round(3.75 + (i * 11.13) % 250, 2),
            i % 3 != 0,
            None if i % 4 else "rush; \"handle with care\"" if i % 8 == 0 else "call before delivery",
        ]
        if i == 17:
            row[3] = "31st of Febtober"          # the bad row: no date at all
        ws.append(row)
    for r in range(2, ws.max_row + 1):
        ws.cell(r, 4).number_format = "yyyy-mm-dd"
        ws.cell(r, 5).number_format = "yyyy-mm-dd hh:mm:ss"
        ws.cell(r, 7).number_format = "#,##0.00"
    notes = wb.create_sheet("Notes")
    notes.append(["This sheet is not imported by the example session."])
    wb.save(os.path.join(out_dir, "orders.xlsx"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))

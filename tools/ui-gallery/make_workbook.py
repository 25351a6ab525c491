#!/usr/bin/python3
"""Writes tools/ui-gallery/sales-2024.xlsx, the workbook the gallery shows on the Excel source
page: sheet "Orders" (a header row whose "order_id" makes the header guess, 14 orders) and
sheet "Customers"; and tools/ui-gallery/stock-2024.xlsx, a workbook whose first row ("sku",
"item", ...) the header guess does not take for names. Run it again only to change the
pictures; the files are committed."""
import datetime
import os

import openpyxl

CUSTOMERS = ["Zoë Fontaine", "Jürgen Weiß", "O'Brien & Sons", "Ana Muñoz", "Dvořák Instruments",
             "Café Crème", "Åsa Lindqvist"]
REGIONS = ["North", "South", "East", "West"]


def main():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Orders"
    ws.append(["order_id", "customer", "order_date", "amount", "region", "note"])
    for i in range(1, 15):
        ws.append([1000 + i, CUSTOMERS[i % len(CUSTOMERS)], datetime.date(2024, 1, 2) + datetime.timedelta(days=i * 3),
                   round(120.5 * i + i * i * 0.25, 2), REGIONS[i % 4],
                   "delivered in two parts, the second one after the holidays" if i == 3 else ""])
        ws.cell(row=i + 1, column=3).number_format = "yyyy-mm-dd"
        ws.cell(row=i + 1, column=4).number_format = "#,##0.00"
    cs = wb.create_sheet("Customers")
    cs.append(["name", "country"])
    for name, country in zip(CUSTOMERS, ["FR", "DE", "IE", "ES", "CZ", "FR", "SE"]):
        cs.append([name, country])
    wb.properties.creator = "morvane"
    wb.properties.created = wb.properties.modified = datetime.datetime(2024, 5, 2, 9, 0, 0)
    wb.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), "sales-2024.xlsx"))


def stock():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Stock"
    ws.append(["sku", "item", "received", "quantity"])
    for i in range(1, 9):
        ws.append(["S-%04d" % (100 + i), "Part %d" % i, "2024-05-%02d" % i, i * 12])
    wb.properties.creator = "morvane"
    wb.properties.created = wb.properties.modified = datetime.datetime(2024, 5, 2, 9, 0, 0)
    wb.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), "stock-2024.xlsx"))


if __name__ == "__main__":
    main()
    stock()

#!/usr/bin/python3
"""Writes the end-to-end benchmark workbook: ROWS x 10 columns with shared strings, dates,
timestamps, numbers with formats, booleans and empty cells (xlsxwriter; its constant-memory
mode would write the texts inline instead of into the shared string table). With a third
argument, also a CSV of the same rows (the input of psql's \\copy, the floor)."""
import csv
import datetime
import sys

import xlsxwriter

path, rows = sys.argv[1], int(sys.argv[2])
csv_file = open(sys.argv[3], "w", newline="", encoding="utf-8") if len(sys.argv) > 3 else None
out = csv.writer(csv_file) if csv_file else None
wb = xlsxwriter.Workbook(path)
ws = wb.add_worksheet("Data")
date_fmt = wb.add_format({"num_format": "yyyy-mm-dd"})
ts_fmt = wb.add_format({"num_format": "yyyy-mm-dd hh:mm:ss"})
money = wb.add_format({"num_format": "#,##0.00"})
pct = wb.add_format({"num_format": "0.0%"})
header = ["id", "name", "city", "born", "seen_at", "amount", "ratio", "qty", "active", "note"]
ws.write_row(0, 0, header)
if out:
    out.writerow(header)
cities = ["Zürich", "Kraków", "São Paulo", "Reykjavík", "Montréal", "Århus", "Łódź", "Sevilla"]
base = datetime.date(1950, 1, 1)
t0 = datetime.datetime(2024, 1, 1, 8, 0, 0)
for i in range(1, rows + 1):
    ws.write_number(i, 0, i)
    ws.write_string(i, 1, "name %d" % (i % 5000))
    ws.write_string(i, 2, cities[i % len(cities)])
    ws.write_datetime(i, 3, base + datetime.timedelta(days=(i * 37) % 25000), date_fmt)
    ws.write_datetime(i, 4, t0 + datetime.timedelta(seconds=i * 97), ts_fmt)
    ws.write_number(i, 5, round((i * 12.37) % 100000, 2), money)
    ws.write_number(i, 6, (i % 1000) / 1000.0, pct)
    if i % 7:
        ws.write_number(i, 7, i % 250)
    ws.write_boolean(i, 8, i % 3 == 0)
    if i % 5 == 0:
        ws.write_string(i, 9, "note, with \"quotes\" %d" % i)
    if out:
        out.writerow([i, "name %d" % (i % 5000), cities[i % len(cities)], base + datetime.timedelta(days=(i * 37) % 25000),
                      t0 + datetime.timedelta(seconds=i * 97), round((i * 12.37) % 100000, 2), (i % 1000) / 1000.0,
                      i % 250 if i % 7 else "", "true" if i % 3 == 0 else "false",
                      "note, with \"quotes\" %d" % i if i % 5 == 0 else ""])
wb.close()
if csv_file:
    csv_file.close()

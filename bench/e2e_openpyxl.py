#!/usr/bin/python3
"""The script route: openpyxl read-only rows into PostgreSQL by psycopg2's COPY."""
import csv
import io
import sys

import openpyxl
import psycopg2

path, dsn, table = sys.argv[1], sys.argv[2], sys.argv[3]
wb = openpyxl.load_workbook(path, read_only=True)
ws = wb.worksheets[0]
buf = io.StringIO()
w = csv.writer(buf)
first = True
for row in ws.iter_rows(values_only=True):
    if first:
        first = False
        continue
    out = []
    for v in row:
        if v is None:
            out.append("")
        elif isinstance(v, bool):
            out.append("t" if v else "f")
        else:
            out.append(v.isoformat(sep=" ") if hasattr(v, "isoformat") else v)
    w.writerow(out)
buf.seek(0)
conn = psycopg2.connect(dsn)
with conn, conn.cursor() as cur:
    cur.copy_expert("copy %s from stdin with (format csv)" % table, buf)

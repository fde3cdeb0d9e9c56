#!/usr/bin/python3
"""Dumps an XLSX workbook as JSON for the export tests.

With --sizes, prints instead the uncompressed size of each part of the zip
container: {"xl/worksheets/sheet1.xml": bytes, ...}.

With --styles, every sheet in full: its name, dimension, column widths, and
each cell's type, value, number format, font, fill, border, alignment and
protection, as openpyxl reads them (to compare two workbooks cell by cell).

With --digests, the SHA-256 of each part's uncompressed content.

With --testzip, the zip container checked by zipfile: {"bad": the first
part whose data or CRC is wrong, or null}.

{"sheets": [{"name": ..., "rows": [[cell, ...], ...]}]}, where a cell is
null when empty (empty cells at the end of a row and empty rows at the
end of a sheet are left out), else {"t": openpyxl's data type ("n", "s", "d", ...),
"v": the value (dates as ISO text), "fmt": the number format}.
"""
import datetime
import hashlib
import json
import sys
import zipfile

import openpyxl


def cell(c):
    if c.value is None:
        return None
    v = c.value
    if isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
        v = v.isoformat()
    elif isinstance(v, datetime.timedelta):  # a duration cell ("[h]:mm:ss")
        v = v.total_seconds()
    return {"t": c.data_type, "v": v, "fmt": c.number_format}


def main(path):
    wb = openpyxl.load_workbook(path)
    out = {"sheets": []}
    for ws in wb.worksheets:
        rows = [[cell(c) for c in row] for row in ws.iter_rows()]
        # openpyxl pads to the sheet's dimension: drop empty tails.
        for r in rows:
            while r and r[-1] is None:
                r.pop()
        while rows and not rows[-1]:
            rows.pop()
        out["sheets"].append({"name": ws.title, "rows": rows})
    json.dump(out, sys.stdout)


def styled(c):
    if c.value is None and not c.has_style:
        return None
    v = c.value
    if isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
        v = v.isoformat()
    elif isinstance(v, datetime.timedelta):
        v = v.total_seconds()
    return {"t": c.data_type, "v": v, "fmt": c.number_format, "font": repr(c.font), "fill": repr(c.fill),
            "border": repr(c.border), "align": repr(c.alignment), "prot": repr(c.protection)}


def styles(path):
    wb = openpyxl.load_workbook(path)
    out = []
    for ws in wb.worksheets:
        widths = {k: [d.width, d.customWidth, d.min, d.max] for k, d in sorted(ws.column_dimensions.items())}
        rows = [[styled(c) for c in row] for row in ws.iter_rows()]
        out.append({"name": ws.title, "dimension": ws.dimensions, "widths": widths, "rows": rows})
    json.dump({"sheets": out}, sys.stdout)


if __name__ == "__main__":
    if sys.argv[1] == "--styles":
        styles(sys.argv[2])
    elif sys.argv[1] == "--digests":
        with zipfile.ZipFile(sys.argv[2]) as z:
            json.dump({i.filename: hashlib.sha256(z.read(i)).hexdigest() for i in z.infolist()}, sys.stdout)
    elif sys.argv[1] == "--testzip":
        with zipfile.ZipFile(sys.argv[2]) as z:
            json.dump({"bad": z.testzip()}, sys.stdout)
    elif sys.argv[1] == "--sizes":
        with zipfile.ZipFile(sys.argv[2]) as z:
            json.dump({i.filename: i.file_size for i in z.infolist()}, sys.stdout)
    else:
        main(sys.argv[1])

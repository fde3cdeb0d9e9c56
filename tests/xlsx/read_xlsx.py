#!/usr/bin/python3
"""Dumps an XLSX workbook as JSON for the export tests.

With --sizes, prints instead the uncompressed size of each part of the zip
container: {"xl/worksheets/sheet1.xml": bytes, ...}.

{"sheets": [{"name": ..., "rows": [[cell, ...], ...]}]}, where a cell is
null when empty (empty cells at the end of a row and empty rows at the
end of a sheet are left out), else {"t": openpyxl's data type ("n", "s", "d", ...),
"v": the value (dates as ISO text), "fmt": the number format}.
"""
import datetime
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


if __name__ == "__main__":
    if sys.argv[1] == "--sizes":
        with zipfile.ZipFile(sys.argv[2]) as z:
            json.dump({i.filename: i.file_size for i in z.infolist()}, sys.stdout)
    else:
        main(sys.argv[1])

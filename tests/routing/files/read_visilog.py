#!/usr/bin/python3
"""Reads a Visilog workbook (.xls) with xlrd and prints its first sheet as JSON:
{"sheet": name, "widths": [characters per column], "rows": [[[type, value, format], ...], ...],
 "bold": bool (any bold cell)} where type is "empty", "text", "number" or "date" and a date's
value is "YYYY-MM-DD"."""
import json
import sys

import xlrd


def main():
    book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
    sh = book.sheet_by_index(0)
    widths = [sh.colinfo_map[c].width / 256 if c in sh.colinfo_map else None
              for c in range(sh.ncols)]
    rows, bold = [], False
    for r in range(sh.nrows):
        row = []
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            xf = book.xf_list[cell.xf_index]
            fmt = book.format_map[xf.format_key].format_str
            bold = bold or book.font_list[xf.font_index].bold == 1
            if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                row.append(["empty", None, fmt])
            elif cell.ctype == xlrd.XL_CELL_DATE:
                d = xlrd.xldate_as_datetime(cell.value, book.datemode).date().isoformat()
                row.append(["date", d, fmt])
            elif cell.ctype == xlrd.XL_CELL_NUMBER:
                row.append(["number", cell.value, fmt])
            else:
                row.append(["text", cell.value, fmt])
        rows.append(row)
    json.dump({"sheet": sh.name, "widths": widths, "rows": rows, "bold": bold}, sys.stdout,
              ensure_ascii=False)


main()

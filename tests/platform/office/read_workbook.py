#!/usr/bin/python3
"""Reads an .xls (xlrd) or .xlsx (openpyxl) workbook and prints its first sheet as JSON:
{"sheet": name, "cells": [[cell, ...], ...], "formats": [[code, ...]], "bold": [[bool, ...]],
 "widths": [characters per column, as stored]}
where a cell is null, a number, a text, or {"date": "YYYY-MM-DDTHH:MM:SS"}."""
import datetime
import json
import sys


def read_xls(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    sh = book.sheet_by_index(0)
    cells, formats, bold = [], [], []
    for r in range(sh.nrows):
        row, frow, brow = [], [], []
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            xf = book.xf_list[cell.xf_index]
            fmt = book.format_map[xf.format_key].format_str
            if cell.ctype == xlrd.XL_CELL_EMPTY or cell.ctype == xlrd.XL_CELL_BLANK:
                v = None
            elif cell.ctype == xlrd.XL_CELL_DATE:
                v = {"date": xlrd.xldate_as_datetime(cell.value, book.datemode).isoformat()}
            else:
                v = cell.value
            row.append(v)
            frow.append(fmt)
            brow.append(book.font_list[xf.font_index].bold == 1)
        cells.append(row)
        formats.append(frow)
        bold.append(brow)
    widths = [sh.colinfo_map[c].width / 256 if c in sh.colinfo_map else None
              for c in range(sh.ncols)]
    return {"sheet": sh.name, "cells": cells, "formats": formats, "bold": bold, "widths": widths}


def read_xlsx(path):
    import openpyxl
    book = openpyxl.load_workbook(path)
    sh = book.worksheets[0]
    cells, formats, bold = [], [], []
    for r in sh.iter_rows():
        row, frow, brow = [], [], []
        for cell in r:
            v = cell.value
            if isinstance(v, datetime.datetime):
                v = {"date": v.isoformat()}
            row.append(v)
            frow.append(cell.number_format)
            brow.append(bool(cell.font and cell.font.b))
        cells.append(row)
        formats.append(frow)
        bold.append(brow)
    from openpyxl.utils import get_column_letter
    widths = [sh.column_dimensions[get_column_letter(c + 1)].width
              for c in range(sh.max_column)]
    return {"sheet": sh.title, "cells": cells, "formats": formats, "bold": bold, "widths": widths}


def main():
    path = sys.argv[1]
    data = read_xlsx(path) if path.lower().endswith(".xlsx") else read_xls(path)
    json.dump(data, sys.stdout, ensure_ascii=False)


main()

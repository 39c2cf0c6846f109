#!/usr/bin/python3
"""Prints the first sheet of an .xlsx file as JSON: {"sheet": name, "rows": [[cell, ...], ...]},
each cell null when empty, else {"type": "s" | "n" | ..., "value": value} as openpyxl reads it, with a
text's "_xHHHH_" sequences read as the characters they stand for, as spreadsheet programs show them
(this openpyxl leaves them as they are)."""

import json
import re
import sys

import openpyxl


ESCAPED = re.compile("_x([0-9A-Fa-f]{4})_")


def shown(value):
    if isinstance(value, str):
        return ESCAPED.sub(lambda match: chr(int(match.group(1), 16)), value)
    return value


def main(path):
    sheet = openpyxl.load_workbook(path).worksheets[0]
    rows = [[None if cell.value is None else {"type": cell.data_type, "value": shown(cell.value)} for cell in row]
            for row in sheet.iter_rows()]
    json.dump({"sheet": sheet.title, "rows": rows}, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])

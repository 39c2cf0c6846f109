#!/usr/bin/python3
"""Prints the first sheet of an .xlsx file as JSON: {"sheet": name, "rows": [[cell, ...], ...]},
each cell null when empty, else {"type": "s" | "n" | ..., "value": value} as openpyxl reads it."""

import json
import sys

import openpyxl


def main(path):
    sheet = openpyxl.load_workbook(path).worksheets[0]
    rows = [[None if cell.value is None else {"type": cell.data_type, "value": cell.value} for cell in row]
            for row in sheet.iter_rows()]
    json.dump({"sheet": sheet.title, "rows": rows}, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])

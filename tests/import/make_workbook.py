#!/usr/bin/python3
"""Writes .xlsx workbooks for the import tests with openpyxl, an independent writer.

make_workbook.py OUT.xlsx LAYOUT.json   LAYOUT: {"sheets": [{"name": ..., "rows": [[cell, ...], ...]}],
                                                 "date1904": false}
    a cell is null (empty), a string (a text cell), a number (a numeric cell) or {"date": "yyyy-mm-dd"}
    (a date cell, which a workbook stores as its serial number).
make_workbook.py OUT.xlsx --employees N   a sheet of N employee rows, as employee_row() makes them.
make_workbook.py OUT.xlsx --handmade   the parts of the format openpyxl does not write, by hand with
    zipfile: shared strings (plain, rich text runs and phonetic runs), cells without a reference, a
    formula with its cached result, a boolean, a second sheet whose file lies outside xl/worksheets and
    whose elements carry a namespace prefix.
"""

import datetime
import json
import sys
import zipfile

import openpyxl

EMPLOYEE_HEADER = ["员工编号", "员工姓名", "性别", "出生日期", "身份证号", "婚姻状况", "电话号码", "所在部门", "职称",
                   "进入公司时间", "家庭地址"]


def employee_row(i):
    return ["E%07d" % i, "员工%d" % i, "男" if i % 2 else "女", datetime.date(1980 + i % 20, 1 + i % 12, 1 + i % 28),
            "11010119800101%04d" % (i % 10000), "已婚", "0%010d" % i, "营业部", "柜员",
            datetime.date(2000 + i % 20, 1, 1), "北京市第%d号" % i]


def cell_value(cell):
    if isinstance(cell, dict):
        return datetime.datetime.strptime(cell["date"], "%Y-%m-%d")
    return cell


def from_layout(out, layout):
    workbook = openpyxl.Workbook()
    workbook.remove(workbook.active)
    if layout.get("date1904"):
        workbook.epoch = openpyxl.utils.datetime.CALENDAR_MAC_1904
    for sheet_layout in layout["sheets"]:
        sheet = workbook.create_sheet(sheet_layout["name"])
        for row in sheet_layout["rows"]:
            sheet.append([cell_value(cell) for cell in row])
    workbook.save(out)


def employees(out, count):
    workbook = openpyxl.Workbook(write_only=True)
    sheet = workbook.create_sheet("员工")
    sheet.append(EMPLOYEE_HEADER)
    for i in range(1, count + 1):
        sheet.append(employee_row(i))
    workbook.save(out)


HANDMADE = {
    "[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/'
                           'package/2006/content-types"/>',
    "xl/workbook.xml": '<?xml version="1.0" encoding="UTF-8"?>'
                       '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
                       'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>'
                       '<sheet name="第一页" sheetId="1" r:id="rId1"/><sheet name="第二页" sheetId="2" r:id="rId2"/>'
                       '</sheets></workbook>',
    "xl/_rels/workbook.xml.rels": '<?xml version="1.0" encoding="UTF-8"?>'
                                  '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                                  '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                                  'relationships/worksheet" Target="worksheets/sheet1.xml"/>'
                                  '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                                  'relationships/worksheet" Target="/xl/other/page2.xml"/>'
                                  '<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                                  'relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>',
    "xl/sharedStrings.xml": '<?xml version="1.0" encoding="UTF-8"?>'
                            '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="4" '
                            'uniqueCount="4"><si><t>员工编号</t></si><si><t xml:space="preserve"> 张 三 </t></si>'
                            '<si><r><rPr><b/></rPr><t>营业</t></r><r><t>部</t></r></si>'
                            '<si><t>王</t><rPh sb="0" eb="1"><t>ワン</t></rPh></si></sst>',
    "xl/worksheets/sheet1.xml": '<?xml version="1.0" encoding="UTF-8"?>'
                                '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
                                '<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1" t="s"><v>2</v></c></row>'
                                '<row r="3"><c t="s"><v>1</v></c><c><f>1+1</f><v>2</v></c><c t="b"><v>1</v></c>'
                                '<c t="str"><f>"a"&amp;"b"</f><v>ab</v></c><c r="F3" t="s"><v>3</v></c></row>'
                                '</sheetData></worksheet>',
    "xl/other/page2.xml": '<?xml version="1.0" encoding="UTF-8"?>'
                          '<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
                          '<x:sheetData><x:row><x:c r="B1" t="inlineStr"><x:is><x:t>第二页</x:t></x:is></x:c>'
                          '</x:row></x:sheetData></x:worksheet>',
}


def handmade(out):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, text in HANDMADE.items():
            archive.writestr(name, text)


def main(argv):
    if argv[2] == "--handmade":
        handmade(argv[1])
    elif argv[2] == "--employees":
        employees(argv[1], int(argv[3]))
    else:
        with open(argv[2], encoding="utf-8") as layout:
            from_layout(argv[1], json.load(layout))


if __name__ == "__main__":
    main(sys.argv)

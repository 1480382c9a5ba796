"""Writes a word-processor document whose placeholders are split over runs, as
word processors split text that was typed or formatted in pieces."""
import sys

import docx

document = docx.Document()
paragraph = document.add_paragraph("纹型：")
first = paragraph.add_run("FW")
first.bold = True
paragraph.add_run("X")
last = paragraph.add_run("0")
last.italic = True
paragraph.add_run(" 完")
table = document.add_table(rows=1, cols=2)
table.cell(0, 0).text = "左手食指"
table.cell(0, 1).text = "FWX1"
document.sections[0].header.paragraphs[0].text = "页眉 FWX0"
document.save(sys.argv[1])

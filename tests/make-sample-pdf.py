#!/usr/bin/env python3
"""Writes a PDF of N pages of text, each with a link, and an outline of
them: what pdf2djvu turns into pages with a text layer, shared annotations
and titles. Usage: make-sample-pdf.py OUT.pdf N"""
import sys


def main(path, pages):
    objects = []

    def add(body=None):
        objects.append(body)
        return len(objects)

    catalog, outline, page_tree, font = add(), add(), add(), add(
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    kids = []
    for n in range(1, pages + 1):
        text = b"BT /F1 24 Tf 72 700 Td (Page %d of a small book) Tj ET" % n
        content = add(b"<< /Length %d >>\nstream\n%s\nendstream" % (len(text), text))
        link = add(b"<< /Type /Annot /Subtype /Link /Rect [72 690 300 730] /Border [0 0 0] "
                   b"/A << /S /URI /URI (http://example.org/%d) >> >>" % n)
        kids.append(add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] "
                        b"/Resources << /Font << /F1 %d 0 R >> >> /Contents %d 0 R /Annots [%d 0 R] >>"
                        % (page_tree, font, content, link)))
    items = [add() for _ in kids]
    for i, (item, kid) in enumerate(zip(items, kids)):
        links = b""
        if i > 0:
            links += b" /Prev %d 0 R" % items[i - 1]
        if i < len(items) - 1:
            links += b" /Next %d 0 R" % items[i + 1]
        objects[item - 1] = (b"<< /Title (Chapter %d) /Parent %d 0 R /Dest [%d 0 R /Fit]%s >>"
                             % (i + 1, outline, kid, links))
    objects[outline - 1] = (b"<< /Type /Outlines /First %d 0 R /Last %d 0 R /Count %d >>"
                            % (items[0], items[-1], len(items)))
    objects[catalog - 1] = b"<< /Type /Catalog /Pages %d 0 R /Outlines %d 0 R >>" % (page_tree, outline)
    objects[page_tree - 1] = (b"<< /Type /Pages /Kids [%s] /Count %d >>"
                              % (b" ".join(b"%d 0 R" % kid for kid in kids), len(kids)))

    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, catalog, xref)
    with open(path, "wb") as pdf:
        pdf.write(out)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))

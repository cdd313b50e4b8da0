#!/usr/bin/env python3
"""Writes data/htmlentity.dat, the character map's entity list, from the
HTML 4.01 character entity sets (Debian package w3c-sgml-lib).

One entity a line, UTF-8, LF line ends: the character, a tab, the entity
reference ("&amp;"), a tab, the description. Order: the special set (markup
characters first), Latin-1, then symbols, each in the order of its file.

Usage: tools/make_htmlentity.py [DTD folder] > data/htmlentity.dat
"""
import pathlib
import re
import sys

DEFAULT = '/usr/share/xml/w3c-sgml-lib/schema/dtd/REC-html401-19991224'
SETS = ['HTMLspecial.ent', 'HTMLlat1.ent', 'HTMLsymbol.ent']
ENTITY = re.compile(r'<!ENTITY\s+(\w+)\s+CDATA\s+"&#(\d+);"\s*--(.*?)-->', re.S)


def entries(folder):
    for name in SETS:
        text = (folder / name).read_text(encoding='latin-1')
        for entity, code, comment in ENTITY.findall(text):
            description = ' '.join(comment.split())
            # The code point and the ISO set name close the comment.
            description = re.sub(r',?\s*U\+[0-9A-Fa-f]{4}.*$', '', description).strip()
            yield chr(int(code)), '&%s;' % entity, description


def main():
    folder = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else DEFAULT)
    out = sys.stdout.buffer
    count = 0
    for char, reference, description in entries(folder):
        out.write(('%s\t%s\t%s\n' % (char, reference, description)).encode('utf-8'))
        count += 1
    if count == 0:
        sys.exit('no entities found in %s' % folder)


if __name__ == '__main__':
    main()

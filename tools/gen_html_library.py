#!/usr/bin/env python3
"""Writes the HTML code library ("html.xml") and the entity list ("htmlentity.dat").

Usage:  python3 tools/gen_html_library.py [DTD_FOLDER] [OUT_FOLDER]
        (defaults: Debian's w3c-sgml-lib HTML 4.01 folder, and data/)

Source: the HTML 4.01 frameset DTD of the w3c-sgml-lib package
(/usr/share/xml/w3c-sgml-lib/schema/dtd/REC-html401-19991224/frameset.dtd).
The DTD is read the SGML way: parameter entities are expanded where they are
referenced (the first declaration of a name wins), external parameter entities
pull in the loose DTD and the three entity files by their public identifiers,
and marked sections are kept or dropped by their INCLUDE/IGNORE keyword. That
gives the frameset vocabulary, 91 elements (FRAMESET, FRAME and NOFRAMES come
from the frameset's marked sections).

html.xml: one <tag name="..." endtag="yes|no"> per element, sorted by name
(an EMPTY element has no end tag), each attribute of the element's ATTLIST as
<attribute name="..."/>, and the values of an enumerated attribute as its
<value name="..."/> children. Names are written in lower case.

htmlentity.dat: one line per character entity, in declaration order:
character, tab, "&name;", tab, description (the DTD comment up to its Unicode
code point). Written as UTF-8 (many of the characters are outside any 8-bit
code page).
"""
import os
import re
import sys

DTD_FOLDER = "/usr/share/xml/w3c-sgml-lib/schema/dtd/REC-html401-19991224"
PUBLIC_FILES = {
    "-//W3C//DTD HTML 4.01 Transitional//EN": "loose.dtd",
    "-//W3C//ENTITIES Latin1//EN//HTML": "HTMLlat1.ent",
    "-//W3C//ENTITIES Symbols//EN//HTML": "HTMLsymbol.ent",
    "-//W3C//ENTITIES Special//EN//HTML": "HTMLspecial.ent",
}


class Dtd:
    def __init__(self, folder):
        self.folder = folder
        self.params = {}  # name -> ("text", value) or ("file", path)
        self.elements = {}  # name -> empty flag
        self.element_order = []
        self.attributes = {}  # element -> [(name, [values])]
        self.entities = []  # (name, char, description)

    def read_file(self, name):
        with open(os.path.join(self.folder, name), encoding="latin-1") as f:
            return f.read()

    def param_text(self, name):
        kind, value = self.params[name]
        return self.read_file(value) if kind == "file" else value

    def expand(self, text, depth=0):
        """Expands parameter entity references in a declaration's text."""
        if depth > 20:
            raise ValueError("parameter entities nest too deep")

        def repl(m):
            return self.expand(self.param_text(m.group(1)), depth + 1)

        return re.sub(r"%([A-Za-z][A-Za-z0-9.\-]*);?", repl, text)

    @staticmethod
    def strip_comments(text):
        """Drops -- comments -- outside quoted literals."""
        out, i, quote = [], 0, None
        while i < len(text):
            c = text[i]
            if quote:
                out.append(c)
                if c == quote:
                    quote = None
            elif c in "\"'":
                quote = c
                out.append(c)
            elif text.startswith("--", i):
                end = text.find("--", i + 2)
                i = len(text) if end < 0 else end + 2
                out.append(" ")
                continue
            else:
                out.append(c)
            i += 1
        return "".join(out)

    @staticmethod
    def declaration_end(s, i):
        """Index of the ">" closing the declaration that starts at i."""
        quote = None
        j = i + 2
        while j < len(s):
            c = s[j]
            if quote:
                if c == quote:
                    quote = None
            elif c in "\"'":
                quote = c
            elif s.startswith("--", j):
                end = s.find("--", j + 2)
                j = end + 2
                continue
            elif c == ">":
                return j
            j += 1
        raise ValueError("unterminated declaration")

    @staticmethod
    def marked_section_end(s, i):
        """Index just after the "]]>" that closes the marked section whose "[" content starts at i."""
        depth = 1
        while depth:
            a, b = s.find("<![", i), s.find("]]>", i)
            if b < 0:
                raise ValueError("unterminated marked section")
            if 0 <= a < b:
                depth += 1
                i = a + 3
            else:
                depth -= 1
                i = b + 3
        return i

    def run(self, s):
        i = 0
        while i < len(s):
            if s.startswith("<![", i):
                open_bracket = s.index("[", i + 3)
                keyword = self.expand(s[i + 3:open_bracket]).strip().upper()
                end = self.marked_section_end(s, open_bracket + 1)
                body = s[open_bracket + 1:end - 3]
                s = s[:i] + (body if keyword == "INCLUDE" else "") + s[end:]
                continue
            if s.startswith("<!", i):
                end = self.declaration_end(s, i)
                self.declaration(s[i + 2:end])
                i = end + 1
                continue
            m = re.compile(r"%([A-Za-z][A-Za-z0-9.\-]*);?").match(s, i)
            if m:
                s = s[:i] + self.param_text(m.group(1)) + s[m.end():]
                continue
            i += 1

    @staticmethod
    def tokens(text):
        return re.findall(r'"[^"]*"|\'[^\']*\'|\([^)]*\)|[^\s()"\']+', text)

    @staticmethod
    def names(token):
        return [n for n in re.split(r"[\s|,&()]+", token) if n]

    def declaration(self, body):
        if body.startswith("--") or not body.strip():
            return
        keyword = body.split(None, 1)[0].upper()
        rest = body[len(keyword):]
        if keyword == "ENTITY":
            self.entity(rest)
        elif keyword == "ELEMENT":
            tokens = self.tokens(self.strip_comments(self.expand(self.strip_comments(rest))))
            empty = tokens[-1].upper() == "EMPTY"
            for name in self.names(tokens[0]):
                key = name.lower()
                if key not in self.elements:
                    self.elements[key] = empty
                    self.element_order.append(key)
        elif keyword == "ATTLIST":
            tokens = self.tokens(self.strip_comments(self.expand(self.strip_comments(rest))))
            defs = []
            k = 1
            while k + 2 <= len(tokens):
                name, kind = tokens[k], tokens[k + 1]
                k += 2
                if kind.upper() == "NOTATION":
                    kind = tokens[k]
                    k += 1
                default = tokens[k].upper()
                k += 2 if default == "#FIXED" else 1
                values = self.names(kind) if kind.startswith("(") else []
                defs.append((name.lower(), values))
            for element in self.names(tokens[0]):
                self.attributes.setdefault(element.lower(), []).extend(defs)

    def entity(self, rest):
        m = re.match(r"\s*%\s+([A-Za-z][A-Za-z0-9.\-]*)\s+(.*)$", rest, re.S)
        if m:
            name, spec = m.group(1), self.strip_comments(m.group(2))
            if name in self.params:
                return  # the first declaration wins
            tokens = self.tokens(spec)
            if tokens[0].upper() == "PUBLIC":
                self.params[name] = ("file", PUBLIC_FILES[tokens[1][1:-1]])
            else:
                self.params[name] = ("text", tokens[0][1:-1])
            return
        m = re.match(r'\s*([A-Za-z][A-Za-z0-9]*)\s+CDATA\s+"&#(\d+);"\s*(?:--(.*?)--)?', rest, re.S)
        if m:
            description = " ".join((m.group(3) or "").split())
            description = re.sub(r",?\s*U\+[0-9A-F]{4}.*$", "", description)
            self.entities.append((m.group(1), chr(int(m.group(2))), description))


def xml_attr(text):
    return text.replace("&", "&amp;").replace('"', "&quot;").replace("<", "&lt;")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else DTD_FOLDER
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "..", "data")
    dtd = Dtd(folder)
    dtd.run(dtd.read_file("frameset.dtd"))
    if len(dtd.elements) != 91 or len(dtd.entities) != 252:
        sys.exit("unexpected counts: %d elements, %d entities" % (len(dtd.elements), len(dtd.entities)))
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             "<!-- Generated by tools/gen_html_library.py from the HTML 4.01 frameset DTD; do not edit. -->",
             "<html>"]
    for name in sorted(dtd.elements):
        endtag = "no" if dtd.elements[name] else "yes"
        attributes = dtd.attributes.get(name, [])
        if not attributes:
            lines.append('  <tag name="%s" endtag="%s"/>' % (name, endtag))
            continue
        lines.append('  <tag name="%s" endtag="%s">' % (name, endtag))
        seen = set()
        for attribute, values in sorted(attributes):
            if attribute in seen:
                continue
            seen.add(attribute)
            if values:
                lines.append('    <attribute name="%s">' % xml_attr(attribute))
                lines.extend('      <value name="%s"/>' % xml_attr(v) for v in values)
                lines.append("    </attribute>")
            else:
                lines.append('    <attribute name="%s"/>' % xml_attr(attribute))
        lines.append("  </tag>")
    lines.append("</html>")
    with open(os.path.join(out, "html.xml"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(out, "htmlentity.dat"), "w", encoding="utf-8", newline="\n") as f:
        for name, char, description in dtd.entities:
            f.write("%s\t&%s;\t%s\n" % (char, name, description))


if __name__ == "__main__":
    main()

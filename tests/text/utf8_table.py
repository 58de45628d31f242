"""The rows of utf8_replace_table.tsv (which says what they hold), for the
tests of the archive tools."""

import collections
import os

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                     "utf8_replace_table.tsv")

Row = collections.namedtuple("Row", "line find repl flags want first tools")


def unescape(field):
    """The bytes of a field with its escapes resolved."""
    out, i = bytearray(), 0
    while i < len(field):
        c = field[i]
        if c != "\\" or i + 1 == len(field):
            out += c.encode()
            i += 1
            continue
        e = field[i + 1]
        if e in "xu":
            digits = 2 if e == "x" else 4
            value = int(field[i + 2:i + 2 + digits], 16)
            out += bytes([value]) if e == "x" else chr(value).encode()
            i += 2 + digits
            continue
        out += b"\t" if e == "t" else e.encode()
        i += 2
    return bytes(out)


def rows(tools):
    """The rows that the archive tools run too ("all"), or every row."""
    out = []
    with open(TABLE, encoding="utf-8") as f:
        lines = [t for t in f.read().splitlines() if t and not t.startswith("#")]
    for text in lines[1:]:
        f = text.split("\t")
        row = Row(unescape(f[0]), unescape(f[1]).decode(), unescape(f[2]).decode(),
                  f[3], unescape(f[4]), None if f[5] == "-" else unescape(f[5]), f[6])
        if tools == "engine" or row.tools == tools:
            out.append(row)
    return out


def switches(row):
    """The console's and crateseek's switches for the row's flags."""
    return (["-i"] if "i" in row.flags else []) + (["-w"] if "w" in row.flags else [])

"""The KEYS section of a window program's manual page, as the program's
--help prints the same table: "Keys in the window:" and one line per key,
the keys padded to the widest. Test code only."""

import re


def keys_help(man_path):
    with open(man_path, encoding="utf-8") as f:
        text = f.read()
    section = text.split("\n.SH KEYS\n", 1)[1].split("\n.SH ", 1)[0]
    rows = re.findall(r"^\.TP\n\.B (.+)\n(.+)\.$", section, re.M)
    if not rows:
        raise ValueError("no keys in " + man_path)
    rows = [(keys.replace("\\-", "-"), does[0].lower() + does[1:])
            for keys, does in rows]
    width = max(len(keys) for keys, _ in rows)
    return "Keys in the window:\n" + "".join(
        "  %s  %s\n" % (keys.ljust(width), does) for keys, does in rows)

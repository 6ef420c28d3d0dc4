#!/usr/bin/env python3
"""Writes src/character_table_ranges.h: what the Unicode Character Database
says of each character that the program needs to show a name, as sorted
ranges of code points.

  unprintable   control characters (Cc), surrogates (Cs), the line and
                paragraph separators (Zl, Zp) and every code point that is
                not assigned (the noncharacters among them)
  zero width    nonspacing and enclosing marks (Mn, Me), invisible format
                characters (Cf, but for the soft hyphen and the prepended
                concatenation marks, which are seen), and the Hangul vowels
                and final consonants that join a syllable
  wide          East Asian Width W and F, and emoji presented as emoji
  right to left the bidi classes R and AL

Usage: scripts/make_character_table.py [--ucd DIR] [--output FILE]
  --ucd     the database's files: UnicodeData.txt, EastAsianWidth.txt,
            emoji/emoji-data.txt and PropList.txt (default: the one folder
            third_party/unicode-VERSION of this tree, which holds those of
            the version the table is made from; /usr/share/unicode holds
            the machine's own, from Debian's unicode-data)
  --output  the file to write (default: src/character_table_ranges.h of this
            tree; - for standard output)
Python's standard library alone; the output depends on the files only.
"""
import argparse
import os
import re
import sys

LAST = 0x10FFFF


def ranges_of(code_points):
    """Sorted, merged (first, last) ranges of a set of code points."""
    out = []
    for cp in sorted(code_points):
        if out and out[-1][1] + 1 == cp:
            out[-1][1] = cp
        else:
            out.append([cp, cp])
    return [tuple(r) for r in out]


def read_unicode_data(path):
    """Each assigned code point's general category, bidi class and name."""
    chars = {}
    first = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            cp = int(fields[0], 16)
            name, category, bidi = fields[1], fields[2], fields[4]
            if name.endswith(", First>"):
                first = cp
                continue
            if name.endswith(", Last>"):
                for c in range(first, cp + 1):
                    chars[c] = (category, bidi, name)
                first = None
                continue
            chars[cp] = (category, bidi, name)
    return chars


def read_property_ranges(path, wanted):
    """The code points whose property (the field after the first ';') is one
    of `wanted`, from a file of `first..last ; value # comment` lines."""
    found = set()
    pattern = re.compile(r"^([0-9A-F]+)(?:\.\.([0-9A-F]+))?\s*;\s*([A-Za-z_]+)")
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = pattern.match(line)
            if m and m.group(3) in wanted:
                first = int(m.group(1), 16)
                last = int(m.group(2), 16) if m.group(2) else first
                found.update(range(first, last + 1))
    return found


def unicode_version(ucd):
    """The version the first lines of EastAsianWidth.txt and PropList.txt
    name, which must be the same."""
    versions = set()
    for name in ("EastAsianWidth", "PropList"):
        path = os.path.join(ucd, name + ".txt")
        with open(path, encoding="utf-8") as f:
            m = re.match(r"# " + name + r"-(\d+\.\d+\.\d+)\.txt", f.readline())
        if not m:
            sys.exit(f"make_character_table: no version on the first line of {path}")
        versions.add(m.group(1))
    if len(versions) != 1:
        sys.exit(f"make_character_table: the files of {ucd} are of versions {', '.join(sorted(versions))}")
    return versions.pop()


def tree_database(here):
    """The tree's one folder third_party/unicode-VERSION."""
    top = os.path.join(here, "..", "third_party")
    found = sorted(d for d in os.listdir(top) if re.fullmatch(r"unicode-\d+\.\d+\.\d+", d))
    if len(found) != 1:
        sys.exit(f"make_character_table: {top} should hold one folder unicode-VERSION, not {found}")
    return os.path.join(top, found[0])


def c_array(name, comment, ranges):
    lines = [f"// {comment}", f"inline constexpr CodePointRange {name}[] = {{"]
    row = "   "
    for first, last in ranges:
        item = f" {{0x{first:X}, 0x{last:X}}},"
        if len(row) + len(item) > 110:
            lines.append(row)
            row = "   "
        row += item
    lines.append(row)
    lines.append("};")
    return "\n".join(lines)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Writes the character table from the Unicode Character Database.")
    parser.add_argument("--ucd", default=None)
    parser.add_argument("--output", default=os.path.join(here, "..", "src", "character_table_ranges.h"))
    args = parser.parse_args()
    if args.ucd is None:
        args.ucd = tree_database(here)

    chars = read_unicode_data(os.path.join(args.ucd, "UnicodeData.txt"))
    east_asian = os.path.join(args.ucd, "EastAsianWidth.txt")
    version = unicode_version(args.ucd)
    wide_by_width = read_property_ranges(east_asian, {"W", "F"})
    emoji = read_property_ranges(os.path.join(args.ucd, "emoji", "emoji-data.txt"), {"Emoji_Presentation"})
    seen_format = read_property_ranges(os.path.join(args.ucd, "PropList.txt"), {"Prepended_Concatenation_Mark"})

    unprintable = set()
    zero = set()
    for cp in range(LAST + 1):
        if cp not in chars:
            unprintable.add(cp)
            continue
        category, _, name = chars[cp]
        if category in ("Cc", "Cs", "Zl", "Zp"):
            unprintable.add(cp)
        elif category in ("Mn", "Me"):
            zero.add(cp)
        elif category == "Cf" and cp != 0x00AD and cp not in seen_format:
            zero.add(cp)
        elif name.startswith("HANGUL JUNGSEONG ") or name.startswith("HANGUL JONGSEONG "):
            zero.add(cp)
    wide = {cp for cp in wide_by_width | emoji if cp in chars and cp not in unprintable and cp not in zero}
    right_to_left = {cp for cp, (_, bidi, _) in chars.items() if bidi in ("R", "AL")}

    text = "\n\n".join([
        f"""// What the Unicode Character Database {version} says of the characters a name
// may hold, as sorted ranges of code points (character_table.h reads them).
// Made by scripts/make_character_table.py from the database's files, kept in
// third_party/unicode-{version}/: do not edit it, make it again.
#ifndef QUORVEL_CHARACTER_TABLE_RANGES_H_
#define QUORVEL_CHARACTER_TABLE_RANGES_H_

struct CodePointRange {{
  char32_t first;
  char32_t last;
}};

inline constexpr char kUnicodeVersion[] = "{version}";

// clang-format off""",
        c_array("kUnprintable",
                "Control characters, surrogates, the line and paragraph separators, and\n"
                "// code points not assigned (noncharacters among them).", ranges_of(unprintable)),
        c_array("kZeroWidth",
                "Nonspacing and enclosing marks, invisible format characters (not the soft\n"
                "// hyphen, nor the prepended concatenation marks), and the Hangul vowels and\n"
                "// final consonants that join a syllable.", ranges_of(zero)),
        c_array("kWide", "East Asian Width W and F, and emoji presented as emoji (assigned, printable\n"
                "// and not of zero width).", ranges_of(wide)),
        c_array("kRightToLeft", "The bidi classes R and AL: letters written from right to left.",
                ranges_of(right_to_left)),
        "// clang-format on\n\n#endif  // QUORVEL_CHARACTER_TABLE_RANGES_H_\n",
    ])
    if args.output == "-":
        sys.stdout.write(text)
    else:
        with open(args.output, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)


if __name__ == "__main__":
    main()

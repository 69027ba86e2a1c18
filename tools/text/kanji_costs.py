#!/usr/bin/env python3
"""Writes the table of what each kanji of JIS X 0208 costs a reading of
record text (lib/record/kanji_costs.inc), from KANJIDIC (Debian's kanjidic
package, /usr/share/edict/kanjidic): its newspaper frequency ranks (F, the
2,500 most frequent kanji) and school grades (G: 1-6 and 8 the joyo kanji,
9 and 10 the jinmeiyo kanji).

A kanji of rank r is taken to be 1/r as likely as the most frequent one
(within the 2,500 that is close to how newspapers spread them: the first
500 make four fifths of their kanji), among the characters of a record's
text beyond ASCII of which kanji are two fifths; its cost is COST_PER_BIT
times the bits of that likelihood, in the judge's units (the kana cost 40).
The kanji without a rank cost a little more than the last ranked ones: the
joyo and jinmeiyo kanji least, then the other kanji of level 1 and of
level 2.

    python3 tools/text/kanji_costs.py [KANJIDIC] > lib/record/kanji_costs.inc
"""
import math
import re
import sys

COST_PER_BIT = 3.08
RANKED = 2500
# log2 of the harmonic number of RANKED, and of 1 / (the kanji's share).
SPREAD = math.log2(sum(1.0 / r for r in range(1, RANKED + 1)))
SHARE = math.log2(1 / 0.4)
UNRANKED_EVERYDAY, UNRANKED_LEVEL_1, UNRANKED_LEVEL_2 = 44, 52, 64


def cost(rank, grade, row):
    if rank is not None:
        return max(1, round(COST_PER_BIT * (math.log2(rank) + SPREAD + SHARE)))
    if grade is not None:
        return UNRANKED_EVERYDAY
    return UNRANKED_LEVEL_1 if row <= 47 else UNRANKED_LEVEL_2


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/edict/kanjidic"
    table = [[0] * 94 for _ in range(69)]
    with open(path, "rb") as f:
        lines = f.read().decode("euc_jp").splitlines()
    for line in lines:
        if line.startswith("#"):
            continue
        fields = line.split()
        jis = int(fields[1], 16)
        row, cell = (jis >> 8) - 0x20, (jis & 0xFF) - 0x20
        if not 16 <= row <= 84:
            continue
        rank = grade = None
        for f in fields[2:]:
            if re.fullmatch(r"F\d+", f):
                rank = int(f[1:])
            elif re.fullmatch(r"G\d+", f):
                grade = int(f[1:])
        table[row - 16][cell - 1] = cost(rank, grade, row)
    out = sys.stdout
    out.write("// Made by tools/text/kanji_costs.py from KANJIDIC; do not edit.\n")
    out.write("// What each kanji of JIS X 0208 costs, rows 16 to 84, a character a cell\n")
    out.write("// (two hex digits; 00 for a cell without a kanji).\n")
    for r in table:
        out.write('"' + "".join("%02x" % c for c in r) + '",\n')


main()

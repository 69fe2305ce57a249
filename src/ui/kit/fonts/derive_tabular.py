#!/usr/bin/python3
"""Writes a copy of a Manrope face whose digits are the font's own tabular glyphs, under the family
"Manrope Tabular": the text engine offers no feature switch, so the equal-width figures become the
plain digits of a face of their own.

usage: derive_tabular.py IN.ttf OUT.ttf
"""
import sys
from fontTools.ttLib import TTFont

FAMILY = "Manrope"
TABULAR = "Manrope Tabular"


def tnum_map(font):
    gsub = font["GSUB"].table
    mapping = {}
    for rec in gsub.FeatureList.FeatureRecord:
        if rec.FeatureTag != "tnum":
            continue
        for index in rec.Feature.LookupListIndex:
            lookup = gsub.LookupList.Lookup[index]
            for sub in lookup.SubTable:
                if lookup.LookupType == 7:  # extension
                    sub = sub.ExtSubTable
                if getattr(sub, "mapping", None):
                    mapping.update(sub.mapping)
    return mapping


def main(src, dst):
    font = TTFont(src)
    mapping = tnum_map(font)
    if not mapping:
        sys.exit(f"{src}: no tabular figures")
    for table in font["cmap"].tables:
        if not table.isUnicode():
            continue
        for code, glyph in list(table.cmap.items()):
            if glyph in mapping:
                table.cmap[code] = mapping[glyph]
    names = font["name"]
    for rec in names.names:
        text = rec.toUnicode()
        if rec.nameID in (1, 4, 16, 18, 21):
            rec.string = text.replace(FAMILY, TABULAR, 1)
        elif rec.nameID in (3, 6, 20):
            rec.string = text.replace(FAMILY, TABULAR.replace(" ", ""), 1)
    font.save(dst)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])

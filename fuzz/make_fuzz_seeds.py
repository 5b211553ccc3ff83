#!/usr/bin/env python3
"""Writes the fuzzers' seed corpus, fuzz/corpus/<target>/, from the worked examples.

Each seed is the little-endian byte image of the export's numeric arguments, as the fuzz targets read them.
"""
import pathlib
import struct

ROOT = pathlib.Path(__file__).resolve().parent.parent / "fuzz" / "corpus"
D65 = (95.047, 100.0, 108.883)
E = (100.0, 100.0, 100.0)

# observer, whiteSelect, kind, (Y, x, y), (X, Y, Z)
ABSOLUTE = {
    "dominant_2deg_e": (1, 0, 3, (50, 0.45, 0.41), E),
    "dominant_2deg_d65": (1, 1, 3, (50, 0.45, 0.41), D65),
    "complementary_2deg_e": (1, 0, 3, (50, 0.30, 0.20), E),
    "complementary_10deg_e": (2, 0, 3, (50, 0.30, 0.20), E),
    "dominant_10deg_d65": (2, 1, 3, (50, 0.60, 0.30), D65),
    "white_below_locus": (1, 1, 3, (50, 0.8, 0.15), (30, 10, 60)),
    "white_far_below": (1, 1, 3, (50, 0.5, -1.0), (25, -75, 150)),
    "at_white": (1, 0, 3, (50, 1 / 3, 1 / 3), E),
    "kind_2": (1, 0, 2, (50, 0.45, 0.41), E),
    "sample_out_of_range": (1, 0, 3, (50, 0.3, -6.0), E),
    "white_sum_zero": (1, 1, 3, (50, 0.45, 0.41), (0, 0, 0)),
}

# observer, reserved, (wavelength, purity)
INVERT = {
    "dominant_2deg": (1, 0, (583.300854134, 58.145435588)),
    "complementary_2deg": (1, 0, (-563.716722028, 46.268695053)),
    "end_10deg": (2, 0, (701.0, 50.0)),
    "complementary_end_10deg": (2, 0, (-701.0, 50.0)),
    "beyond_locus": (1, 0, (550.0, 120.0)),
    "purity_zero": (1, 0, (-600.0, 0.0)),
    "purity_underflow": (1, 0, (-530.0, 1e-322)),
    "negative_zero": (2, 0, (-0.0, 10.0)),
}

# The batch reader: a choice byte (delimiter, decimal mark, record limit) and then the file as saved.
BATCH = {
    "excel_sep_line": b"\x00sep=;\r\nx;y\r\n0,45;0,41\r\n",
    "comments_before_header": b"\x00# instrument\n#\nx,y\n0.45,0.41\n",
    "utf8_bom": b"\x00\xef\xbb\xbfnote,x,y\nGr\xc3\xbcn,0.45,0.41\n",
    "utf16le_bom": b"\x00" + "x;y\r\n0,45;0,41\r\n".encode("utf-16-le").join([b"\xff\xfe", b""]),
    "utf16be_bom": b"\x00" + "x\ty\n0.45\t0.41\n".encode("utf-16-be").join([b"\xfe\xff", b""]),
    "xyz_only": b"\x00X,Y,Z\n45,41,14\n0,0,0\n",
    "yxy": b"\x00Y,x,y\n120.5,0.45,0.41\n",
    "too_many_fields": b"\x00id,x,y\n2,0.30,0.20,555\n3,0.3,0.2,\n",
    "its_own_output": b"\x00x,y,wavelength,purity,sign,status,reason\n0.45,0.41,583.3,58.1,1,1,\n",
    "workbook": b"\x00PK\x03\x04\x14\x00\x06\x00",
}

GET_ITEM = {"item_0": 0, "item_3": 3, "item_4": 4, "item_minus_1": -1, "item_min": -(2**31)}


def write(target, name, data):
    folder = ROOT / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def main():
    for name, (obs, sel, kind, sample, white) in ABSOLUTE.items():
        write("absolute", name, struct.pack("<iiH3d3d", obs, sel, kind, *sample, *white))
    for name, (obs, reserved, args) in INVERT.items():
        write("invert", name, struct.pack("<ii2d", obs, reserved, *args))
    for name, index in GET_ITEM.items():
        write("get_item", name, struct.pack("<i", index))
    for name, data in BATCH.items():
        write("batch", name, data)


if __name__ == "__main__":
    main()

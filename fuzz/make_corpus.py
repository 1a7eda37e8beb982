#!/usr/bin/env python3
"""Writes the seed corpus: valid bank and program files (the factory programs) and broken ones.

Run from anywhere: python3 fuzz/make_corpus.py. The files are committed; this script is how
they were made and how to make them again after the format or the factory bank changes.
"""
import os
import re
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
OUT = os.path.join(HERE, "corpus")


def factory_programs():
    text = open(os.path.join(ROOT, "plugin", "factory_bank.cpp")).read()
    rows = re.findall(r'\{"([^"]*)",\s*\{([^}]*)\}\}', text)
    programs = [(name, [float(v.strip().rstrip("f")) for v in values.split(",")])
                for name, values in rows]
    assert len(programs) == 128 and all(len(v) == 22 for _, v in programs)
    return programs


def program_record(name, values, byte_size=136, magic=b"FxCk", version=1, plugin=b"Wq5k",
                   plugin_version=1, num_params=22, name_field=None):
    field = name_field if name_field is not None else name.encode("latin-1").ljust(28, b"\0")
    return (b"CcnK" + struct.pack(">i", byte_size) + magic + struct.pack(">i", version) + plugin +
            struct.pack(">ii", plugin_version, num_params) + field +
            struct.pack(">22f", *values))


def bank(programs, byte_size=18580, magic=b"FxBk", plugin=b"Wq5k", count=128, reserved=b"\0" * 128,
         records=None):
    body = records if records is not None else [program_record(n, v) for n, v in programs]
    return (b"CcnK" + struct.pack(">i", byte_size) + magic + struct.pack(">i", 1) + plugin +
            struct.pack(">ii", 1, count) + reserved + b"".join(body))


def main():
    os.makedirs(OUT, exist_ok=True)
    programs = factory_programs()
    records = [program_record(n, v) for n, v in programs]
    files = {
        "bank-factory.fxb": bank(programs),
        "bank-zero-sizes.fxb": bank(programs, byte_size=0,
                                    records=[program_record(n, v, byte_size=0) for n, v in programs]),
        "bank-longer.fxb": bank(programs) + b"\xab" * 12,
        "bank-short.fxb": bank(programs)[:18587],
        "bank-other-plugin.fxb": bank(programs, plugin=b"Abcd"),
        "bank-reserved.fxb": bank(programs, reserved=b"\0" * 127 + b"\1"),
        "bank-program10-count.fxb": bank(programs, records=records[:10] + [
            program_record(*programs[10], num_params=21)] + records[11:]),
        "bank-odd-names.fxb": bank(programs, records=[
            program_record("", programs[0][1], name_field=b"A" * 24 + b"\0" * 4),
            program_record("", programs[1][1], name_field=b"\x01\x7f\xe9\t".ljust(28, b"\0")),
        ] + records[2:]),
        "bank-odd-values.fxb": bank(programs, records=[
            program_record("  Odd", [float("nan"), float("inf"), float("-inf"), 1e30, -5.0] +
                           [0.5] * 17)] + records[1:]),
        "program-valid.fxp": program_record(*programs[40]),
        "program-name-bytes.fxp": program_record("  Name", programs[0][1],
                                                 name_field=b"  Name".ljust(24, b"\0") + b"xxxx"),
        "program-no-prefix.fxp": program_record("Big Hall", programs[1][1]),
        "program-zero-size.fxp": program_record(*programs[2], byte_size=0) + b"\xff" * 56,
        "program-short.fxp": program_record(*programs[3])[:143],
        "one-byte": b"C",
    }
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()

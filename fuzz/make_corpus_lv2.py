#!/usr/bin/env python3
"""Writes the seed corpus of lv2_messages_fuzzer: one atom of each kind the program bar sends and
receives, with the URIDs the fuzzer's map gives (1, 2, 3 … in MessageUrids' order of mapping).

Run from anywhere: python3 fuzz/make_corpus_lv2.py. Update the list below when MessageUrids maps
other URIs or maps them in another order.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus-lv2")

NAMES = ["Int", "Float", "Bool", "String", "Path", "Tuple", "Vector", "Object", "Sequence",
         "Blank", "eventTransfer", "URID", "patch:Set", "patch:Get", "patch:property",
         "patch:value", "program", "copyTo", "programName", "favourite", "loadBank", "saveBank",
         "loadProgram", "saveProgram", "restoreFactory", "values", "nameOf", "fileResult"]
ID = {name: i + 1 for i, name in enumerate(NAMES)}


def pad(b):
    return b + b"\0" * (-len(b) % 8)


def atom(type_name, body):
    return struct.pack("<II", len(body), ID[type_name]) + body


def prop(key, value):
    return pad(struct.pack("<II", ID[key], 0) + value)


def patch_set(key, value):
    body = struct.pack("<II", 0, ID["patch:Set"])
    body += prop("patch:property", atom("URID", struct.pack("<I", ID[key])))
    body += prop("patch:value", value)
    return atom("Object", body)


def text(type_name, s):
    return atom(type_name, s.encode() + b"\0")


def tuple_of(*atoms):
    return atom("Tuple", b"".join(pad(a) for a in atoms))


SEEDS = {
    "select.bin": patch_set("program", atom("Int", struct.pack("<i", 5))),
    "copy.bin": patch_set("copyTo", atom("Int", struct.pack("<i", 90))),
    "rename.bin": patch_set("programName", text("String", "  Hall")),
    "favourite.bin": patch_set("favourite", tuple_of(atom("Int", struct.pack("<i", 3)),
                                                     atom("Int", struct.pack("<i", ord("2"))))),
    "load-bank.bin": patch_set("loadBank", text("Path", "/tmp/bank.fxb")),
    "factory.bin": patch_set("restoreFactory", atom("Bool", struct.pack("<i", 1))),
    "get.bin": atom("Object", struct.pack("<II", 0, ID["patch:Get"])),
    "name-of.bin": patch_set("nameOf", tuple_of(atom("Int", struct.pack("<i", 7)),
                                                text("String", "1 Cathedral"))),
    "values.bin": patch_set("values", atom("Vector", struct.pack("<II", 4, ID["Float"]) +
                                           struct.pack("<22f", *([0.5] * 22)))),
}

os.makedirs(OUT, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)

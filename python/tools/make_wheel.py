#!/usr/bin/python3
"""Writes the wheel of nq: the package, libNQ_Service and the push relay inside it, and
the libraries they need that a Python environment may lack (--bundle), so that
`pip install` of the file gives a working nq with no PYTHONPATH or LD_LIBRARY_PATH.

A wheel is a zip: the package's files, and a .dist-info folder with METADATA, WHEEL
and RECORD (every file's sha256 and size). Only the standard library is used.

Usage: make_wheel.py --version V --library libNQ_Service.so.N --relay libnq_push_relay.so
                     [--bundle lib.so.N ...] [--out DIR]
Prints the wheel's path, nq-<version>-py3-none-manylinux_<glibc>_<machine>.whl: the
glibc its libraries need (platform_tag.py).
"""

import argparse
import base64
import hashlib
import os
import re
import sys
import zipfile

from platform_tag import manylinux_tag

PACKAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "nq")
# Fixed times and modes: the same inputs give the same wheel.
STAMP = (2020, 1, 1, 0, 0, 0)


def package_files():
    for name in sorted(os.listdir(PACKAGE)):
        if name.endswith((".py", ".pyi")) or name == "py.typed":
            with open(os.path.join(PACKAGE, name), "rb") as f:
                yield "nq/" + name, f.read()


def install_module(library, bundled):
    # _library.py loads the libraries named here, relative to the package.
    return (
        "# Written by the wheel: where the library lies, relative to this package.\n"
        "LIBRARY = %r\n"
        "# Loaded first: what the library needs and a Python environment may lack.\n"
        "BUNDLED = %r\n" % (library, bundled)
    ).encode()


def record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return "%s,sha256=%s,%d\n" % (name, digest, len(data))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--version", required=True)
    parser.add_argument("--library", required=True)
    parser.add_argument("--relay", required=True)
    parser.add_argument("--bundle", action="append", default=[])
    parser.add_argument("--out", default="dist")
    args = parser.parse_args(argv)

    # Inside the package the library has the name its users link against: its soname.
    with open(os.path.join(PACKAGE, "_library.py")) as f:
        library = re.search(r'^SONAME = "(.*)"$', f.read(), re.M).group(1)
    bundled = [os.path.basename(b) for b in args.bundle]
    files = [f for f in package_files() if f[0] != "nq/_install.py"]
    files.append(("nq/_install.py", install_module(library, bundled)))
    binaries = [(library, args.library), ("libnq_push_relay.so", args.relay)]
    binaries += [(os.path.basename(b), b) for b in args.bundle]
    for name, path in binaries:
        with open(os.path.realpath(path), "rb") as f:
            files.append(("nq/" + name, f.read()))

    # pip installs the wheel only where the glibc (and libstdc++) its libraries need are.
    tag = "py3-none-" + manylinux_tag([path for _, path in binaries])
    info = "nq-%s.dist-info" % args.version
    files.append((info + "/METADATA", (
        "Metadata-Version: 2.1\n"
        "Name: nq\n"
        "Version: %s\n"
        "Summary: Drive an arm's controller from Python through libNQ_Service\n"
        "Requires-Python: >=3.9\n" % args.version).encode()))
    files.append((info + "/WHEEL", (
        "Wheel-Version: 1.0\n"
        "Generator: nq make_wheel.py\n"
        "Root-Is-Purelib: false\n"
        "Tag: %s\n" % tag).encode()))
    files.append((info + "/top_level.txt", b"nq\n"))
    record = "".join(record_line(name, data) for name, data in files) + info + "/RECORD,,\n"
    files.append((info + "/RECORD", record.encode()))

    os.makedirs(args.out, exist_ok=True)
    wheel = os.path.join(args.out, "nq-%s-%s.whl" % (args.version, tag))
    with zipfile.ZipFile(wheel + ".part", "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in files:
            entry = zipfile.ZipInfo(name, STAMP)
            entry.external_attr = (0o755 if name.endswith((".so",)) or ".so." in name else 0o644) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(entry, data)
    os.replace(wheel + ".part", wheel)
    print(wheel)


if __name__ == "__main__":
    main(sys.argv[1:])

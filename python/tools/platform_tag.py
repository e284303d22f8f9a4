"""The manylinux platform tag (PEP 600) of a wheel's libraries: the glibc they need.

A library's .gnu.version_r names the symbol versions it needs from each library it
links: GLIBC_2.34 from libc, GLIBCXX_3.4.30 from libstdc++, ... The tag says the
highest GLIBC_ version, so that pip refuses the wheel on a system with an older glibc.
libstdc++ is not carried in the wheel: a system with that glibc must also have a
libstdc++ as new as the libraries need. BASELINES holds, for the oldest mainstream
distribution of each glibc, the newest GLIBCXX_ and CXXABI_ its libstdc++ gives; the
tag is raised to the first glibc whose distribution covers the needs, and a need
that none covers stops the wheel.
"""

import platform
import re
import struct

SHT_GNU_VERNEED = 0x6FFFFFFE
# (glibc, GLIBCXX, CXXABI) of the oldest distribution with that glibc.
BASELINES = [
    ((2, 17), (3, 4, 19), (1, 3, 7)),  # CentOS 7: GCC 4.8
    ((2, 28), (3, 4, 25), (1, 3, 11)),  # RHEL 8: GCC 8
    ((2, 31), (3, 4, 28), (1, 3, 12)),  # Ubuntu 20.04: GCC 10
    ((2, 34), (3, 4, 29), (1, 3, 13)),  # RHEL 9: GCC 11
    ((2, 35), (3, 4, 30), (1, 3, 13)),  # Ubuntu 22.04: GCC 12
    ((2, 39), (3, 4, 33), (1, 3, 15)),  # Ubuntu 24.04: GCC 14
]
_LIBSTDCXX = {"GLIBCXX": 1, "CXXABI": 2}  # their place in a baseline


def version_needs(path):
    """The symbol version names (GLIBC_2.34, ...) the ELF file at `path` needs."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x7fELF" or data[4] not in (1, 2):
        raise ValueError("%s is no ELF file" % path)
    end = "<" if data[5] == 1 else ">"
    if data[4] == 2:  # 64-bit
        (shoff,) = struct.unpack_from(end + "Q", data, 0x28)
        shentsize, shnum = struct.unpack_from(end + "HH", data, 0x3A)
        header = struct.Struct(end + "IIQQQQIIQQ")
    else:
        (shoff,) = struct.unpack_from(end + "I", data, 0x20)
        shentsize, shnum = struct.unpack_from(end + "HH", data, 0x2E)
        header = struct.Struct(end + "IIIIIIIIII")
    # name, type, flags, addr, offset, size, link, info, addralign, entsize
    sections = [header.unpack_from(data, shoff + i * shentsize) for i in range(shnum)]
    names = set()
    for section in sections:
        if section[1] != SHT_GNU_VERNEED:
            continue
        strings = sections[section[6]][4]
        entry = section[4]
        for _ in range(section[7]):  # Elf_Verneed entries, each with its Elf_Vernaux list
            _, count, _, aux, following = struct.unpack_from(end + "HHIII", data, entry)
            at = entry + aux
            for _ in range(count):
                _, _, _, name, next_aux = struct.unpack_from(end + "IHHII", data, at)
                names.add(data[strings + name : data.index(b"\0", strings + name)].decode())
                at += next_aux
            entry += following
    return names


def highest(names, prefix):
    """The highest numbered version of `prefix` among names (GLIBC_2.34 -> (2, 34)), or None."""
    found = [m.group(1) for m in map(re.compile(re.escape(prefix) + r"_([0-9.]+)$").match, names) if m]
    return max((tuple(int(n) for n in v.split(".")) for v in found), default=None)


def glibc_needed(paths):
    """The glibc (major, minor) the libraries at `paths` need, libstdc++ included."""
    names = set().union(*(version_needs(p) for p in paths))
    glibc = highest(names, "GLIBC") or (2, 17)
    needs = {prefix: highest(names, prefix) for prefix in _LIBSTDCXX}
    for base in BASELINES:
        if all(need is None or need <= base[place] for need, place in ((needs[p], i) for p, i in _LIBSTDCXX.items())):
            return max(glibc, base[0])
    raise ValueError("no known glibc baseline gives a libstdc++ with %s" % ", ".join(
        "%s_%s" % (p, ".".join(map(str, v))) for p, v in needs.items() if v))


def manylinux_tag(paths, machine=None):
    major, minor = glibc_needed(paths)
    return "manylinux_%d_%d_%s" % (major, minor, machine or platform.machine())

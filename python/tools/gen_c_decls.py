#!/usr/bin/python3
"""Writes nq/_c_decls.py, the ctypes declarations of libNQ_Service, from its headers.

castxml parses every header of the include folder as the library's compiler would;
every free function, exported global, record, enumeration and typedef declared there
becomes a ctypes declaration under its C name. The reply-slot arrays stay out: they
belong to the library's threads, and a program takes its answers from the commands.

Usage: gen_c_decls.py <include dir> [<output file>]   (no output file: standard output)
"""

import collections
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# Headers whose globals are the library's own hand-over points, not an interface.
PRIVATE_GLOBAL_HEADERS = {"nq_reply_slots.h", "nq_reply_kinds.def"}

FUNDAMENTAL = {
    "void": "None",
    "bool": "_c.c_bool",
    "char": "_c.c_char",
    "signed char": "_c.c_byte",
    "unsigned char": "_c.c_ubyte",
    "short int": "_c.c_short",
    "short unsigned int": "_c.c_ushort",
    "int": "_c.c_int",
    "unsigned int": "_c.c_uint",
    "long int": "_c.c_long",
    "long unsigned int": "_c.c_ulong",
    "long long int": "_c.c_longlong",
    "long long unsigned int": "_c.c_ulonglong",
    "float": "_c.c_float",
    "double": "_c.c_double",
    "long double": "_c.c_longdouble",
    "wchar_t": "_c.c_wchar",
}


def run_castxml(include_dir):
    headers = sorted(h for h in os.listdir(include_dir) if h.endswith(".h"))
    with tempfile.TemporaryDirectory() as tmp:
        umbrella = os.path.join(tmp, "all.cpp")
        with open(umbrella, "w") as f:
            f.writelines('#include "%s"\n' % h for h in headers)
        out = os.path.join(tmp, "all.xml")
        subprocess.run(
            ["castxml", "--castxml-output=1", "--castxml-cc-gnu", os.environ.get("NQ_CXX", "g++"), "-std=c++20",
             "-I" + include_dir, umbrella, "-o", out],
            check=True)
        return ET.parse(out).getroot()


class Generator:
    def __init__(self, root, include_dir):
        self.by_id = {e.get("id"): e for e in root}
        include_dir = os.path.realpath(include_dir)
        self.files = {}  # project file id -> header name
        for e in root.iter("File"):
            path = os.path.realpath(e.get("name"))
            if os.path.dirname(path) == include_dir:
                self.files[e.get("id")] = os.path.basename(path)
        self.global_ns = next(e.get("id") for e in root.iter("Namespace") if e.get("name") == "::")
        self.root = root
        self.record_names = {}  # record id -> Python name
        self.alias_of = {}  # typedef id -> record id, for records named by a typedef
        self.records = []  # record ids, in the order they were met
        self.callbacks = {}  # function type id -> name
        self.deps = {}  # record or callback id -> ids it needs complete

    def own(self, e):
        return e.get("file") in self.files and e.get("context") == self.global_ns

    def strip_cv(self, tid):
        e = self.by_id[tid]
        while e.tag in ("CvQualifiedType", "ElaboratedType"):
            e = self.by_id[e.get("type")]
        return e

    def resolve(self, tid):
        """The type behind qualifiers and typedefs."""
        e = self.strip_cv(tid)
        while e.tag == "Typedef":
            e = self.strip_cv(e.get("type"))
        return e

    def is_const(self, tid):
        e = self.by_id[tid]
        while e.tag in ("CvQualifiedType", "ElaboratedType", "Typedef"):
            if e.tag == "CvQualifiedType" and e.get("const") == "1":
                return True
            e = self.by_id[e.get("type")]
        return False

    def record_name(self, rec, via_typedef=None):
        rid = rec.get("id")
        if rid not in self.record_names:
            name = rec.get("name") or (via_typedef.get("name") if via_typedef is not None else "")
            if not name:
                raise SystemExit("an anonymous record without a typedef at %s" % rec.get("location"))
            name = name.replace("<", "_").replace(">", "").replace(" ", "_").replace(",", "_")
            self.record_names[rid] = name
            self.records.append(rid)
            self.deps[rid] = set()
            for mid in (rec.get("members") or "").split():
                m = self.by_id[mid]
                if m.tag == "Field":
                    self.ctype(m.get("type"), "field", need=self.deps[rid])
        return self.record_names[rid]

    def ctype(self, tid, use, need):
        """The ctypes expression of a type; use is 'arg', 'ret' or 'field'. Records that
        must be complete first are added to need."""
        e = self.strip_cv(tid)
        typedef = None
        while e.tag == "Typedef":
            typedef = typedef if typedef is not None else e
            if self.resolve(e.get("type")).tag in ("Struct", "Union", "Class"):
                typedef = e
            e = self.strip_cv(e.get("type"))
        if e.tag == "FundamentalType":
            return FUNDAMENTAL[e.get("name")]
        if e.tag == "Enumeration":
            return self.ctype(e.get("type"), use, need)
        if e.tag in ("Struct", "Union", "Class"):
            if e.get("incomplete") == "1":
                raise SystemExit("an incomplete record by value at %s" % e.get("location"))
            name = self.record_name(e, typedef)
            need.add(e.get("id"))
            return name
        if e.tag == "ArrayType":
            elem = self.ctype(e.get("type"), use, need)
            count = int(e.get("max")) + 1 if e.get("max") not in (None, "") else 0
            if use != "field":
                return "_c.POINTER(%s)" % elem
            return "(%s * %d)" % (elem, count)
        if e.tag == "PointerType":
            return self.pointer(e.get("type"), use, need)
        raise SystemExit("no ctypes form for %s at %s" % (e.tag, e.get("location") or e.get("id")))

    def pointer(self, target, use, need):
        t = self.resolve(target)
        if t.tag == "FundamentalType" and t.get("name") == "char":
            # const char* is text in; a writable char* is a caller's buffer, which must not
            # be an immutable bytes object. Fields and results read as text either way.
            if use == "arg" and not self.is_const(target):
                return "_c.POINTER(_c.c_char)"
            return "_c.c_char_p"
        if t.tag == "FundamentalType" and t.get("name") == "void":
            return "_c.c_void_p"
        if t.tag == "FunctionType":
            return self.callback(t)
        if t.tag in ("Struct", "Union", "Class") and (t.get("incomplete") == "1" or not self.from_project(t)):
            return "_c.c_void_p"  # opaque: FILE and the like
        inner = self.ctype(target, "field", set())
        return "_c.POINTER(%s)" % inner

    def from_project(self, rec):
        if rec.get("file") in self.files:
            return True
        # System records reached by value from a project record are declared too.
        return rec.get("id") in self.record_names

    def callback(self, ftype):
        fid = ftype.get("id")
        if fid not in self.callbacks:
            need = set()
            ret = self.ctype(ftype.get("returns"), "ret", need)
            args = [self.ctype(a.get("type"), "arg", need) for a in ftype.findall("Argument")]
            # A named function-pointer typedef names the type; others get a name from their shape.
            names = [
                e.get("name") for e in self.root.iter("Typedef")
                if self.own(e) and self.strip_cv(e.get("type")).tag == "PointerType"
                and self.strip_cv(self.strip_cv(e.get("type")).get("type")).get("id") == fid
            ]
            self.callbacks[fid] = (sorted(names)[0] if names else "_callback_%d" % len(self.callbacks), ret, args)
            self.deps[fid] = need
        return self.callbacks[fid][0]

    def generate(self):
        functions, variables, enums, aliases = [], [], [], []
        for e in self.root:
            if not self.own(e):
                continue
            if e.tag == "Function" and e.get("static") != "1" and e.get("inline") != "1":
                need = set()
                ret = self.ctype(e.get("returns"), "ret", need)
                args = [self.ctype(a.get("type"), "arg", need) for a in e.findall("Argument")]
                functions.append((e.get("name"), ret, args))
            elif e.tag == "Variable" and e.get("static") != "1" and self.files[e.get("file")] not in PRIVATE_GLOBAL_HEADERS:
                variables.append((e.get("name"), self.ctype(e.get("type"), "field", set())))
            elif e.tag == "Enumeration":
                values = [(v.get("name"), int(v.get("init"))) for v in e.findall("EnumValue")]
                enums.append((e.get("name"), values))
            elif e.tag == "Typedef":
                t = self.resolve(e.get("type"))
                if t.tag in ("Struct", "Union", "Class"):
                    name = self.record_name(t, e)
                    if name != e.get("name"):
                        aliases.append((e.get("name"), name))
                elif t.tag == "Enumeration":
                    aliases.append((e.get("name"), self.ctype(t.get("id"), "field", set())))
                elif t.tag == "PointerType" and self.resolve(t.get("type")).tag == "FunctionType":
                    self.callback(self.resolve(t.get("type")))
                else:
                    aliases.append((e.get("name"), self.ctype(e.get("type"), "field", set())))
            elif e.tag in ("Struct", "Union") and e.get("name") and e.get("incomplete") != "1" and "<" not in e.get("name"):
                self.record_name(e)
        return self.emit(functions, variables, enums, aliases)

    def order(self):
        """Records and callback types, each after what it needs complete."""
        done, out = set(), []

        def visit(i):
            if i in done:
                return
            done.add(i)
            for d in sorted(self.deps.get(i, ()), key=self.sort_key):
                visit(d)
            out.append(i)

        for i in sorted(self.deps, key=self.sort_key):
            visit(i)
        return out

    def sort_key(self, i):
        return self.record_names.get(i) or self.callbacks[i][0]

    def emit(self, functions, variables, enums, aliases):
        # nq.c holds every name in one namespace.
        names = [self.record_names[r] for r in self.records] + [c[0] for c in self.callbacks.values()]
        names += [n for n, _ in aliases] + [f[0] for f in functions] + [v[0] for v in variables]
        names += [n for _, values in enums for n, _ in values]
        twice = sorted(n for n, count in collections.Counter(names).items() if count > 1)
        if twice:
            raise SystemExit("declared twice under one name: " + ", ".join(twice))
        w = []
        w.append("# Generated by python/tools/gen_c_decls.py from libNQ_Service's headers: do not edit.")
        w.append("# A test generates it again from the headers and fails on any difference.")
        w.append("import ctypes as _c")
        w.append("")
        w.append("# Records, declared first so that pointers may name any of them.")
        for rid in sorted(self.records, key=self.sort_key):
            base = "_c.Union" if self.by_id[rid].tag == "Union" else "_c.Structure"
            w.append("class %s(%s):\n    pass\n" % (self.record_names[rid], base))
        w.append("")
        w.append("# Fields and callback types, each after the records it holds by value.")
        for i in self.order():
            if i in self.callbacks:
                name, ret, args = self.callbacks[i]
                w.append("%s = _c.CFUNCTYPE(%s)" % (name, ", ".join([ret] + args)))
                continue
            rec = self.by_id[i]
            fields = []
            for mid in (rec.get("members") or "").split():
                m = self.by_id[mid]
                if m.tag != "Field":
                    continue
                t = self.ctype(m.get("type"), "field", set())
                bits = m.get("bits")
                name = m.get("name") or "_anonymous_%s" % mid.lstrip("_")
                fields.append("    (%r, %s%s),\n" % (name, t, ", %s" % bits if bits else ""))
            w.append("%s._fields_ = [\n%s]" % (self.record_names[i], "".join(fields)))
        w.append("")
        w.append("# Typedefs that name another declaration.")
        for name, target in sorted(aliases):
            w.append("%s = %s" % (name, target))
        w.append("")
        w.append("# Enumerations: (enumeration or '' when anonymous, ((enumerator, value), ...)).")
        w.append("ENUMS = (")
        for name, values in sorted(enums, key=lambda x: (x[0] or "", x[1])):
            w.append("    (%r, (" % (name or ""))
            w.extend("        (%r, %d)," % (n, v) for n, v in values)
            w.append("    )),")
        w.append(")")
        w.append("")
        w.append("# Functions: (name, result, argument types).")
        w.append("FUNCTIONS = (")
        for name, ret, args in sorted(functions):
            w.append("    (%r, %s, (%s%s)),"
                     % (name, ret, ", ".join(args), "," if len(args) == 1 else ""))
        w.append(")")
        w.append("")
        w.append("# Exported globals: (name, type).")
        w.append("VARIABLES = (")
        w.extend("    (%r, %s)," % v for v in sorted(variables))
        w.append(")")
        w.append("")
        w.append("# Record types under their C names, for the layout check.")
        w.append("RECORDS = (")
        w.extend("    %s," % self.record_names[r] for r in sorted(self.records, key=self.sort_key))
        w.append(")")
        return "\n".join(w) + "\n"


def generate(include_dir):
    return Generator(run_castxml(include_dir), include_dir).generate()


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    text = generate(argv[1])
    if len(argv) == 3:
        with open(argv[2], "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main(sys.argv)

#!/usr/bin/env python3
"""Generate the MQI, channel, PCF, MQAI and publish/subscribe C headers and their layout test.

The headers in platform/include are written from three reference files that describe IBM MQ's
published C interface as data:

  constants.tsv   NAME <tab> VALUE <tab> KIND   (KIND int, char or bytes)
  structures.md   one markdown table per structure: field, C type, size, offset, version, default
  functions.md    one backticked prototype per MQI / MQAI call

  extra_structures.md and extra_functions.md (beside this script) add the MQI structures and
  the MQI/MQAI calls the main tables leave out.

Usage:
  gen_headers.py --data DIR [--out platform/include] [--test-out tests/unit/platform] [--check]

The output is deterministic; the generated files are committed, so the build does not need the
reference data.  Every check the generator can make on the data (published offsets against the
field sizes, version lengths against the *_LENGTH_n constants, symbolic defaults against their
values) is reported on stderr as "data: ..." and makes the run fail unless --keep-going is given.
"""

import argparse
import os
import re
import sys

# --------------------------------------------------------------------------------------------
# Reading the data
# --------------------------------------------------------------------------------------------


class Constant:
    """One published constant: name, its value text from the data and its kind."""

    def __init__(self, name, value, kind):
        self.name = name
        self.value = value
        self.kind = kind

    def int_value(self):
        return int(self.value)

    def char_text(self):
        """The characters of a char constant, or the bytes of a bytes constant, as a list of ints."""
        if self.value.startswith('"') and self.value.endswith('"'):
            return [ord(c) for c in self.value[1:-1]]
        m = re.fullmatch(r"bytes:(\d+)x([0-9a-fA-F]{2})", self.value)
        if m:
            return [int(m.group(2), 16)] * int(m.group(1))
        raise ValueError("cannot read value of %s: %r" % (self.name, self.value))


def read_constants(path):
    consts = {}
    order = []
    with open(path, encoding="utf-8") as f:
        for lineno, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line:
                continue
            parts = line.split("\t")
            if len(parts) != 3:
                fail("%s:%d: expected 3 tab-separated columns" % (path, lineno))
                continue
            name, value, kind = parts
            if name in consts:
                fail("%s:%d: %s defined twice" % (path, lineno, name))
                continue
            consts[name] = Constant(name, value, kind)
            order.append(name)
    return consts, order


class Field:
    """One member of a structure as the table lists it."""

    def __init__(self, name, ctype, size, offset, version, defaults):
        self.name = name
        self.ctype = ctype          # the C type text of the table
        self.size = size            # published size in bytes, or None when variable
        self.offset = offset        # published offset
        self.version = version      # lowest structure version that has the field (1 if none)
        self.defaults = defaults    # {macro name: default text}
        self.subfields = []         # sub-fields of an embedded MQCHARV


class Struct:
    """One published structure: its fields in order and the names of its default macros."""

    def __init__(self, name, title):
        self.name = name
        self.title = title
        self.fields = []
        self.default_macros = []
        self.prose = []             # the text lines of the section around the table


def split_row(line):
    cells = line.strip().strip("|").split("|")
    return [c.strip() for c in cells]


def read_structures(path):
    """Returns the structures of structures.md in file order."""
    structs = []
    cur = None
    header = None
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for line in lines:
        m = re.match(r"^#{2,3} (MQ[A-Z0-9]+) - (.*)$", line)
        if m:
            cur = Struct(m.group(1), m.group(2))
            structs.append(cur)
            header = None
            continue
        if line.startswith("#"):
            cur = None
            header = None
            continue
        if cur is None or not line.startswith("|"):
            if not line.startswith("|"):
                header = None
                if cur is not None:
                    cur.prose.append(line)
            continue
        cells = split_row(line)
        if header is None:
            if cells[0] == "#" and len(cells) > 1 and cells[1] == "Field":
                header = cells
                cur.default_macros = []
                for h in header:
                    dm = re.fullmatch(r"Default(?: \((MQ[A-Z0-9_]+)\))?", h)
                    if dm:
                        cur.default_macros.append(dm.group(1) or cur.name + "_DEFAULT")
            continue
        if set("".join(cells)) <= set("-"):
            continue
        row = dict(zip(header, cells))
        fname = row["Field"]
        if fname.startswith("("):
            continue                      # padding the compiler inserts
        size = int(row["Size"]) if re.fullmatch(r"\d+", row["Size"]) else None
        offset = int(row["Offset"])
        ver = row.get("From version", "-")
        version = int(ver) if re.fullmatch(r"\d+", ver) else 1
        defaults = {}
        for h, macro in zip([h for h in header if h.startswith("Default")], cur.default_macros):
            defaults[macro] = row[h]
        fld = Field(fname, row["C type"], size, offset, version, defaults)
        if row["#"] == "" and "." in fname:
            parent, sub = fname.split(".", 1)
            if not cur.fields or cur.fields[-1].name != parent:
                fail("%s: sub-field %s does not follow %s" % (cur.name, fname, parent))
                continue
            fld.name = sub
            cur.fields[-1].subfields.append(fld)
            continue
        cur.fields.append(fld)
    # Only the sections that held a field table are structures (MQPMR, the type lists are not).
    return [s for s in structs if s.fields]


class Function:
    def __init__(self, name, params):
        self.name = name
        self.params = params        # list of (type, name)


def read_functions(path):
    funcs = []
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for m in re.finditer(r"^`(\w+)\((.*)\)`$", text, re.M):
        params = []
        for p in m.group(2).split(","):
            t, n = p.split()
            params.append((t, n))
        funcs.append(Function(m.group(1), params))
    return funcs


# --------------------------------------------------------------------------------------------
# Where each constant goes
# --------------------------------------------------------------------------------------------

HEADERS = ["cmqc.h", "cmqxc.h", "cmqcfc.h", "cmqbc.h", "cmqpsc.h", "cmqzc.h"]

# Families (the name up to and including the first underscore) that belong to a header other
# than cmqc.h.  Anything not listed is part of the main MQI header.
FAMILY_HEADER = [
    # channel definitions, channel and API exits, cluster workload and publish exits
    ("cmqxc.h", "MQCD_ MQCDC_ MQCHT_ MQCOMPRESS_ MQCXP_ MQXR_ MQXR2_ MQXCC_ MQXT_ MQXUA_ "
                "MQDXP_ MQWDR_ MQWDR1_ MQWDR2_ MQWQR_ MQWQR1_ MQWQR2_ MQWQR3_ MQWQR4_ MQWXP_ "
                "MQWXP1_ MQWXP2_ MQWXP3_ MQWXP4_ MQXEPO_ MQNXP_ MQPBC_ MQPSXP_ MQSBC_ MQACH_ "
                "MQAXC_ MQAXP_ MQXACT_ MQXE_ MQXF_ MQXPT_ MQNPMS_ MQPA_ MQMCAT_ MQSCA_ MQKAI_ "
                "MQCF_ MQXC_ MQXDR_ MQXWD_ MQCLCT_ MQQMF_ MQQF_ MQPXP_ MQDT_ MQCLRS_ MQCLRT_"),
    # programmable command formats and administration
    ("cmqcfc.h", "MQCMD_ MQCFT_ MQCFH_ MQCFC_ MQCFIN_ MQCFIN64_ MQCFIL_ MQCFIL64_ MQCFST_ "
                 "MQCFSL_ MQCFBS_ MQCFIF_ MQCFSF_ MQCFBF_ MQCFGR_ MQCFOP_ MQIACF_ MQCACF_ "
                 "MQIACH_ MQCACH_ MQRCCF_ MQBACF_ MQGACF_ MQIAMO_ MQIAMO64_ MQCAMO_ MQCHS_ "
                 "MQCHSSTATE_ MQCHIDS_ MQCHLD_ MQCHSH_ MQCHSR_ MQCHRR_ MQCHTAB_ MQRQ_ MQEVO_ "
                 "MQEVR_ MQQSGS_ MQQSO_ MQQSUM_ MQQSIE_ MQQSOT_ MQUOWST_ MQUOWT_ MQCMDI_ "
                 "MQOPER_ MQMODE_ MQPO_ MQQO_ MQFC_ MQDISCONNECT_ MQSECITEM_ MQSECTYPE_ "
                 "MQSECSW_ MQSUS_ MQSYSP_ MQUSAGE_ MQCFSTATUS_ MQCFTYPE_ MQCFACCESS_ "
                 "MQCFCONLOS_ MQCFOFFLD_ MQCFO_ MQCFR_ MQCHLA_ MQCAUT_ MQAUTH_ MQAUTHOPT_ "
                 "MQEXTATTRS_ MQDSB_ MQDSE_ MQGUR_ MQHSTATE_ MQIDO_ MQIMGRCOV_ MQINBD_ "
                 "MQIPADDR_ MQLDAPC_ MQLOGTYPE_ MQMCAS_ MQMATCH_ MQOPMODE_ MQPAGECLAS_ "
                 "MQPROTO_ MQPS_ MQPSST_ MQQMDT_ MQQMFAC_ MQQMSTA_ MQRP_ MQRAR_ MQSCYC_ "
                 "MQSECCOMM_ MQSECPROT_ MQSELTYPE_ MQSYSOBJ_ MQTIME_ MQUIDSUPP_ "
                 "MQUNDELIVERED_ MQUSRC_ MQWARN_ MQCHK_ MQCUOWC_ MQCQT_ MQMEDIMGINTVL_ "
                 "MQMEDIMGLOGLN_ MQMEDIMGSCHED_ MQNHABACKLOG_ MQNHACONNACTV_ MQNHACONNGRP_ "
                 "MQNHAGRPROLE_ MQNHAINSYNC_ MQNHAROLE_ MQNHASTATUS_ MQNHATYPE_ MQSTDBY_ "
                 "MQACT_ MQACTV_ MQCLST_ MQPSCLUS_ MQPSPROP_ MQSVC_ MQSTAT_ MQCSRV_ MQMCP_ MQADOPT_ "
                 "MQBALSTATE_ MQRDNS_ MQRECORDING_ MQRCVTIME_ MQSTATUS_"),
    # administration interface (bags)
    ("cmqbc.h", "MQCBO_ MQHA_ MQHB_ MQIND_ MQBL_ MQIASY_ MQSEL_ MQITEM_"),
    # publish/subscribe command messages
    ("cmqpsc.h", "MQREGO_ MQPUBO_ MQDELO_"),
    # installable services
    ("cmqzc.h", "MQZAC_ MQZAD_ MQZAET_ MQZAO_ MQZAS_ MQZAT_ MQZCI_ MQZED_ MQZFP_ MQZIC_ "
                "MQZID_ MQZIO_ MQZNS_ MQZSE_ MQZSL_ MQZTO_ MQZUS_"),
]

# Single names whose family is shared between headers.
NAME_HEADER = {
    "MQACT_NONE": "cmqc.h",            # the accounting token, not an administration action
    "MQIT_INTEGER": "cmqbc.h",         # bag item types (MQIT_MSG_ID and friends are index types)
    "MQIT_STRING": "cmqbc.h",
    "MQIT_BAG": "cmqbc.h",
    "MQSTAT_TYPE_ASYNC_ERROR": "cmqc.h",   # MQSTAT call types
    "MQSTAT_TYPE_RECONNECTION": "cmqc.h",
    "MQSTAT_TYPE_RECONNECTION_ERROR": "cmqc.h",
}

# Constants that do not exist on this platform and are kept out even if a data file names them.
EXCLUDED = {"MQCNO_GUARDIAN_BINDING"}


def family(name):
    m = re.match(r"^(MQ[A-Z0-9]*_)", name)
    return m.group(1) if m else name


def header_of(name):
    if name in NAME_HEADER:
        return NAME_HEADER[name]
    fam = family(name)
    for hdr, fams in FAMILY_HEADER:
        if fam in fams.split():
            return hdr
    return "cmqc.h"


# Calls declared with the channel and exit interface.
EXIT_CALLS = {"MQXCNVC"}

# Structures declared outside the main MQI header.
STRUCT_HEADER = {"MQCD": "cmqxc.h"}
PCF_STRUCTS = {"MQCFH", "MQCFIN", "MQCFIN64", "MQCFIL", "MQCFIL64", "MQCFST", "MQCFSL",
               "MQCFBS", "MQCFIF", "MQCFSF", "MQCFBF", "MQCFGR"}


def struct_header(name):
    # MQCFH is part of the MQI proper too: MQEPH embeds it, so it lives beside MQEPH.
    if name == "MQCFH":
        return "cmqc.h"
    if name in PCF_STRUCTS:
        return "cmqcfc.h"
    return STRUCT_HEADER.get(name, "cmqc.h")


# --------------------------------------------------------------------------------------------
# Diagnostics
# --------------------------------------------------------------------------------------------

PROBLEMS = []


def fail(msg):
    PROBLEMS.append(msg)
    print("data: " + msg, file=sys.stderr)


# --------------------------------------------------------------------------------------------
# C text of constants
# --------------------------------------------------------------------------------------------


def c_char(code):
    """A C character literal body for one byte."""
    if code == 0:
        return "\\0"
    if code == ord("'"):
        return "\\'"
    if code == ord("\\"):
        return "\\\\"
    if 32 <= code < 127:
        return chr(code)
    return "\\x%02x" % code


def c_string(codes):
    """A C string literal for the bytes; octal escapes so no hex digit can run on."""
    out = []
    for c in codes:
        if c == ord('"'):
            out.append('\\"')
        elif c == ord("\\"):
            out.append("\\\\")
        elif 32 <= c < 127:
            out.append(chr(c))
        else:
            out.append("\\%03o" % c)
    return '"' + "".join(out) + '"'


def c_array(codes):
    return ",".join("'%s'" % c_char(c) for c in codes)


def c_int(v):
    return "(%d)" % v if v < 0 else "%d" % v


def constant_lines(c):
    """The #define lines of one constant (two for a string: the literal and its _ARRAY form)."""
    if c.kind == "int":
        return ["#define %-40s %s" % (c.name, c_int(c.int_value()))]
    codes = c.char_text()
    if len(codes) == 1:
        return ["#define %-40s '%s'" % (c.name, c_char(codes[0]))]
    return ["#define %-40s %s" % (c.name, c_string(codes)),
            "#define %-40s %s" % (c.name + "_ARRAY", c_array(codes))]


# --------------------------------------------------------------------------------------------
# Structures: member declarations, layout checks, default initialisers
# --------------------------------------------------------------------------------------------

SCALAR_SIZE = {
    "MQLONG": (4, 4), "MQULONG": (4, 4), "MQHOBJ": (4, 4), "MQHCONN": (4, 4), "MQBOOL": (4, 4),
    "MQHBAG": (4, 4), "MQINT64": (8, 8), "MQHMSG": (8, 8), "MQPTR": (8, 8), "MQCHAR": (1, 1),
    "MQBYTE": (1, 1), "MQCHARV": (24, 8),
}


def member_decl(structs_by_name, s, f):
    """Returns (C type, declarator, size, alignment) of a field, or raises ValueError."""
    t = f.ctype
    t = re.sub(r" \((pointer|embedded struct|24-byte struct)\)$", "", t)
    m = re.fullmatch(r"(MQCHAR|MQBYTE)(\d+)", t)
    if m:
        return t, f.name, int(m.group(2)), 1
    m = re.fullmatch(r"(MQ[A-Z0-9]+)\[(\d+)\]", t)
    if m:
        sz, al = SCALAR_SIZE[m.group(1)]
        return m.group(1), "%s[%s]" % (f.name, m.group(2)), sz * int(m.group(2)), al
    m = re.fullmatch(r"(MQ[A-Z0-9]+)\[[A-Za-z x]+\]", t)
    if m:
        # variable data after the fixed part: declared with one element, as C requires
        sz, al = SCALAR_SIZE[m.group(1)]
        return m.group(1), "%s[1]" % f.name, None, al
    if t in SCALAR_SIZE:
        sz, al = SCALAR_SIZE[t]
        return t, f.name, sz, al
    if re.fullmatch(r"PMQ[A-Z0-9]+", t):
        return t, f.name, 8, 8
    if t in structs_by_name:
        inner = structs_by_name[t]
        return t, f.name, inner.computed_size, inner.computed_align
    raise ValueError("unknown C type %r of %s.%s" % (f.ctype, s.name, f.name))


def layout(structs_by_name, s):
    """Lays the structure out as the C compiler does and checks it against the published
    offsets and sizes.  Sets s.members, s.computed_size, s.computed_align."""
    off = 0
    align = 1
    s.members = []
    for f in s.fields:
        ctype, decl, size, al = member_decl(structs_by_name, s, f)
        off = (off + al - 1) // al * al
        if off != f.offset:
            fail("%s.%s: published offset %d, C layout gives %d" % (s.name, f.name, f.offset, off))
        if size is not None and f.size is not None and size != f.size:
            fail("%s.%s: published size %d, C type gives %d" % (s.name, f.name, f.size, size))
        s.members.append((ctype, decl, f))
        off += size if size is not None else SCALAR_SIZE[ctype][0]
        align = max(align, al)
        f.align = al
    s.computed_align = align
    s.computed_size = (off + align - 1) // align * align


def version_lengths(s):
    """{version: length} of a versioned structure, from its fields as the compiler lays them."""
    out = {}
    versions = sorted({f.version for f in s.fields})
    for v in versions:
        fs = [f for f in s.fields if f.version <= v]
        last = fs[-1]
        end = last.offset + (last.size or 0)
        al = max(f.align for f in fs)
        out[v] = (end + al - 1) // al * al
    return out


def has_versions(s, consts):
    """True when the structure has published per-version lengths."""
    return any((s.name + "_LENGTH_%d" % v) in consts for v in range(1, 20))


def published_size(consts, s):
    """C text of the published size of the whole structure (its current version): a constant
    name where one exists, else the number the structure's notes state."""
    for suffix in ("_CURRENT_LENGTH", "_STRUC_LENGTH"):
        if s.name + suffix in consts:
            return s.name + suffix
    text = " ".join(s.prose)
    m = re.search(r"C sizeof of the one-element declaration: (\d+)", text) or \
        re.search(r"[Tt]otal (?:length )?(\d+) bytes", text)
    if m:
        return m.group(1)
    fail("%s: no published size" % s.name)
    return "0"


class DefaultError(Exception):
    pass


def sym_value(consts, expr):
    """Numeric value of a symbolic default such as "MQRO_NONE" or "A + B"."""
    total = 0
    for term in expr.split("+"):
        term = term.strip()
        if re.fullmatch(r"-?\d+", term):
            total += int(term)
        elif term in consts and consts[term].kind == "int":
            total += consts[term].int_value()
        else:
            raise DefaultError("unknown constant %s" % term)
    return total


def scalar_default(consts, s, f, text):
    """C text of the default of a scalar field."""
    text = text.strip()
    if text == "NULL":
        return "NULL"
    if re.fullmatch(r"-?\d+", text):
        return text
    m = re.fullmatch(r'"(.)"', text)
    if m:
        return "'%s'" % c_char(ord(m.group(1)))
    m = re.fullmatch(r"([A-Z0-9_+ ]+?) \((.*)\)", text)
    if m:
        expr, shown = m.group(1).strip(), m.group(2)
        if f.ctype == "MQCHAR":
            if expr not in consts:
                raise DefaultError("unknown constant %s" % expr)
            want = consts[expr].char_text()
            if shown != '"%s"' % "".join(chr(c) for c in want):
                fail("%s.%s: default %s shown as %s" % (s.name, f.name, expr, shown))
            return expr
        v = sym_value(consts, expr)
        if re.fullmatch(r"-?\d+", shown) and int(shown) != v:
            fail("%s.%s: default %s shown as %s but is %d" % (s.name, f.name, expr, shown, v))
        return "(%s)" % expr if "+" in expr else expr
    raise DefaultError("cannot read default %r" % text)


def list_default(consts, s, f, text, count):
    """C text of the default of an MQLONG array written [A (v), n x B (v), ...]."""
    items = []
    for part in re.findall(r"(?:\d+ x )?[A-Z0-9_]+ \(-?\d+\)|-?\d+", text):
        m = re.fullmatch(r"(\d+) x (.*)", part)
        n, one = (int(m.group(1)), m.group(2)) if m else (1, part)
        items += [scalar_default(consts, s, f, one)] * n
    if len(items) != count:
        raise DefaultError("%d values for %d elements" % (len(items), count))
    return "{" + ", ".join(items) + "}"


def array_default(consts, s, f, text, size):
    """C text of the default of a character or byte array."""
    text = text.strip()
    if text.startswith("all NUL") or text == "all zero":
        return '{0}' if f.ctype.startswith("MQBYTE") else '{""}'
    m = re.fullmatch(r'"(.*)" then NULs', text)
    if m:
        return '{"%s"}' % m.group(1)
    m = re.fullmatch(r"bytes:(\d+)x00", text)
    if m:
        if size is not None and int(m.group(1)) != size:
            fail("%s.%s: %s for a %d-byte field" % (s.name, f.name, text, size))
        return "{" + ",".join(["'\\0'"] * int(m.group(1))) + "}"
    m = re.fullmatch(r"(MQ[A-Z0-9_]+) \((.*)\)", text)
    if m:
        name = m.group(1)
        if name not in consts or consts[name].kind == "int":
            raise DefaultError("no character constant %s" % name)
        codes = consts[name].char_text()
        if size is not None and len(codes) != size:
            fail("%s.%s: %s has %d bytes for a %d-byte field" % (s.name, f.name, name,
                                                                len(codes), size))
        return "{%s_ARRAY}" % name
    if text.startswith("(none"):
        return "{0}"
    raise DefaultError("cannot read default %r" % text)


def member_kind(ctype, decl):
    """How a member is initialised: charv, struct, text (char/byte array), list (integer
    array), pointer or scalar."""
    if ctype == "MQCHARV":
        return "charv"
    if ctype in ("MQMD1", "MQCFH"):
        return "struct"
    if ctype in ("MQCHAR", "MQBYTE"):
        return "text" if "[" in decl else "scalar"
    if re.fullmatch(r"(MQCHAR|MQBYTE)\d+", ctype):
        return "text"
    if "[" in decl:
        return "list"
    if ctype == "MQPTR" or ctype.startswith("PMQ"):
        return "pointer"
    return "scalar"


def field_default(consts, structs_by_name, s, f, macro):
    """C initialiser text of one member for the default macro named macro."""
    text = f.defaults.get(macro)
    ctype, decl, size, _ = member_decl(structs_by_name, s, f)
    kind = member_kind(ctype, decl)
    if kind == "charv":
        subs = [scalar_default(consts, s, sf, sf.defaults.get(macro, "0")) for sf in f.subfields]
        return "{" + ", ".join(subs) + "}"
    if kind == "struct":
        return "{%s_DEFAULT}" % ctype
    if text is None:
        # no published initial value: the structure's own id and first version, else zero
        if f.name == "StrucId":
            return "{%s_STRUC_ID_ARRAY}" % s.name
        if f.name == "Version":
            return "%s_VERSION_1" % s.name
        return {"text": "{0}", "list": "{0}", "pointer": "NULL"}.get(kind, "0")
    if kind == "list":
        m = re.search(r"\[(\d+)\]", decl)
        if text.startswith("(none") or m.group(1) == "1" and size is None:
            return "{0}"
        return list_default(consts, s, f, text, int(m.group(1)))
    if kind == "text":
        return array_default(consts, s, f, text, size)
    return scalar_default(consts, s, f, text)


def default_macro_lines(name, values):
    out = ["#define %s \\" % name]
    for i, v in enumerate(values):
        out.append("  %s%s" % (v, ", \\" if i + 1 < len(values) else ""))
    return out


# --------------------------------------------------------------------------------------------
# Emitting the headers
# --------------------------------------------------------------------------------------------

BANNER = """/* {file}: {what}
 *
 * Generated by tools/mqgen/gen_headers.py from the published interface data; edit the
 * generator, not this file.  64-bit Linux (LP64) layouts.
 */
"""

WHAT = {
    "cmqc.h": "IBM MQ Message Queue Interface (MQI) - types, constants, structures and calls.",
    "cmqxc.h": "IBM MQ channel definition (MQCD) and the constants of channels and exits.",
    "cmqcfc.h": "IBM MQ programmable command formats (PCF) - structures and constants.",
    "cmqbc.h": "IBM MQ Administration Interface (MQAI) - bag handles, constants and calls.",
    "cmqpsc.h": "IBM MQ publish/subscribe command message constants.",
    "cmqzc.h": "IBM MQ installable services constants.",
    "cmqstrc.h": "IBM MQ constants as text: PREFIX_STR(value) returns the constant's name.",
}

INCLUDES = {
    "cmqc.h": ["<stddef.h>"],
    "cmqxc.h": ["<cmqc.h>"],
    "cmqcfc.h": ["<cmqc.h>"],
    "cmqbc.h": ["<cmqc.h>", "<cmqcfc.h>"],
    "cmqpsc.h": ["<cmqc.h>"],
    "cmqzc.h": ["<cmqc.h>"],
    "cmqstrc.h": ["<cmqc.h>", "<cmqxc.h>", "<cmqcfc.h>", "<cmqbc.h>", "<cmqpsc.h>", "<cmqzc.h>"],
}

EXTERN_C_BEGIN = ["#ifdef __cplusplus", 'extern "C" {', "#endif"]
EXTERN_C_END = ["#ifdef __cplusplus", "}", "#endif"]

CHAR_LENGTHS = [1, 2, 3, 4, 8, 12, 16, 20, 24, 28, 32, 40, 44, 48, 64, 80, 96, 128, 256, 264,
                1024, 10240]
BYTE_LENGTHS = [4, 8, 12, 16, 24, 32, 40, 48, 128]

TYPES_TEXT = """/* ---- Calling convention and elementary data types ---- */
#define MQENTRY
#define MQPOINTER *
#define MQCONST const

typedef int            MQLONG;     /* signed 32-bit integer */
typedef unsigned int   MQULONG;    /* unsigned 32-bit integer */
typedef long           MQINT64;    /* signed 64-bit integer */
typedef unsigned long  MQUINT64;   /* unsigned 64-bit integer */
typedef signed char    MQINT8;
typedef unsigned char  MQUINT8;
typedef short          MQINT16;
typedef unsigned short MQUINT16;
typedef float          MQFLOAT32;
typedef double         MQFLOAT64;
typedef MQLONG         MQBOOL;
typedef char           MQCHAR;     /* one character of a fixed-length text field */
typedef unsigned char  MQBYTE;     /* one byte of a binary field */
typedef void          *MQPTR;
typedef void          *PMQVOID;
typedef void         **PPMQVOID;
typedef MQLONG         MQHCONN;    /* connection handle */
typedef MQLONG         MQHOBJ;     /* object handle */
typedef MQINT64        MQHMSG;     /* message handle */
typedef MQLONG         MQPID;      /* process id */
typedef MQLONG         MQTID;      /* thread id */

"""


def types_lines():
    out = [TYPES_TEXT.rstrip("\n"), ""]
    for n in CHAR_LENGTHS[1:]:
        out.append("typedef MQCHAR MQCHAR%d[%d];" % (n, n))
    for n in BYTE_LENGTHS:
        out.append("typedef MQBYTE MQBYTE%d[%d];" % (n, n))
    out.append("")
    out.append("/* Pointers to the elementary types */")
    names = ["MQLONG", "MQULONG", "MQINT64", "MQUINT64", "MQINT8", "MQUINT8", "MQINT16",
             "MQUINT16", "MQFLOAT32", "MQFLOAT64", "MQBOOL", "MQCHAR", "MQBYTE", "MQPTR",
             "MQHCONN", "MQHOBJ", "MQHMSG", "MQPID", "MQTID"]
    names += ["MQCHAR%d" % n for n in CHAR_LENGTHS[1:]] + ["MQBYTE%d" % n for n in BYTE_LENGTHS]
    for n in names:
        out.append("typedef %s MQPOINTER P%s;" % (n, n))
    out.append("typedef PMQCHAR MQPOINTER PPMQCHAR;")
    out.append("typedef PMQBYTE MQPOINTER PPMQBYTE;")
    out.append("typedef PMQLONG MQPOINTER PPMQLONG;")
    out.append("")
    return out


def struct_lines(consts, structs_by_name, s):
    out = []
    out.append("/* ---- %s: %s ---- */" % (s.name, s.title))
    out.append("struct tag%s {" % s.name)
    width = max(len(c) for c, _, _ in s.members)
    versioned = has_versions(s, consts)
    for ctype, decl, f in s.members:
        note = "offset %d" % f.offset
        if versioned and f.version > 1:
            note += ", version %d" % f.version
        out.append("  %-*s %s;%s/* %s */" % (width, ctype, decl,
                                           " " * max(1, 28 - len(decl)), note))
    out.append("};")
    out.append("")
    if s.name == "MQMD":
        # the version-1 layout travels on its own inside the transmission-queue header
        out.append("typedef struct tagMQMD1 MQMD1;")
        out.append("typedef MQMD1 MQPOINTER PMQMD1;")
        out.append("struct tagMQMD1 {")
        for ctype, decl, f in s.members:
            if f.version <= 1:
                out.append("  %-*s %s;" % (width, ctype, decl))
        out.append("};")
        out.append("")
        out.append("typedef MQMD MQMD2;")
        out.append("typedef MQMD2 MQPOINTER PMQMD2;")
        out.append("")
    for macro in s.default_macros or [s.name + "_DEFAULT"]:
        values = []
        for ctype, decl, f in s.members:
            try:
                values.append(field_default(consts, structs_by_name, s, f, macro))
            except (DefaultError, ValueError, KeyError) as e:
                fail("%s.%s: %s" % (s.name, f.name, e))
                values.append("0")
        out += default_macro_lines(macro, values)
        out.append("")
        if s.name == "MQMD":
            v1 = [v for v, (_, _, f) in zip(values, s.members) if f.version <= 1]
            out += default_macro_lines("MQMD1_DEFAULT", v1)
            out.append("")
            v2 = [("MQMD_VERSION_2" if f.name == "Version" else v)
                  for v, (_, _, f) in zip(values, s.members)]
            out += default_macro_lines("MQMD2_DEFAULT", v2)
            out.append("")
    return out


def constants_section(consts, names, title):
    out = ["/* ---- %s ---- */" % title]
    last_fam = None
    for n in names:
        fam = family(n)
        if fam != last_fam:
            out.append("")
            out.append("/* %s* */" % fam)
            last_fam = fam
        out += constant_lines(consts[n])
    out.append("")
    return out


def prototype_lines(funcs):
    out = []
    for fn in funcs:
        params = ",\n    ".join("%s %s" % (t, n) for t, n in fn.params)
        if fn.name == "MQCB_FUNCTION":
            out.append("typedef void MQENTRY MQCB_FUNCTION(\n    %s);" % params)
            out.append("typedef MQCB_FUNCTION MQPOINTER PMQCB_FUNCTION;")
        else:
            out.append("void MQENTRY %s(\n    %s);" % (fn.name, params))
        out.append("")
    return out


def guard(fname):
    return fname.replace(".", "_").upper() + "_INCLUDED"


def header_text(fname, body):
    """The full text of one header: banner, include guard, includes and body."""
    lines = [BANNER.format(file=fname, what=WHAT[fname]).rstrip("\n")]
    lines.append("#ifndef %s" % guard(fname))
    lines.append("#define %s" % guard(fname))
    lines.append("")
    for inc in INCLUDES[fname]:
        lines.append("#include %s" % inc)
    lines.append("")
    lines += body
    lines.append("#endif /* %s */" % guard(fname))
    text = "\n".join(lines).rstrip("\n") + "\n"
    return re.sub(r"\n{3,}", "\n\n", text)


# --------------------------------------------------------------------------------------------
# Constant-to-name functions
# --------------------------------------------------------------------------------------------

STRUCT_META = re.compile(r"_(STRUC_ID|VERSION_\d+|CURRENT_VERSION|CURRENT_LENGTH|LENGTH_\d+|"
                         r"STRUC_LENGTH(_FIXED)?(_\d+)?)$")
RANGE_MARK = re.compile(r"_(FIRST|LAST|LAST_USED|ALL)$")

# Values that have more than one published name: the name the text functions return.
PREFERRED = {"MQRC_PAGESET_FULL": False, "MQRC_TRUNCATED": False, "MQIACF_QUIESCE": False,
             "MQRCCF_QUIESCE_VALUE_ERROR": False, "MQCA_BASE_OBJECT_NAME": False}


def choose_name(names):
    """One name for a value with several: not a range marker, not a known alias, longest."""
    cand = [n for n in names if PREFERRED.get(n, True)] or names
    plain = [n for n in cand if not RANGE_MARK.search(n)] or cand
    return sorted(plain, key=lambda n: (-len(n), n))[0]


def strc_lines(consts, order):
    fams = {}
    for n in order:
        c = consts[n]
        if c.kind != "int" or n in EXCLUDED or STRUCT_META.search(n):
            continue
        fam = family(n)
        if fam == "MQ_":
            continue
        fams.setdefault(fam, []).append(n)
    out = []
    # MQRC_STR falls back on MQRCCF_STR, so the latter comes first.
    for fam in sorted(fams, key=lambda f: (f != "MQRCCF_", f)):
        names = fams[fam]
        by_val = {}
        for n in names:
            by_val.setdefault(consts[n].int_value(), []).append(n)
        fn = fam + "STR"
        if fam == "MQRC_":
            out.append("/* Name of an MQRC_* or MQRCCF_* reason code, or \"\" when it has none. */")
        else:
            out.append("/* Name of an %s* value, or \"\" when the value has none. */" % fam)
        out.append("static inline const char *%s(MQLONG v)" % fn)
        out.append("{")
        out.append("  switch (v) {")
        for v in sorted(by_val):
            name = choose_name(by_val[v])
            out.append('  case %s: return "%s";' % (c_int(v), name))
        if fam == "MQRC_":
            out.append("  default: return MQRCCF_STR(v);   /* PCF reason codes */")
        else:
            out.append("  default: return \"\";")
        out.append("  }")
        out.append("}")
        out.append("")
    return out


# --------------------------------------------------------------------------------------------
# The generated layout test
# --------------------------------------------------------------------------------------------

TEST_BANNER = """// Layout rows of every published structure: member offsets and sizes, structure sizes and
// the length of each structure version, as the compiler lays them out against the published
// numbers.  Generated by tools/mqgen/gen_headers.py; edit the generator, not this file.
"""


def test_lines(consts, structs):
    out = [TEST_BANNER.rstrip("\n"), ""]
    out.append('#include "layout_rows.h"')
    out.append("")
    out.append("#include <cmqc.h>")
    out.append("#include <cmqxc.h>")
    out.append("#include <cmqcfc.h>")
    out.append("")
    out.append("#include <cstddef>")
    out.append("")
    out.append("// One member: where the compiler put it against where it is published.")
    out.append("#define MEMBER(S, F, OFF, SIZE, VERSION)                                     \\")
    out.append("  {#S, #F, offsetof(S, F), OFF, sizeof(((S *)nullptr)->F), SIZE,               \\")
    out.append("   alignof(decltype(((S *)nullptr)->F)), VERSION}")
    out.append("")
    out.append("const MemberRow MEMBER_ROWS[] = {")
    for s in structs:
        for ctype, decl, f in s.members:
            size = f.size
            if size is None:  # one-element declaration of the variable part
                size = SCALAR_SIZE[ctype][0]
            out.append("  MEMBER(%s, %s, %d, %d, %d)," % (s.name, f.name, f.offset, size,
                                                         f.version))
            for sf in f.subfields:
                out.append("  MEMBER(%s, %s.%s, %d, %d, %d)," % (s.name, f.name, sf.name,
                                                                sf.offset, sf.size, f.version))
    out.append("  {nullptr, nullptr, 0, 0, 0, 0, 0, 0},")
    out.append("};")
    out.append("")
    out.append("const SizeRow SIZE_ROWS[] = {")
    for s in structs:
        out.append('  {"%s", sizeof(%s), %s},' % (s.name, s.name, published_size(consts, s)))
    out.append('  {"MQMD1", sizeof(MQMD1), MQMD_LENGTH_1},')
    out.append('  {"MQMD2", sizeof(MQMD2), MQMD_LENGTH_2},')
    out.append("  {nullptr, 0, 0},")
    out.append("};")
    out.append("")
    out.append("const VersionRow VERSION_ROWS[] = {")
    for s in structs:
        for v in sorted({f.version for f in s.fields}):
            if (s.name + "_LENGTH_%d" % v) in consts:
                out.append('  {"%s", %d, %s_LENGTH_%d},' % (s.name, v, s.name, v))
    out.append("  {nullptr, 0, 0},")
    out.append("};")
    out.append("")
    return out


# --------------------------------------------------------------------------------------------
# Main
# --------------------------------------------------------------------------------------------


def check_version_constants(consts, s):
    """Compares the lengths the layout gives for each version with the published constants."""
    if not has_versions(s, consts):
        return
    lens = version_lengths(s)
    for v, n in lens.items():
        name = "%s_LENGTH_%d" % (s.name, v)
        if name in consts and consts[name].int_value() != n:
            fail("%s = %s, layout of version %d gives %d" % (name, consts[name].value, v, n))
    cur = s.name + "_CURRENT_LENGTH"
    if cur in consts and consts[cur].int_value() != s.computed_size:
        fail("%s = %s, full layout gives %d" % (cur, consts[cur].value, s.computed_size))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--data", required=True, help="folder with constants.tsv, structures.md, "
                    "functions.md")
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    ap.add_argument("--out", default=os.path.join(root, "platform", "include"))
    ap.add_argument("--test-out", default=os.path.join(root, "tests", "unit", "platform"))
    ap.add_argument("--extra", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                    "extra_structures.md"),
                    help="structures beyond the main tables, in the same format")
    ap.add_argument("--extra-functions",
                    default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                         "extra_functions.md"),
                    help="calls beyond the main list, in the same notation")
    ap.add_argument("--check", action="store_true",
                    help="write nothing; fail when a generated file differs from its output")
    ap.add_argument("--keep-going", action="store_true",
                    help="write the files even when the data has problems")
    args = ap.parse_args()

    consts, order = read_constants(os.path.join(args.data, "constants.tsv"))
    for n in EXCLUDED:
        if n in consts:
            del consts[n]
            order.remove(n)
    structs = read_structures(os.path.join(args.data, "structures.md"))
    known = {s.name for s in structs}
    structs += [s for s in read_structures(args.extra) if s.name not in known]
    funcs = read_functions(os.path.join(args.data, "functions.md"))
    known = {f.name for f in funcs}
    funcs += [f for f in read_functions(args.extra_functions) if f.name not in known]

    # MQCHARV and MQCFH are embedded in others (MQCFH in MQEPH): declare them first.
    structs.sort(key=lambda s: 0 if s.name in ("MQCHARV", "MQCFH") else 1)
    by_name = {}
    for s in structs:
        layout(by_name, s)
        by_name[s.name] = s
        check_version_constants(consts, s)
        if s.name == "MQMD":
            # the version-1 descriptor is a structure of its own (embedded in MQXQH)
            md1 = Struct("MQMD1", "message descriptor version 1")
            md1.fields = [f for f in s.fields if f.version <= 1]
            layout(by_name, md1)
            by_name["MQMD1"] = md1

    bodies = {h: [] for h in HEADERS}
    bodies["cmqc.h"] += EXTERN_C_BEGIN + [""] + types_lines()
    for h in HEADERS[1:]:
        bodies[h] += EXTERN_C_BEGIN + [""]

    per_header = {h: [] for h in HEADERS}
    for n in order:
        per_header[header_of(n)].append(n)
    for h in HEADERS:
        bodies[h] += constants_section(consts, per_header[h], "Constants")

    # Every structure's type names come before the definitions, so that a structure can point
    # to one defined after it (MQCNO to MQSCO and MQCSP); MQBNO is known by pointer only.
    declared = {s.name for s in structs}
    pointed = set()
    for s in structs:
        for ctype, _, _ in s.members:
            if ctype.startswith("PMQ") and ctype[1:] not in declared and ctype not in (
                    "PMQCHAR", "PMQBYTE", "PMQLONG"):
                pointed.add(ctype[1:])
    for h in HEADERS:
        names = [s.name for s in structs if struct_header(s.name) == h]
        if h == "cmqc.h":
            names += sorted(pointed)
        if not names:
            continue
        fwd = ["/* ---- Structure type names ---- */"]
        for n in names:
            fwd.append("typedef struct tag%s %s;" % (n, n))
            fwd.append("typedef %s MQPOINTER P%s;" % (n, n))
        fwd.append("")
        bodies[h] += fwd

    # MQCBC comes before the callback type, which comes before the calls.
    for s in structs:
        bodies[struct_header(s.name)] += struct_lines(consts, by_name, s)

    exits = [f for f in funcs if f.name in EXIT_CALLS]
    mqi = [f for f in funcs if f.name.startswith("MQ") and f.name not in EXIT_CALLS]
    mqai = [f for f in funcs if f.name.startswith("mq")]
    bodies["cmqc.h"] += ["/* ---- MQI calls ---- */", ""] + prototype_lines(mqi)
    bodies["cmqbc.h"] += ["/* ---- Bag handle ---- */",
                          "typedef MQLONG MQHBAG;",
                          "typedef MQHBAG MQPOINTER PMQHBAG;", "",
                          "/* ---- MQAI calls ---- */", ""] + prototype_lines(mqai)
    bodies["cmqxc.h"] += ["/* ---- Calls for exits ---- */", ""] + prototype_lines(exits)
    for h in HEADERS:
        bodies[h] += EXTERN_C_END + [""]

    if PROBLEMS and not args.keep_going:
        print("%d data problem(s); nothing written (use --keep-going)" % len(PROBLEMS),
              file=sys.stderr)
        return 1

    outputs = []
    for h in HEADERS:
        outputs.append((os.path.join(args.out, h), header_text(h, bodies[h])))
    outputs.append((os.path.join(args.out, "cmqstrc.h"), header_text(
        "cmqstrc.h", EXTERN_C_BEGIN + [""] + strc_lines(consts, order) + EXTERN_C_END + [""])))
    outputs.append((os.path.join(args.test_out, "layout_rows.cpp"),
                    "\n".join(test_lines(consts, structs))))
    rows = ["/* Every structure default of the platform headers as DEFAULT_ROW(type, macro), for",
            " * tests that build them in C and in C++.  Generated by tools/mqgen/gen_headers.py. */"]
    for s in structs:
        for macro in s.default_macros or [s.name + "_DEFAULT"]:
            rows.append("DEFAULT_ROW(%s, %s)" % (s.name, macro))
        if s.name == "MQMD":
            rows += ["DEFAULT_ROW(MQMD1, MQMD1_DEFAULT)", "DEFAULT_ROW(MQMD2, MQMD2_DEFAULT)"]
    outputs.append((os.path.join(args.test_out, "default_rows.inc"), "\n".join(rows) + "\n"))

    if args.check:
        stale = 0
        for path, text in outputs:
            try:
                with open(path, encoding="utf-8") as f:
                    same = f.read() == text
            except OSError:
                same = False
            if not same:
                print("out of date: %s" % path, file=sys.stderr)
                stale += 1
        return 1 if stale else 0
    for path, text in outputs:
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        print(path)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (OSError, ValueError, KeyError) as e:
        print("gen_headers.py: cannot read the interface data: %s" % e, file=sys.stderr)
        sys.exit(2)

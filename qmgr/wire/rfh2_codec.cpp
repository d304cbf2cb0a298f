// The MQRFH2 codec of message properties (see rfh2_codec.h). The parser reads only what the
// builder and IBM's applications write: folders of elements, nested elements joined with '.'
// into the property name, a dt attribute for the type, xsi:nil for a null value, and the five
// predefined XML entities; anything else is MQRC_RFH_FORMAT_ERROR, never a guess.
#include "qmgr/wire/rfh2_codec.h"
#include "qmgr/wire/ccsid.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Converts message properties to an MQRFH2 header and back. Building sorts properties into folders
// by the part of the name before the first dot, a name without a dot counting as "usr.", then
// writes a length-prefixed, padded text per folder and fills in the fixed header last. Parsing
// checks the fixed header, walks the length-prefixed folders, converts each to UTF-8 where needed
// and descends recursively through its elements, turning those without children into typed
// properties. The helpers share a cursor that moves forward through one folder's text and return 1
// on the first fault. Parsed properties gather in a copy, so the caller's list changes only when
// the whole header was good.
std::string wire_prop_full_name(const std::string& name)
{
    if (name.find('.') == std::string::npos) return "usr." + name;
    return name;
}

// Appends text with the five XML special characters escaped.
static void xml_escape(std::string* out, const char* p, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        switch (p[i]) {
        case '<': *out += "&lt;"; break;
        case '>': *out += "&gt;"; break;
        case '&': *out += "&amp;"; break;
        case '"': *out += "&quot;"; break;
        case '\'': *out += "&apos;"; break;
        default: *out += p[i];
        }
    }
}

// The dt attribute and value text of a property in an MQRFH2 folder.
struct RfhType {
    MQLONG type;
    const char* dt;  // null: no dt attribute (string)
};
// Searched by type up to the row of type 0. MQTYPE_NULL has no dt because the builder marks it
// with xsi:nil instead, and a type without a row is written like a string.
static const RfhType RFH_TYPES[] = {
    {MQTYPE_BOOLEAN, "boolean"}, {MQTYPE_BYTE_STRING, "bin.hex"}, {MQTYPE_INT8, "i1"},
    {MQTYPE_INT16, "i2"},        {MQTYPE_INT32, "i4"},            {MQTYPE_INT64, "i8"},
    {MQTYPE_FLOAT32, "r4"},      {MQTYPE_FLOAT64, "r8"},          {MQTYPE_STRING, nullptr},
    {MQTYPE_NULL, nullptr},      {0, nullptr}};

// Appends the value as element text. A value shorter than its type needs is written as 0 instead
// of being read past its end; the bytes are copied out with memcpy because the vector gives no
// typed object to read through.
static void prop_value_text(const WireProp& p, std::string* out)
{
    char buf[64];
    const std::vector<uint8_t>& v = p.value;
    switch (p.type) {
    case MQTYPE_BOOLEAN: {
        int32_t b = 0;
        if (v.size() >= 4) memcpy(&b, v.data(), 4);
        *out += b ? "1" : "0";
        return;
    }
    case MQTYPE_BYTE_STRING:
        for (uint8_t c : v) {
            snprintf(buf, sizeof(buf), "%02X", c);
            *out += buf;
        }
        return;
    case MQTYPE_INT8:
        // The cast to int8_t restores the sign: the byte 0xFF is written as -1, not 255.
        snprintf(buf, sizeof(buf), "%d", v.size() >= 1 ? (int)(int8_t)v[0] : 0);
        break;
    case MQTYPE_INT16: {
        int16_t x = 0;
        if (v.size() >= 2) memcpy(&x, v.data(), 2);
        snprintf(buf, sizeof(buf), "%d", (int)x);
        break;
    }
    case MQTYPE_INT32: {
        int32_t x = 0;
        if (v.size() >= 4) memcpy(&x, v.data(), 4);
        snprintf(buf, sizeof(buf), "%d", (int)x);
        break;
    }
    case MQTYPE_INT64: {
        int64_t x = 0;
        if (v.size() >= 8) memcpy(&x, v.data(), 8);
        snprintf(buf, sizeof(buf), "%" PRId64, x);
        break;
    }
    case MQTYPE_FLOAT32: {
        float x = 0;
        if (v.size() >= 4) memcpy(&x, v.data(), 4);
        // Nine significant digits are enough for a 32-bit float to come back unchanged, as the
        // seventeen below are for a double.
        snprintf(buf, sizeof(buf), "%.9g", (double)x);
        break;
    }
    case MQTYPE_FLOAT64: {
        double x = 0;
        if (v.size() >= 8) memcpy(&x, v.data(), 8);
        snprintf(buf, sizeof(buf), "%.17g", x);
        break;
    }
    default:
        // Only this branch needs escaping, as the texts of the other types hold no XML special
        // characters.
        xml_escape(out, (const char*)v.data(), v.size());
        return;
    }
    *out += buf;
}

void wire_rfh2_build(const WireProps& props, MQLONG encoding, MQLONG ccsid, const MQCHAR* format,
                     std::vector<uint8_t>* out)
{
    // Folders in order of first appearance; each property goes to the folder of its prefix.
    std::vector<std::pair<std::string, std::string>> folders;
    // For example, "color" with the string "red" adds <color>red</color> to the folder usr, while
    // "a.b.c" goes to folder a as <b><c>...</c></b>.
    for (const WireProp& p : props) {
        std::string full = wire_prop_full_name(p.name);
        size_t dot = full.find('.');
        std::string folder = full.substr(0, dot), elem = full.substr(dot + 1);
        // Looked up afresh for each property, since adding a folder may move the others in memory
        // and leave an older pointer dangling.
        std::string* body = nullptr;
        for (auto& f : folders)
            if (f.first == folder) body = &f.second;
        if (!body) {
            folders.emplace_back(folder, std::string());
            body = &folders.back().second;
        }
        const char* dt = nullptr;
        for (const RfhType* t = RFH_TYPES; t->type; t++)
            if (t->type == p.type) dt = t->dt;
        // A dotted name is nested elements ("a.b.c": <a><b><c>), as the parser reads it back;
        // an element name itself never holds a '.'. Empty parts of a name are passed over.
        std::vector<std::string> path;
        // The bound is <= so that an empty elem is still handled: it is cut once, gives no part,
        // and the loop ends with at = 1.
        for (size_t at = 0; at <= elem.size();) {
            size_t end = elem.find('.', at);
            if (end == std::string::npos) end = elem.size();
            if (end > at) path.push_back(elem.substr(at, end - at));
            at = end + 1;
        }
        // An element needs a name, so a property such as "usr." is written under "_".
        if (path.empty()) path.push_back("_");
        const std::string& leaf = path.back();
        for (size_t i = 0; i + 1 < path.size(); i++) *body += "<" + path[i] + ">";
        *body += "<" + leaf;
        if (dt) *body += std::string(" dt='") + dt + "'";
        if (p.type == MQTYPE_NULL) {
            *body += " xsi:nil='true'></" + leaf + ">";
        } else {
            *body += ">";
            prop_value_text(p, body);
            *body += "</" + leaf + ">";
        }
        // Closes the outer elements innermost first. With a single part i starts at 0, the test
        // fails at once and nothing is closed here.
        for (size_t i = path.size() - 1; i-- > 0;) *body += "</" + path[i] + ">";
    }
    // The header's room is reserved now and filled at the end, when the total length is known. It
    // is kept as an offset because the inserts below may reallocate the buffer; bytes already in
    // *out stay in front.
    size_t start = out->size();
    out->resize(start + sizeof(MQRFH2));
    MQLONG total = (MQLONG)sizeof(MQRFH2);
    for (auto& f : folders) {
        std::string text = "<" + f.first + ">" + f.second + "</" + f.first + ">";
        while (text.size() % 4) text += ' ';
        // The length counts the padding blanks but not its own four bytes.
        // <usr><color>red</color></usr> is 29 bytes, padded to 32, so the total becomes 36 + 4 +
        // 32 = 72.
        MQLONG len = (MQLONG)text.size();
        const uint8_t* lp = (const uint8_t*)&len;
        out->insert(out->end(), lp, lp + 4);
        out->insert(out->end(), text.begin(), text.end());
        total += 4 + len;
    }
    MQRFH2 h;
    memset(&h, 0, sizeof(h));
    memcpy(h.StrucId, MQRFH_STRUC_ID, 4);
    h.Version = MQRFH_VERSION_2;
    h.StrucLength = total;
    // Encoding, character set and format describe the data after the header; the header's own
    // integers are in machine order.
    h.Encoding = encoding;
    h.CodedCharSetId = ccsid;
    // Copies all eight bytes, so format must point to a full blank-padded field, not to a shorter
    // C string.
    memcpy(h.Format, format, sizeof(h.Format));
    h.Flags = MQRFH_NONE;
    h.NameValueCCSID = 1208;
    memcpy(out->data() + start, &h, sizeof(h));
}

namespace {

// Reads four bytes at any alignment. With swap set on a little-endian machine, the bytes 00 00 00
// 24 give 36.
int32_t rfh_i32(const uint8_t* p, int swap)
{
    uint32_t v;
    memcpy(&v, p, 4);
    if (swap) v = __builtin_bswap32(v);
    int32_t r;
    memcpy(&r, &v, 4);
    return r;
}

// A cursor over one folder's text.
struct XmlIn {
    const char* p;
    const char* end;
};

// NUL counts as a blank too, so a folder padded with NUL bytes is accepted like one padded with
// spaces.
void xml_skip_blanks(XmlIn* x)
{
    while (x->p < x->end && (*x->p == ' ' || *x->p == '\t' || *x->p == '\r' || *x->p == '\n' || *x->p == '\0'))
        x->p++;
}

// The ':' is needed for attribute names such as xsi:nil. Element names follow the stricter rule
// below.
int xml_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == ':' || (unsigned char)c >= 0x80;
}

// Reads an element's name: a letter or '_' (or any byte of a UTF-8 character past ASCII) first,
// then those, digits and '-'. No '.': it joins the names of nested elements. Returns 0, or 1
// when there is none.
int xml_element_name(XmlIn* x, std::string* out)
{
    const char* s = x->p;
    auto ok = [](char c, int first) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (unsigned char)c >= 0x80 ||
               (!first && ((c >= '0' && c <= '9') || c == '-'));
    };
    while (x->p < x->end && ok(*x->p, x->p == s)) x->p++;
    if (x->p == s) return 1;
    out->assign(s, x->p);
    return 0;
}

// Reads an attribute's name. Returns 0, or 1 when there is none.
int xml_name(XmlIn* x, std::string* out)
{
    const char* s = x->p;
    while (x->p < x->end && xml_name_char(*x->p)) x->p++;
    if (x->p == s) return 1;
    out->assign(s, x->p);
    return 0;
}

// Replaces the predefined entities and numeric character references. Returns 0, or 1 on an
// entity it does not know.
int xml_unescape(const char* p, const char* end, std::string* out)
{
    static const struct {
        const char* name;
        char c;
    } ENTITIES[] = {{"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''}, {nullptr, 0}};
    out->clear();
    while (p < end) {
        if (*p != '&') {
            *out += *p++;
            continue;
        }
        p++;
        int found = 0;
        for (int i = 0; ENTITIES[i].name; i++) {
            size_t n = strlen(ENTITIES[i].name);
            // The length test comes first so that an entity cut off by the end of the text is not
            // compared past it.
            if ((size_t)(end - p) >= n && memcmp(p, ENTITIES[i].name, n) == 0) {
                *out += ENTITIES[i].c;
                p += n;
                found = 1;
                break;
            }
        }
        if (found) continue;
        // &#NN; or &#xHH; for a character below 128 (anything else would need an encoder).
        if (p < end && *p == '#') {
            const char* q = p + 1;
            int hex = q < end && (*q == 'x' || *q == 'X');
            if (hex) q++;
            long v = 0;
            const char* digits = q;
            // Reads at most eight digits; with a ninth, q does not stand on ';' and the reference
            // is refused below.
            while (q < end && *q != ';' && q - digits < 8) {
                // OR with 0x20 folds A-F to a-f, and letters count only in the hex form. "&#x41;"
                // gives 4 * 16 + 1 = 65, the letter A.
                int d = (*q >= '0' && *q <= '9') ? *q - '0'
                        : hex && (*q | 0x20) >= 'a' && (*q | 0x20) <= 'f' ? (*q | 0x20) - 'a' + 10
                                                                          : -1;
                if (d < 0) return 1;
                v = v * (hex ? 16 : 10) + d;
                q++;
            }
            if (q == digits || q >= end || *q != ';' || v <= 0 || v > 127) return 1;
            *out += (char)v;
            p = q + 1;
            continue;
        }
        return 1;
    }
    return 0;
}

// Reads the attributes of a start tag up to '>' or '/>'. Returns 0, or 1 when malformed.
int xml_attrs(XmlIn* x, std::string* dt, int* nil, int* empty)
{
    for (;;) {
        xml_skip_blanks(x);
        if (x->p >= x->end) return 1;
        if (*x->p == '>') {
            x->p++;
            *empty = 0;
            return 0;
        }
        if (*x->p == '/') {
            // Two bytes must remain before the one after '/' is looked at.
            if (x->end - x->p < 2 || x->p[1] != '>') return 1;
            x->p += 2;
            *empty = 1;
            return 0;
        }
        std::string name;
        if (xml_name(x, &name)) return 1;
        xml_skip_blanks(x);
        if (x->p >= x->end || *x->p != '=') return 1;
        x->p++;
        xml_skip_blanks(x);
        if (x->p >= x->end || (*x->p != '\'' && *x->p != '"')) return 1;
        char quote = *x->p++;
        const char* v = x->p;
        while (x->p < x->end && *x->p != quote) x->p++;
        if (x->p >= x->end) return 1;
        std::string value;
        // The value ends at the raw quote character, so a quote inside it has to be written as an
        // entity.
        if (xml_unescape(v, x->p, &value)) return 1;
        x->p++;
        if (name == "dt") *dt = value;
        else if (name == "xsi:nil") *nil = value == "true" || value == "1";
    }
}

// Converts an element's text to a property value of the type dt names.
int rfh_value(const std::string& dt, int nil, const std::string& text, WireProp* p)
{
    p->value.clear();
    if (nil) {
        p->type = MQTYPE_NULL;
        return 0;
    }
    if (dt.empty() || dt == "string") {
        p->type = MQTYPE_STRING;
        p->value.assign(text.begin(), text.end());
        return 0;
    }
    if (dt == "boolean") {
        int32_t b;
        if (text == "1" || text == "true") b = 1;
        else if (text == "0" || text == "false") b = 0;
        else return 1;
        p->type = MQTYPE_BOOLEAN;
        p->value.resize(4);
        memcpy(p->value.data(), &b, 4);
        return 0;
    }
    if (dt == "bin.hex") {
        if (text.size() % 2) return 1;
        p->type = MQTYPE_BYTE_STRING;
        for (size_t i = 0; i < text.size(); i += 2) {
            char pair[3] = {text[i], text[i + 1], 0};
            char* e = nullptr;
            // Checked by hand because strtoul alone would also take a leading blank or sign, as in
            // " 1" or "+1".
            if (!isxdigit((unsigned char)pair[0]) || !isxdigit((unsigned char)pair[1])) return 1;
            p->value.push_back((uint8_t)strtoul(pair, &e, 16));
        }
        return 0;
    }
    static const struct {
        const char* dt;
        MQLONG type;
        int size;
        long long lo, hi;
    } INTS[] = {{"i1", MQTYPE_INT8, 1, -128, 127},
                {"i2", MQTYPE_INT16, 2, -32768, 32767},
                {"i4", MQTYPE_INT32, 4, INT32_MIN, INT32_MAX},
                {"int", MQTYPE_INT32, 4, INT32_MIN, INT32_MAX},
                {"i8", MQTYPE_INT64, 8, INT64_MIN, INT64_MAX},
                {nullptr, 0, 0, 0, 0}};
    for (int i = 0; INTS[i].dt; i++) {
        if (dt != INTS[i].dt) continue;
        // For empty text strtoll stops at the terminator without an error, which would pass as 0
        // below.
        if (text.empty()) return 1;
        errno = 0;
        char* e = nullptr;
        long long v = strtoll(text.c_str(), &e, 10);
        // errno catches what exceeds 64 bits, the limits what exceeds the narrower type: "200" as
        // i1 is over 127 and refused. *e must be the terminator, so "12x" fails too.
        if (errno || *e != '\0' || v < INTS[i].lo || v > INTS[i].hi) return 1;
        p->type = INTS[i].type;
        p->value.resize(INTS[i].size);
        // One copy per width, so that the bytes taken from the chosen one are the right ones in
        // either byte order; the first byte of the 64-bit value would be the wrong end on a
        // big-endian machine.
        int8_t v1 = (int8_t)v;
        int16_t v2 = (int16_t)v;
        int32_t v4 = (int32_t)v;
        int64_t v8 = (int64_t)v;
        const void* src = INTS[i].size == 1 ? (const void*)&v1 : INTS[i].size == 2 ? (const void*)&v2
                          : INTS[i].size == 4 ? (const void*)&v4 : (const void*)&v8;
        memcpy(p->value.data(), src, INTS[i].size);
        return 0;
    }
    if (dt == "r4" || dt == "r8") {
        // As with the integers, strtod would turn empty text into 0 without complaint.
        if (text.empty()) return 1;
        char* e = nullptr;
        double v = strtod(text.c_str(), &e);
        if (*e != '\0') return 1;
        if (dt == "r4") {
            float f = (float)v;
            p->type = MQTYPE_FLOAT32;
            p->value.resize(4);
            memcpy(p->value.data(), &f, 4);
        } else {
            p->type = MQTYPE_FLOAT64;
            p->value.resize(8);
            memcpy(p->value.data(), &v, 8);
        }
        return 0;
    }
    return 1;
}

// Adds a property; one of the same name ("x" and "usr.x" are one) is replaced.
void rfh_add(WireProps* props, WireProp&& p)
{
    std::string full = wire_prop_full_name(p.name);
    for (WireProp& old : *props)
        if (old.name == p.name || wire_prop_full_name(old.name) == full) {
            // Replaced in place, so the property keeps its position in the list and the last value
            // read wins.
            old = std::move(p);
            return;
        }
    props->push_back(std::move(p));
}

// Reads the content of the element named path (its start tag read) up to its end tag: text (a
// property) or child elements. Returns 0, or 1 when malformed.
int xml_element(XmlIn* x, const std::string& tag, const std::string& path, const std::string& dt, int nil,
                int depth, WireProps* props)
{
    // The folder itself is depth 0, so 32 levels of elements may stand below it; the limit bounds
    // the recursion on deeply nested input.
    if (depth > 32) return 1;
    const char* textStart = x->p;
    int children = 0;
    for (;;) {
        const char* lt = x->p;
        while (lt < x->end && *lt != '<') lt++;
        // A '<' needs at least one byte after it, since lt[1] is read next.
        if (lt >= x->end || x->end - lt < 2) return 1;
        if (lt[1] == '/') {
            XmlIn close = {lt + 2, x->end};
            std::string name;
            // The end tag must repeat the start tag's own name, which is why tag is passed beside
            // the dotted path.
            if (xml_element_name(&close, &name) || name != tag) return 1;
            xml_skip_blanks(&close);
            if (close.p >= close.end || *close.p != '>') return 1;
            // An element without children is a property and its text, blanks included, is the
            // value. The folder itself never becomes one: <usr>hi</usr> ends in the other branch
            // and is refused.
            if (!children && depth > 0) {
                WireProp p;
                std::string text;
                if (xml_unescape(textStart, lt, &text)) return 1;
                p.name = path;
                if (rfh_value(dt, nil, text, &p)) return 1;
                rfh_add(props, std::move(p));
            } else {
                // Only blanks may stand between child elements.
                XmlIn between = {x->p, lt};
                xml_skip_blanks(&between);
                if (between.p != lt) return 1;
            }
            x->p = close.p + 1;
            return 0;
        }
        // A child element: only blanks before it.
        XmlIn before = {x->p, lt};
        xml_skip_blanks(&before);
        if (before.p != lt) return 1;
        // From here on the element is only a container: its own dt and nil are no longer used.
        children = 1;
        XmlIn child = {lt + 1, x->end};
        std::string name, childDt;
        int childNil = 0, empty = 0;
        if (xml_element_name(&child, &name) || xml_attrs(&child, &childDt, &childNil, &empty)) return 1;
        // Path is empty only directly inside usr. In a folder mcd the element Msd is named
        // "mcd.Msd", in usr the element color just "color".
        std::string childPath = path.empty() ? name : path + "." + name;
        if (empty) {
            WireProp p;
            p.name = childPath;
            // A self-closed element has empty text: without attributes it gives an empty string,
            // with xsi:nil='true' a null, and with dt='i4' an error.
            if (rfh_value(childDt, childNil, std::string(), &p)) return 1;
            rfh_add(props, std::move(p));
            x->p = child.p;
            continue;
        }
        x->p = child.p;
        // On success the call leaves the cursor just behind the child's end tag, where the loop
        // looks for the next sibling or for this element's own end.
        if (xml_element(x, name, childPath, childDt, childNil, depth + 1, props)) return 1;
    }
}

// Parses one folder's NameValueData (already UTF-8). Returns 0, or 1 when malformed.
int rfh_folder(const char* p, size_t n, WireProps* props)
{
    XmlIn x = {p, p + n};
    xml_skip_blanks(&x);
    if (x.p >= x.end) return 0;  // an empty folder
    if (*x.p != '<') return 1;
    x.p++;
    std::string folder, dt;
    int nil = 0, empty = 0;
    if (xml_element_name(&x, &folder) || xml_attrs(&x, &dt, &nil, &empty)) return 1;
    if (!empty) {
        // Names in the usr folder are the application's own: "color", not "usr.color".
        std::string base = folder == "usr" ? std::string() : folder;
        // Collected apart and merged only once the element was read to its end, so a fault in it
        // leaves *props as it was.
        WireProps got;
        if (xml_element(&x, folder, base, std::string(), 0, 0, &got)) return 1;
        for (WireProp& q : got) rfh_add(props, std::move(q));
    }
    // Skips the builder's padding; a second root element or stray text behind the first makes the
    // folder malformed.
    xml_skip_blanks(&x);
    return x.p == x.end ? 0 : 1;
}

}  // namespace

// Properties already in *props are kept unless the header holds one of the same name. On an error
// none of the outputs is touched.
MQLONG wire_rfh2_parse(std::span<const uint8_t> data, MQLONG encoding, WireProps* props, size_t* headerLen,
                       WireRfh2Next* next)
{
    if (data.size() < sizeof(MQRFH2) || memcmp(data.data(), MQRFH_STRUC_ID, 4) != 0)
        return MQRC_RFH_FORMAT_ERROR;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The encoding here is that of the header's own integers. MQENC_INTEGER_NORMAL means
    // big-endian, so a little-endian machine has to swap; the other branch is the mirror case.
    int swap = (encoding & MQENC_INTEGER_MASK) == MQENC_INTEGER_NORMAL;
#else
    int swap = (encoding & MQENC_INTEGER_MASK) == MQENC_INTEGER_REVERSED;
#endif
    const uint8_t* b = data.data();
    MQLONG version = rfh_i32(b + offsetof(MQRFH2, Version), swap);
    MQLONG length = rfh_i32(b + offsetof(MQRFH2, StrucLength), swap);
    MQLONG nvCcsid = rfh_i32(b + offsetof(MQRFH2, NameValueCCSID), swap);
    // Length is tested as a signed number first, so a negative one fails before the cast could
    // make it huge.
    if (version != MQRFH_VERSION_2 || length < (MQLONG)sizeof(MQRFH2) || (size_t)length > data.size())
        return MQRC_RFH_FORMAT_ERROR;
    WireProps got = *props;
    size_t pos = sizeof(MQRFH2);
    std::vector<uint8_t> utf8;
    while (pos < (size_t)length) {
        // One to three bytes left over cannot hold a folder length, so they are an error, not
        // padding.
        if ((size_t)length - pos < 4) return MQRC_RFH_FORMAT_ERROR;
        MQLONG n = rfh_i32(b + pos, swap);
        pos += 4;
        // Compared with the bytes left instead of adding n to pos, so a large n cannot overflow
        // the sum.
        if (n < 0 || (size_t)n > (size_t)length - pos) return MQRC_RFH_FORMAT_ERROR;
        const char* text = (const char*)b + pos;
        size_t textLen = (size_t)n;
        // 1208 is UTF-8, which the XML helpers expect; other text is converted first, into a
        // buffer reused from folder to folder.
        if (nvCcsid != 1208) {
            if (wire_convert_text(b + pos, textLen, nvCcsid, encoding, 1208, MQENC_NATIVE, &utf8) != MQRC_NONE)
                return MQRC_RFH_FORMAT_ERROR;
            text = (const char*)utf8.data();
            textLen = utf8.size();
        }
        if (rfh_folder(text, textLen, &got)) return MQRC_RFH_FORMAT_ERROR;
        // Advances by the stored length, not by textLen, which may differ after conversion. With a
        // length of 72 and one folder of 32 bytes, pos goes 36, 40, 72 and the loop ends.
        pos += (size_t)n;
    }
    *props = std::move(got);
    *headerLen = (size_t)length;
    // These describe the data behind the header, which starts at *headerLen, and not the header
    // just read.
    next->encoding = rfh_i32(b + offsetof(MQRFH2, Encoding), swap);
    next->ccsid = rfh_i32(b + offsetof(MQRFH2, CodedCharSetId), swap);
    memcpy(next->format, b + offsetof(MQRFH2, Format), sizeof next->format);
    return MQRC_NONE;
}

// The MQ headers the queue manager itself puts in front of message data: the MQXQH of a
// message on a transmission queue, the MQMDE that carries version-2 descriptor fields past a
// version-1 descriptor, and the MQRFH2 that carries properties to an application that asked
// for them in the data.
#include "qmgr/engine/engine_internal.h"

#include <cinttypes>
#include <cstdio>

// Tells whether a version-1 descriptor would lose anything: true as soon as one of the version-2
// fields differs from its default, which is 1 for the sequence number. qe_build_xmit adds an MQMDE
// only then.
int qe_md_v2_nondefault(const MQMD* md)
{
    return !qe_id_none(md->GroupId, sizeof(md->GroupId)) || md->MsgSeqNumber != 1 ||
           md->Offset != 0 || md->MsgFlags != MQMF_NONE || md->OriginalLength != MQOL_UNDEFINED;
}

// Writes sizeof(MQMDE) bytes, which dst must have room for. The structure is built locally and
// copied, so dst needs no alignment.
void qe_build_mde(const MQMD* md, uint8_t* dst)
{
    MQMDE mde;
    memset(&mde, 0, sizeof(mde));
    memcpy(mde.StrucId, MQMDE_STRUC_ID, 4);
    mde.Version = MQMDE_VERSION_2;
    mde.StrucLength = MQMDE_LENGTH_2;
    // Encoding, character set and format here describe the data that follows the MQMDE.
    mde.Encoding = md->Encoding;
    mde.CodedCharSetId = md->CodedCharSetId;
    memcpy(mde.Format, md->Format, sizeof(mde.Format));
    mde.Flags = MQMDEF_NONE;
    memcpy(mde.GroupId, md->GroupId, sizeof(mde.GroupId));
    mde.MsgSeqNumber = md->MsgSeqNumber;
    mde.Offset = md->Offset;
    mde.MsgFlags = md->MsgFlags;
    mde.OriginalLength = md->OriginalLength;
    memcpy(dst, &mde, sizeof(mde));
}

// Moves the fields of a leading MQMDE into md and returns how many bytes the caller has to skip. A
// result of 0 means that no valid MQMDE was found and md is unchanged.
size_t qe_take_mde(std::span<const uint8_t> data, MQMD* md)
{
    if (data.size() < sizeof(MQMDE)) return 0;
    MQMDE mde;
    memcpy(&mde, data.data(), sizeof(mde));
    // The signed lower bound is tested before the cast to size_t, so a negative length is rejected
    // rather than turned into a huge one.
    if (memcmp(mde.StrucId, MQMDE_STRUC_ID, 4) != 0 || mde.Version != MQMDE_VERSION_2 ||
        mde.StrucLength < MQMDE_LENGTH_2 || (size_t)mde.StrucLength > data.size())
        return 0;
    // These values replace the ones in md, which described the MQMDE itself; afterwards md
    // describes the data behind it.
    md->Encoding = mde.Encoding;
    md->CodedCharSetId = mde.CodedCharSetId;
    memcpy(md->Format, mde.Format, sizeof(md->Format));
    memcpy(md->GroupId, mde.GroupId, sizeof(md->GroupId));
    md->MsgSeqNumber = mde.MsgSeqNumber;
    md->Offset = mde.Offset;
    md->MsgFlags = mde.MsgFlags;
    md->OriginalLength = mde.OriginalLength;
    return (size_t)mde.StrucLength;
}

// Builds the MQXQH, an MQMDE if needed, and then the data, replacing the contents of out. The data
// must not lie inside out, because the resize can move that buffer.
void qe_build_xmit(const MQMD* md, const std::string& remoteQ, const std::string& remoteQMgr,
                   std::span<const uint8_t> data, std::vector<uint8_t>* out)
{
    int withMde = qe_md_v2_nondefault(md);
    MQXQH xqh;
    memset(&xqh, 0, sizeof(xqh));
    memcpy(xqh.StrucId, MQXQH_STRUC_ID, 4);
    xqh.Version = MQXQH_VERSION_1;
    qe_fix(xqh.RemoteQName, sizeof(xqh.RemoteQName), remoteQ);
    qe_fix(xqh.RemoteQMgrName, sizeof(xqh.RemoteQMgrName), remoteQMgr);
    // The version-1 descriptor is the leading part of MQMD, so copying its size takes just those
    // fields; the version is then set to match.
    memcpy(&xqh.MsgDesc, md, sizeof(MQMD1));
    xqh.MsgDesc.Version = MQMD_VERSION_1;
    if (withMde) {
        // The embedded descriptor must announce the MQMDE that comes next, built here in native
        // encoding. The message's own format and encoding are not lost, since qe_build_mde takes
        // them from the unchanged md.
        memcpy(xqh.MsgDesc.Format, MQFMT_MD_EXTENSION, sizeof(xqh.MsgDesc.Format));
        xqh.MsgDesc.Encoding = MQENC_NATIVE;
    }
    size_t total = sizeof(MQXQH) + (withMde ? sizeof(MQMDE) : 0) + data.size();
    out->resize(total);
    uint8_t* p = out->data();
    memcpy(p, &xqh, sizeof(xqh));
    p += sizeof(xqh);
    if (withMde) {
        qe_build_mde(md, p);
        p += sizeof(MQMDE);
    }
    // An empty span may have a null pointer, which memcpy must not be given even for a length of
    // 0.
    if (!data.empty()) memcpy(p, data.data(), data.size());
}

// Appends text with the five XML special characters escaped.
static void xml_escape(std::string* out, const char* p, size_t n)
{
    // Working byte by byte does not damage UTF-8, as the bytes of its multi-byte characters never
    // equal one of these five. The text a<b becomes a&lt;b.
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
// The entry with type 0 ends the table for the search in qe_build_rfh2. A type that is not listed
// gets no dt attribute, like a string.
static const RfhType RFH_TYPES[] = {
    {MQTYPE_BOOLEAN, "boolean"}, {MQTYPE_BYTE_STRING, "bin.hex"}, {MQTYPE_INT8, "i1"},
    {MQTYPE_INT16, "i2"},        {MQTYPE_INT32, "i4"},            {MQTYPE_INT64, "i8"},
    {MQTYPE_FLOAT32, "r4"},      {MQTYPE_FLOAT64, "r8"},          {MQTYPE_STRING, nullptr},
    {MQTYPE_NULL, nullptr},      {0, nullptr}};

// Appends a value as folder text. Numbers are copied out with memcpy, as the bytes need not be
// aligned, and are read in native byte order; a value too short for its type counts as 0.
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
        // The cast to int8_t keeps the sign: byte 0xFF prints as -1, not 255.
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
        // Nine significant digits let a float be read back exactly, as seventeen do for a double
        // below; 0.1 prints as 0.100000001.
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
        xml_escape(out, (const char*)v.data(), v.size());
        return;
    }
    *out += buf;
}

// Appends an MQRFH2 with the properties to out and keeps what is already there. The folder texts
// are gathered first, since their lengths decide the structure length.
void qe_build_rfh2(const MQMD* md, const WireProps& props, std::vector<uint8_t>* out)
{
    // Folders in order of first appearance; each property goes to the folder of its prefix.
    std::vector<std::pair<std::string, std::string>> folders;
    for (const WireProp& p : props) {
        std::string full = qe_prop_full_name(p.name);
        // A full name "usr.colour" splits at the first dot into folder "usr" and element "colour".
        size_t dot = full.find('.');
        std::string folder = full.substr(0, dot), elem = full.substr(dot + 1);
        std::string* body = nullptr;
        for (auto& f : folders)
            if (f.first == folder) body = &f.second;
        // The body pointer is looked up anew for each property, because adding a folder can move
        // the vector's elements.
        if (!body) {
            folders.emplace_back(folder, std::string());
            body = &folders.back().second;
        }
        const char* dt = nullptr;
        for (const RfhType* t = RFH_TYPES; t->type; t++)
            if (t->type == p.type) dt = t->dt;
        *body += "<" + elem;
        if (dt) *body += std::string(" dt='") + dt + "'";
        // A null property carries the nil attribute and no value, which sets it apart from an
        // empty string.
        if (p.type == MQTYPE_NULL) {
            *body += " xsi:nil='true'></" + elem + ">";
            continue;
        }
        *body += ">";
        prop_value_text(p, body);
        *body += "</" + elem + ">";
    }
    // Space for the header is reserved now and filled last, when the total is known. An offset is
    // kept because the inserts below can move the buffer.
    size_t start = out->size();
    out->resize(start + sizeof(MQRFH2));
    MQLONG total = (MQLONG)sizeof(MQRFH2);
    for (auto& f : folders) {
        // Each folder is padded with blanks to a multiple of 4, and the length in front counts the
        // padding: 21 characters become 24 and add 28 bytes to the total with the length field.
        std::string text = "<" + f.first + ">" + f.second + "</" + f.first + ">";
        while (text.size() % 4) text += ' ';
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
    // Encoding, character set and format are those of the data after the header; NameValueCCSID
    // applies to the folder text alone.
    h.Encoding = md->Encoding;
    h.CodedCharSetId = md->CodedCharSetId;
    memcpy(h.Format, md->Format, sizeof(h.Format));
    h.Flags = MQRFH_NONE;
    h.NameValueCCSID = 1208;
    memcpy(out->data() + start, &h, sizeof(h));
}

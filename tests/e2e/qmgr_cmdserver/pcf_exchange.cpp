// Building PCF requests byte by byte and reading PCF responses, for the command server tests.
#include "tests/e2e/qmgr_cmdserver/pcf_exchange.h"

#include <cstring>

namespace {

// Shifts the value out byte by byte, so the result depends on big alone and not on the machine's
// own order: 36 becomes 0 0 0 36 when big is set and 36 0 0 0 when it is not.
void put(std::vector<uint8_t>* out, MQLONG v, int big)
{
    uint32_t u = static_cast<uint32_t>(v);
    for (int k = 0; k < 4; k++)
        out->push_back(static_cast<uint8_t>(big ? u >> (8 * (3 - k)) : u >> (8 * k)));
}

// Counts from start, the beginning of the current structure: 20 bytes of string header plus 5
// characters make 25, so 3 bytes are added.
void pad(std::vector<uint8_t>* out, size_t start, uint8_t with)
{
    while ((out->size() - start) % 4) out->push_back(with);
}

// Overwrites the four bytes after the type, which the caller filled with 0. It must run after pad,
// because the length includes the padding.
void set_length(std::vector<uint8_t>* out, size_t start, int big)
{
    std::vector<uint8_t> len;
    put(&len, static_cast<MQLONG>(out->size() - start), big);
    memcpy(out->data() + start + 4, len.data(), 4);
}

MQLONG get32(const std::vector<uint8_t>& d, size_t off)
{
    MQLONG v;
    memcpy(&v, d.data() + off, 4);
    return v;
}

std::string trim(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

}  // namespace

// Blanks go in first and the text over them. A text longer than size is cut, and no terminator is
// written.
void fill(char* field, size_t size, const char* text)
{
    memset(field, ' ', size);
    memcpy(field, text, strnlen(text, size));
}

// Leaves count alone, so that each builder below raises it once for its whole structure.
PcfRequest& PcfRequest::i32(MQLONG v)
{
    put(&body, v, bigEndian);
    return *this;
}

PcfRequest& PcfRequest::integer(MQLONG id, MQLONG value)
{
    i32(MQCFT_INTEGER).i32(MQCFIN_STRUC_LENGTH).i32(id).i32(value);
    count++;
    return *this;
}

// The string length sent leaves out the padding: "Q1" takes 20 + 2 bytes, padded to a structure of
// 24, but its string length stays 2.
PcfRequest& PcfRequest::string(MQLONG id, const std::string& value)
{
    size_t start = body.size();
    i32(MQCFT_STRING).i32(0).i32(id).i32(MQCCSI_DEFAULT).i32(static_cast<MQLONG>(value.size()));
    body.insert(body.end(), value.begin(), value.end());
    pad(&body, start, ' ');
    set_length(&body, start, bigEndian);
    count++;
    return *this;
}

PcfRequest& PcfRequest::list(MQLONG id, const std::vector<MQLONG>& values)
{
    // Four integers come before the values, so three values give 16 + 12 = 28. The sum is a
    // multiple of four without padding.
    i32(MQCFT_INTEGER_LIST).i32(static_cast<MQLONG>(16 + 4 * values.size())).i32(id);
    i32(static_cast<MQLONG>(values.size()));
    for (MQLONG v : values) i32(v);
    count++;
    return *this;
}

PcfRequest& PcfRequest::bytes(MQLONG id, const std::vector<uint8_t>& value)
{
    size_t start = body.size();
    i32(MQCFT_BYTE_STRING).i32(0).i32(id).i32(static_cast<MQLONG>(value.size()));
    body.insert(body.end(), value.begin(), value.end());
    pad(&body, start, 0);
    set_length(&body, start, bigEndian);
    count++;
    return *this;
}

PcfRequest& PcfRequest::int_filter(MQLONG id, MQLONG op, MQLONG value)
{
    i32(MQCFT_INTEGER_FILTER).i32(MQCFIF_STRUC_LENGTH).i32(id).i32(op).i32(value);
    count++;
    return *this;
}

// Six integers, 24 bytes, come before the value here: "A*" makes 26 bytes, padded to 28.
PcfRequest& PcfRequest::str_filter(MQLONG id, MQLONG op, const std::string& value)
{
    size_t start = body.size();
    i32(MQCFT_STRING_FILTER).i32(0).i32(id).i32(op).i32(MQCCSI_DEFAULT).i32(static_cast<MQLONG>(value.size()));
    body.insert(body.end(), value.begin(), value.end());
    pad(&body, start, ' ');
    set_length(&body, start, bigEndian);
    count++;
    return *this;
}

std::vector<uint8_t> PcfRequest::build(int parameterCount) const
{
    std::vector<uint8_t> m;
    // The nine integers of the MQCFH in their order, 36 bytes. A parameterCount of 0 or more is
    // sent even when it contradicts the body.
    for (MQLONG v : {type, static_cast<MQLONG>(MQCFH_STRUC_LENGTH), static_cast<MQLONG>(MQCFH_VERSION_1), command,
                     static_cast<MQLONG>(1), static_cast<MQLONG>(MQCFC_LAST), static_cast<MQLONG>(MQCC_OK),
                     static_cast<MQLONG>(MQRC_NONE), static_cast<MQLONG>(parameterCount < 0 ? count : parameterCount)})
        put(&m, v, bigEndian);
    m.insert(m.end(), body.begin(), body.end());
    return m;
}

// Returns the first match when an id occurs twice. The pointer leads into items, so it lasts only
// as long as that vector is unchanged.
const PcfItem* PcfResponse::find(MQLONG id) const
{
    for (const PcfItem& i : items)
        if (i.id == id) return &i;
    return nullptr;
}

// A parameter that is present with another type also gives missing, so a test that must tell the
// two apart calls find.
MQLONG PcfResponse::integer(MQLONG id, MQLONG missing) const
{
    const PcfItem* i = find(id);
    return i && (i->type == MQCFT_INTEGER) ? i->value : missing;
}

std::string PcfResponse::string(MQLONG id, const std::string& missing) const
{
    const PcfItem* i = find(id);
    return i && i->type == MQCFT_STRING ? i->str : missing;
}

PcfResponse pcf_parse(const MQMD& md, const std::vector<uint8_t>& d)
{
    PcfResponse r;
    r.md = md;
    // A message too short for a header then still returns defined fields, with a ParameterCount of
    // 0.
    memset(&r.hdr, 0, sizeof r.hdr);
    if (d.size() < sizeof(MQCFH)) {
        r.malformed = 1;
        return r;
    }
    memcpy(&r.hdr, d.data(), sizeof r.hdr);
    size_t off = sizeof(MQCFH);
    for (MQLONG n = 0; n < r.hdr.ParameterCount; n++) {
        // off never passes d.size(), since each len is checked against the rest before it is
        // added; the unsigned subtraction therefore cannot wrap. The 12 bytes are type, length and
        // id.
        if (d.size() - off < 12) {
            r.malformed = 1;
            return r;
        }
        PcfItem it;
        it.type = get32(d, off);
        MQLONG len = get32(d, off + 4);
        it.id = get32(d, off + 8);
        // The test for less than 12 comes first and also catches negative lengths before the cast
        // to size_t.
        if (len < 12 || static_cast<size_t>(len) > d.size() - off || len % 4) {
            r.malformed = 1;
            return r;
        }
        switch (it.type) {
        case MQCFT_INTEGER: it.value = get32(d, off + 12); break;
        // The value starts at 16 and not 12, because a reserved integer follows the id.
        case MQCFT_INTEGER64: memcpy(&it.value64, d.data() + off + 16, 8); break;
        case MQCFT_INTEGER_LIST:
            for (MQLONG k = 0; k < get32(d, off + 12); k++) it.list.push_back(get32(d, off + 16 + 4 * static_cast<size_t>(k)));
            break;
        case MQCFT_STRING:
            // Kept apart because trim shortens str, and a test may need the length before that.
            it.rawLength = get32(d, off + 16);
            it.str = trim(std::string(reinterpret_cast<const char*>(d.data() + off + 20),
                                      static_cast<size_t>(get32(d, off + 16))));
            break;
        case MQCFT_STRING_LIST: {
            MQLONG cnt = get32(d, off + 16), sl = get32(d, off + 20);
            for (MQLONG k = 0; k < cnt; k++)
                it.strs.push_back(trim(std::string(
                    reinterpret_cast<const char*>(d.data() + off + 24 + static_cast<size_t>(k * sl)),
                    static_cast<size_t>(sl))));
            break;
        }
        case MQCFT_BYTE_STRING:
            it.bytes.assign(d.data() + off + 16, d.data() + off + 16 + get32(d, off + 12));
            break;
        default: r.malformed = 1; return r;
        }
        r.items.push_back(std::move(it));
        off += static_cast<size_t>(len);
    }
    // Bytes beyond the counted parameters mark the response malformed, but the items decoded so
    // far stay in it.
    if (off != d.size()) r.malformed = 1;
    return r;
}

MQLONG pcf_exchange(MQHCONN hconn, const std::vector<uint8_t>& message, const std::string& replyQ,
                    std::vector<PcfResponse>* out, const MQMD* mdIn, int waitMs, const char* format)
{
    MQMD md = {MQMD_DEFAULT};
    // Works on a copy, so the caller's descriptor stays as it was. Type, format and reply queue
    // are set afterwards and win over whatever mdIn holds.
    if (mdIn) md = *mdIn;
    md.MsgType = MQMT_REQUEST;
    memcpy(md.Format, format, MQ_FORMAT_LENGTH);
    memset(md.ReplyToQ, ' ', sizeof md.ReplyToQ);
    memcpy(md.ReplyToQ, replyQ.data(), replyQ.size());
    MQOD od = {MQOD_DEFAULT};
    fill(od.ObjectName, sizeof od.ObjectName, "SYSTEM.ADMIN.COMMAND.QUEUE");
    MQPMO pmo = {MQPMO_DEFAULT};
    // Each request gets its own MsgId, which MQPUT1 hands back in md for matching the responses.
    // Without syncpoint the command is visible at once.
    pmo.Options = MQPMO_NO_SYNCPOINT | MQPMO_NEW_MSG_ID;
    MQLONG cc = 0, rc = 0;
    MQPUT1(hconn, &od, &md, &pmo, static_cast<MQLONG>(message.size()), const_cast<uint8_t*>(message.data()), &cc, &rc);
    if (cc == MQCC_FAILED) return rc;
    MQOD rod = {MQOD_DEFAULT};
    fill(rod.ObjectName, sizeof rod.ObjectName, replyQ.c_str());
    MQHOBJ h = MQHO_UNUSABLE_HOBJ;
    MQOPEN(hconn, &rod, MQOO_INPUT_SHARED, &h, &cc, &rc);
    if (cc == MQCC_FAILED) return rc;
    MQBYTE24 want;
    // A reply carries the request's MsgId as its CorrelId, unless the report options ask for the
    // request's CorrelId to be passed on.
    memcpy(want, (md.Report & MQRO_PASS_CORREL_ID) ? md.CorrelId : md.MsgId, sizeof want);
    MQLONG result = MQRC_NONE;
    for (;;) {
        // MQGET overwrites the descriptor, so each pass starts from a new one with the wanted
        // CorrelId.
        MQMD rmd = {MQMD_DEFAULT};
        memcpy(rmd.CorrelId, want, sizeof want);
        MQGMO gmo = {MQGMO_DEFAULT};
        gmo.Version = MQGMO_VERSION_2;
        gmo.MatchOptions = MQMO_MATCH_CORREL_ID;
        gmo.Options = MQGMO_WAIT | MQGMO_NO_SYNCPOINT;
        gmo.WaitInterval = waitMs;
        std::vector<uint8_t> buf(1 << 20);
        MQLONG len = 0;
        MQGET(hconn, h, &rmd, &gmo, static_cast<MQLONG>(buf.size()), buf.data(), &len, &cc, &rc);
        if (cc == MQCC_FAILED) {
            result = rc;
            break;
        }
        buf.resize(static_cast<size_t>(len));
        out->push_back(pcf_parse(rmd, buf));
        // The Control field of a malformed response cannot tell whether more will follow, so the
        // loop ends there too.
        if (out->back().malformed || out->back().hdr.Control == MQCFC_LAST) break;
    }
    MQCLOSE(hconn, &h, MQCO_NONE, &cc, &rc);
    return result;
}

// Message handles and their properties (MQCRTMH, MQDLTMH, MQSETMP, MQINQMP, MQDLTMP), and their
// conversion from and to MQRFH2 buffers (MQBUFMH, MQMHBUF). They live in the client: a put sends the properties of its OriginalMsgHandle beside the data, a get
// with a MsgHandle replaces the handle's properties with the message's.
//
// Each handle keeps a property cursor for MQINQMP: MQIMPO_INQ_FIRST starts the walk over the
// properties matching the name, MQIMPO_INQ_NEXT moves past the cursor, and
// MQIMPO_INQ_PROP_UNDER_CURSOR returns the property under it again (after a too-small buffer).
#include "qmgr/client/client.h"
#include "qmgr/wire/ccsid.h"
#include "qmgr/wire/rfh2_codec.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// One message handle as the client holds it. The order of props is the order MQINQMP walks, and
// cursor is an index into that vector, so code that removes or replaces entries also has to adjust
// or reset the cursor.
struct ClMsgHandle {
    MQHCONN hconn = MQHC_UNASSOCIATED_HCONN;
    WireProps props;
    long cursor = -1;  // index of the property last returned by MQINQMP, -1 before the first
};

// A plain std::mutex cannot be taken twice by one thread, so code that holds it must call
// cl_msgh_find and not cl_msgh_valid, cl_msgh_get_props or cl_msgh_set_props, which lock it
// themselves.
std::mutex cl_msgh_lock;  // guards the table and every handle's content
std::map<MQHMSG, ClMsgHandle> cl_msgh_table;
// Numbers handed out grow by one and are not given out again after a delete, so a stale handle
// fails the lookup instead of reaching someone else's properties. Starting at 1 keeps clear of
// MQHM_NONE, which is 0.
MQHMSG cl_msgh_next = 1;

// Fixed value sizes of the property types (0: no value, -1: any length).
struct ClPropType {
    MQLONG type;
    MQLONG size;
};
// The entry with type 0 ends the table for the search in cl_prop_type, so new types go before it.
const ClPropType CL_PROP_TYPES[] = {
    {MQTYPE_NULL, 0},     {MQTYPE_BOOLEAN, 4},  {MQTYPE_BYTE_STRING, -1}, {MQTYPE_INT8, 1},
    {MQTYPE_INT16, 2},    {MQTYPE_INT32, 4},    {MQTYPE_INT64, 8},        {MQTYPE_FLOAT32, 4},
    {MQTYPE_FLOAT64, 8},  {MQTYPE_STRING, -1},  {0, 0},
};

// Linear search up to the entry with type 0. An unlisted type, and 0 itself, gives nullptr, which
// MQSETMP turns into MQRC_PROPERTY_TYPE_ERROR.
const ClPropType* cl_prop_type(MQLONG type)
{
    for (const ClPropType* t = CL_PROP_TYPES; t->type != 0; t++)
        if (t->type == type)
            return t;
    return nullptr;
}

// Reads a property name from an MQCHARV. Returns MQRC_NONE or the reason.
MQLONG cl_charv_name(const void* pName, std::string* out)
{
    if (pName == nullptr)
        return MQRC_PROPERTY_NAME_ERROR;
    const MQCHARV* v = static_cast<const MQCHARV*>(pName);
    const char* text = static_cast<const char*>(v->VSPtr);
    // VSPtr wins over VSOffset. The offset counts from the start of the MQCHARV itself, not from a
    // structure around it, and zero or less means no offset was given.
    if (text == nullptr && v->VSOffset > 0)
        text = static_cast<const char*>(pName) + v->VSOffset;
    if (text == nullptr)
        return MQRC_PROPERTY_NAME_ERROR;
    // The scan for the terminator stops one byte past the maximum. That is enough to tell a name
    // that is too long from one of exactly the maximum length, without reading further through an
    // unterminated string.
    size_t n;
    if (v->VSLength == MQVS_NULL_TERMINATED)
        n = strnlen(text, MQ_MAX_PROPERTY_NAME_LENGTH + 1);
    else if (v->VSLength <= 0)
        return MQRC_PROPERTY_NAME_LENGTH_ERR;
    else
        n = static_cast<size_t>(v->VSLength);
    // Catches the empty null-terminated string as well as an excessive length from either branch;
    // an explicit length of zero was already refused above.
    if (n == 0 || n > MQ_MAX_PROPERTY_NAME_LENGTH)
        return MQRC_PROPERTY_NAME_LENGTH_ERR;
    out->assign(text, n);
    return MQRC_NONE;
}

// A name pattern matches a property name: "%" alone matches every name; a trailing "%" matches
// any tail; otherwise the names must be equal.
int cl_name_matches(const std::string& pattern, const std::string& name)
{
    // Compares just the part before the "%". With "col%" the first three characters must be "col",
    // so "color" matches and "co" does not. For "%" alone zero characters are compared, which is
    // equal for any name. A "%" elsewhere in the pattern is an ordinary character.
    if (!pattern.empty() && pattern.back() == '%')
        return name.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return pattern == name;
}

// The caller must hold cl_msgh_lock, and go on holding it while it uses the returned pointer:
// another thread's MQDLTMH or cl_msgh_drop_conn would otherwise erase the entry under it.
ClMsgHandle* cl_msgh_find(MQHMSG hmsg)
{
    auto it = cl_msgh_table.find(hmsg);
    return it == cl_msgh_table.end() ? nullptr : &it->second;
}

}  // namespace

// Hands out a copy made under the lock, so a put can encode and send the properties without
// blocking other handle calls and without seeing later changes to the handle.
MQLONG cl_msgh_get_props(MQHMSG hmsg, WireProps* out)
{
    std::lock_guard<std::mutex> lock(cl_msgh_lock);
    ClMsgHandle* h = cl_msgh_find(hmsg);
    if (h == nullptr)
        return MQRC_HMSG_ERROR;
    *out = h->props;
    return MQRC_NONE;
}

// Replaces the whole property list. When the handle is unknown nothing is moved, so the caller's
// list is still intact on MQRC_HMSG_ERROR.
MQLONG cl_msgh_set_props(MQHMSG hmsg, WireProps&& props)
{
    std::lock_guard<std::mutex> lock(cl_msgh_lock);
    ClMsgHandle* h = cl_msgh_find(hmsg);
    if (h == nullptr)
        return MQRC_HMSG_ERROR;
    h->props = std::move(props);
    // The old index means nothing in the new list; -1 makes the next MQIMPO_INQ_NEXT start at the
    // first property.
    h->cursor = -1;
    return MQRC_NONE;
}

// The answer holds just for the moment of the call, since the lock is released on return. Callers
// that go on to use the handle look it up again under their own lock.
int cl_msgh_valid(MQHMSG hmsg)
{
    std::lock_guard<std::mutex> lock(cl_msgh_lock);
    return cl_msgh_find(hmsg) != nullptr;
}

// Removes the handles created under this connection handle; those created with another one,
// MQHC_UNASSOCIATED_HCONN included, stay. The loop takes its next iterator from erase, because the
// erased one is no longer valid.
void cl_msgh_drop_conn(MQHCONN hconn)
{
    std::lock_guard<std::mutex> lock(cl_msgh_lock);
    for (auto it = cl_msgh_table.begin(); it != cl_msgh_table.end();)
        it = it->second.hconn == hconn ? cl_msgh_table.erase(it) : std::next(it);
}

CL_EXPORT void MQCRTMH(MQHCONN Hconn, PMQVOID pCrtMsgHOpts, PMQHMSG pHmsg, PMQLONG pCompCode, PMQLONG pReason)
{
    // An unassociated handle belongs to no connection, so there is nothing to check for it. From
    // here on each test runs only while rc is still MQRC_NONE, so the first failure is the one
    // reported.
    MQLONG rc = Hconn == MQHC_UNASSOCIATED_HCONN ? MQRC_NONE : cl_conn_check(Hconn);
    size_t len = 0;
    if (rc == MQRC_NONE)
        rc = cl_check_struc(pCrtMsgHOpts, CL_CMHO, &len);
    if (rc == MQRC_NONE) {
        MQLONG opts = static_cast<PMQCMHO>(pCrtMsgHOpts)->Options;
        // Refuses unknown option bits, and the two validation options given together since they
        // contradict each other. Neither of them set is accepted.
        if ((opts & ~(MQCMHO_VALIDATE | MQCMHO_NO_VALIDATION)) != 0 ||
            (opts & (MQCMHO_VALIDATE | MQCMHO_NO_VALIDATION)) == (MQCMHO_VALIDATE | MQCMHO_NO_VALIDATION))
            rc = MQRC_OPTIONS_ERROR;
    }
    if (rc == MQRC_NONE && pHmsg == nullptr)
        rc = MQRC_HMSG_ERROR;
    if (rc != MQRC_NONE)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    std::lock_guard<std::mutex> lock(cl_msgh_lock);
    MQHMSG h = cl_msgh_next++;
    // operator[] creates the entry with no properties and the cursor at -1; only the owner has to
    // be filled in.
    cl_msgh_table[h].hconn = Hconn;
    *pHmsg = h;
    cl_set(pCompCode, pReason, MQCC_OK, MQRC_NONE);
}

CL_EXPORT void MQDLTMH(MQHCONN Hconn, PMQHMSG pHmsg, PMQVOID pDltMsgHOpts, PMQLONG pCompCode, PMQLONG pReason)
{
    MQLONG rc = Hconn == MQHC_UNASSOCIATED_HCONN ? MQRC_NONE : cl_conn_check(Hconn);
    size_t len = 0;
    if (rc == MQRC_NONE && pHmsg == nullptr)
        rc = MQRC_HMSG_ERROR;
    if (rc == MQRC_NONE)
        rc = cl_check_struc(pDltMsgHOpts, CL_DMHO, &len);
    if (rc == MQRC_NONE && static_cast<PMQDMHO>(pDltMsgHOpts)->Options != MQDMHO_NONE)
        rc = MQRC_OPTIONS_ERROR;
    if (rc != MQRC_NONE)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    std::lock_guard<std::mutex> lock(cl_msgh_lock);
    // Erasing drops the properties and the cursor with the handle. The count of zero covers both a
    // handle that was never created and one already deleted, and in that case the caller's
    // variable is left as it was.
    if (cl_msgh_table.erase(*pHmsg) == 0)
        return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_HMSG_ERROR);
    *pHmsg = MQHM_UNUSABLE_HMSG;
    cl_set(pCompCode, pReason, MQCC_OK, MQRC_NONE);
}

// The descriptor, buffer and data-length arguments of MQBUFMH and MQMHBUF, in IBM's order.
static MQLONG cl_check_buffer_args(PMQVOID pMsgDesc, MQLONG BufferLength, PMQVOID pBuffer, PMQLONG pDataLength)
{
    // A null buffer is accepted when BufferLength is 0. pDataLength is tested here so that both
    // callers can later store through it without another check.
    size_t len = 0;
    MQLONG rc = cl_check_struc(pMsgDesc, CL_MD, &len);
    if (rc == MQRC_NONE && BufferLength < 0)
        rc = MQRC_BUFFER_LENGTH_ERROR;
    if (rc == MQRC_NONE && BufferLength > 0 && pBuffer == nullptr)
        rc = MQRC_BUFFER_ERROR;
    if (rc == MQRC_NONE && pDataLength == nullptr)
        rc = MQRC_DATA_LENGTH_ERROR;
    return rc;
}

// The checks a call on an existing message handle starts with, in IBM's order: the
// connection (none needed for an unassociated handle), the handle, then the options structure.
static MQLONG cl_msgh_call_begin(MQHCONN Hconn, MQHMSG Hmsg, const void* opts, ClStruc kind, size_t* len)
{
    MQLONG rc = Hconn == MQHC_UNASSOCIATED_HCONN ? MQRC_NONE : cl_conn_check(Hconn);
    // cl_msgh_valid takes and releases cl_msgh_lock, so this must be called without the lock. The
    // handle may be deleted before the caller locks again, which is why MQSETMP, MQBUFMH and
    // MQMHBUF each repeat the lookup.
    if (rc == MQRC_NONE && !cl_msgh_valid(Hmsg))
        rc = MQRC_HMSG_ERROR;
    if (rc == MQRC_NONE)
        rc = cl_check_struc(opts, kind, len);
    return rc;
}

CL_EXPORT void MQSETMP(MQHCONN Hconn, MQHMSG Hmsg, PMQVOID pSetPropOpts, PMQVOID pName, PMQVOID pPropDesc,
                       MQLONG Type, MQLONG ValueLength, PMQVOID pValue, PMQLONG pCompCode, PMQLONG pReason)
{
    size_t len = 0;
    MQLONG rc = cl_msgh_call_begin(Hconn, Hmsg, pSetPropOpts, CL_SMPO, &len);
    WireProp p;
    if (rc == MQRC_NONE)
        rc = cl_charv_name(pName, &p.name);
    // "%" is the wildcard of inquiries and deletes, so a stored name containing it could not be
    // told from a pattern.
    if (rc == MQRC_NONE && p.name.find('%') != std::string::npos)
        rc = MQRC_PROPERTY_NAME_ERROR;
    if (rc == MQRC_NONE)
        rc = cl_check_struc(pPropDesc, CL_PD, &len);
    const ClPropType* t = cl_prop_type(Type);
    if (rc == MQRC_NONE && t == nullptr)
        rc = MQRC_PROPERTY_TYPE_ERROR;
    if (rc == MQRC_NONE) {
        // The terminator is not counted or stored: "red" gives a ValueLength of 3. With a null
        // pValue the negative length stays and is refused by the next test.
        if (Type == MQTYPE_STRING && ValueLength == MQVL_NULL_TERMINATED && pValue != nullptr)
            ValueLength = static_cast<MQLONG>(strlen(static_cast<const char*>(pValue)));
        // t is not null here, because an unknown type has already set rc. A fixed-size type needs
        // its exact size: MQTYPE_INT32 with a ValueLength of 8 fails against 4, while strings and
        // byte strings take any length from zero up.
        if (ValueLength < 0 || (t->size >= 0 && Type != MQTYPE_NULL && ValueLength != t->size))
            rc = MQRC_BUFFER_LENGTH_ERROR;
        else if (Type == MQTYPE_NULL && ValueLength != 0)
            rc = MQRC_BUFFER_LENGTH_ERROR;
        else if (ValueLength > 0 && pValue == nullptr)
            rc = MQRC_BUFFER_ERROR;
    }
    if (rc != MQRC_NONE)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    PMQPD pd = static_cast<PMQPD>(pPropDesc);
    p.type = Type;
    // The value is copied, so the application may reuse its buffer after the call. The new
    // property is fully built before the lock is taken, which keeps the locked part short.
    p.value.assign(static_cast<const uint8_t*>(pValue), static_cast<const uint8_t*>(pValue) + ValueLength);
    p.support = pd->Support;
    p.context = pd->Context;
    p.copyOptions = pd->CopyOptions;
    std::lock_guard<std::mutex> lock(cl_msgh_lock);
    ClMsgHandle* h = cl_msgh_find(Hmsg);
    if (h == nullptr)
        return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_HMSG_ERROR);
    // A property set again replaces the value it had, in its place.
    for (WireProp& old : h->props) {
        // Names are compared exactly, including case. Replacing in place keeps the number and
        // order of the properties, so the cursor and a walk in progress remain valid.
        if (old.name == p.name) {
            old = std::move(p);
            return cl_set(pCompCode, pReason, MQCC_OK, MQRC_NONE);
        }
    }
    // Appending does not shift existing entries, so the cursor needs no change, and a walk in
    // progress with MQIMPO_INQ_NEXT will reach the new property.
    h->props.push_back(std::move(p));
    cl_set(pCompCode, pReason, MQCC_OK, MQRC_NONE);
}

CL_EXPORT void MQINQMP(MQHCONN Hconn, MQHMSG Hmsg, PMQVOID pInqPropOpts, PMQVOID pName, PMQVOID pPropDesc,
                       PMQLONG pType, MQLONG ValueLength, PMQVOID pValue, PMQLONG pDataLength, PMQLONG pCompCode,
                       PMQLONG pReason)
{
    MQLONG rc = Hconn == MQHC_UNASSOCIATED_HCONN ? MQRC_NONE : cl_conn_check(Hconn);
    size_t len = 0;
    if (rc == MQRC_NONE)
        rc = cl_check_struc(pInqPropOpts, CL_IMPO, &len);
    std::string pattern;
    if (rc == MQRC_NONE)
        rc = cl_charv_name(pName, &pattern);
    if (rc == MQRC_NONE && pPropDesc != nullptr)
        rc = cl_check_struc(pPropDesc, CL_PD, &len);
    if (rc == MQRC_NONE && pType == nullptr)
        rc = MQRC_PROPERTY_TYPE_ERROR;
    if (rc == MQRC_NONE && ValueLength < 0)
        rc = MQRC_BUFFER_LENGTH_ERROR;
    if (rc == MQRC_NONE && ValueLength > 0 && pValue == nullptr)
        rc = MQRC_BUFFER_ERROR;
    if (rc == MQRC_NONE && pDataLength == nullptr)
        rc = MQRC_DATA_LENGTH_ERROR;
    PMQIMPO impo = static_cast<PMQIMPO>(pInqPropOpts);
    // impo may be null when an earlier check failed, so its options are read only while rc is
    // MQRC_NONE. A walk of 0, with neither bit set, means starting from the first property.
    MQLONG walk = rc == MQRC_NONE ? impo->Options & (MQIMPO_INQ_NEXT | MQIMPO_INQ_PROP_UNDER_CURSOR) : 0;
    if (rc == MQRC_NONE && walk == (MQIMPO_INQ_NEXT | MQIMPO_INQ_PROP_UNDER_CURSOR))
        rc = MQRC_OPTIONS_ERROR;
    if (rc != MQRC_NONE)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    std::lock_guard<std::mutex> lock(cl_msgh_lock);
    ClMsgHandle* h = cl_msgh_find(Hmsg);
    if (h == nullptr)
        return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_HMSG_ERROR);
    long found = -1;
    if (walk == MQIMPO_INQ_PROP_UNDER_CURSOR) {
        // Refuses the call when nothing has been returned yet, or when the cursor no longer points
        // inside the list. The name pattern plays no part in this branch.
        if (h->cursor < 0 || h->cursor >= static_cast<long>(h->props.size()))
            return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_PROPERTY_NOT_AVAILABLE);
        found = h->cursor;
    } else {
        // Before the first inquiry the cursor is -1, so MQIMPO_INQ_NEXT then starts at index 0
        // just as a first inquiry does. With the cursor at 2 the search begins at 3.
        long from = walk == MQIMPO_INQ_NEXT ? h->cursor + 1 : 0;
        for (long i = from; i < static_cast<long>(h->props.size()); i++) {
            if (cl_name_matches(pattern, h->props[static_cast<size_t>(i)].name)) {
                found = i;
                break;
            }
        }
        // The cursor is left where it was when nothing matches, so the end of a walk does not lose
        // the position.
        if (found < 0)
            return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_PROPERTY_NOT_AVAILABLE);
    }
    // Moved before the name and value are copied out, so it also advances when a buffer turns out
    // too small. The caller then repeats with MQIMPO_INQ_PROP_UNDER_CURSOR; MQIMPO_INQ_NEXT would
    // skip the property.
    h->cursor = found;
    const WireProp& p = h->props[static_cast<size_t>(found)];
    // Type is read on input only to ask for a conversion (MQIMPO_CONVERT_TYPE); otherwise
    // whatever the caller left there (often the previous call's output) does not matter.
    *pType = p.type;
    if (pPropDesc != nullptr) {
        PMQPD pd = static_cast<PMQPD>(pPropDesc);
        pd->Support = p.support;
        pd->Context = p.context;
        pd->CopyOptions = p.copyOptions;
    }
    // Values are kept in UTF-8 and machine byte order; MQIMPO_CONVERT_VALUE asks for strings
    // in RequestedCCSID and numbers in RequestedEncoding. A string that cannot be converted
    // comes as it is, with a warning.
    std::vector<uint8_t> value = p.value;
    // What is reported when nothing gets converted: native encoding and CCSID 1208, which is
    // UTF-8. convWarn is kept apart from the final reason because a too-small buffer takes
    // precedence over it.
    MQLONG retEnc = MQENC_NATIVE, retCcsid = 1208, convWarn = MQRC_NONE;
    if (impo->Options & MQIMPO_CONVERT_VALUE) {
        MQLONG want = impo->RequestedCCSID;
        // Conversion works on a local copy, so the stored property stays in UTF-8 for later
        // inquiries and puts. MQCCSI_APPL, MQCCSI_Q_MGR and 1208 itself leave the string as it is.
        if (p.type == MQTYPE_STRING && want != MQCCSI_APPL && want != MQCCSI_Q_MGR && want != 1208) {
            std::vector<uint8_t> t;
            if (wire_convert_text(p.value.data(), p.value.size(), 1208, MQENC_NATIVE, want, impo->RequestedEncoding,
                                  &t) == MQRC_NONE) {
                value.swap(t);
                retCcsid = want;
            } else {
                convWarn = MQRC_PROP_VALUE_NOT_CONVERTED;
            }
        }
        int number = p.type == MQTYPE_INT16 || p.type == MQTYPE_INT32 || p.type == MQTYPE_INT64 ||
                     p.type == MQTYPE_FLOAT32 || p.type == MQTYPE_FLOAT64;
        MQLONG wantInt = impo->RequestedEncoding & MQENC_INTEGER_MASK;
        if (number && wantInt == MQENC_INTEGER_NORMAL) {
            // MQENC_INTEGER_NORMAL is big-endian, so the bytes are turned round: on a
            // little-endian machine the MQTYPE_INT32 value 1, held as 01 00 00 00, is returned as
            // 00 00 00 01.
            std::reverse(value.begin(), value.end());
            retEnc = impo->RequestedEncoding;
        }
    }
    impo->ReturnedEncoding = retEnc;
    impo->ReturnedCCSID = retCcsid;
    // The name is returned where ReturnedName points; too small a buffer gives the length needed.
    MQLONG reason = MQRC_NONE;
    MQCHARV* rn = &impo->ReturnedName;
    // With neither a pointer nor an offset the caller does not want the name, and ReturnedName is
    // left alone. Here the offset also counts from the start of the MQIMPO, as ReturnedName is a
    // field inside it.
    if (rn->VSPtr != nullptr || rn->VSOffset > 0) {
        char* dst = rn->VSPtr != nullptr ? static_cast<char*>(rn->VSPtr) : reinterpret_cast<char*>(impo) + rn->VSOffset;
        size_t room = rn->VSBufSize > 0 ? static_cast<size_t>(rn->VSBufSize) : 0;
        // A name that does not fit is cut at the buffer's size, and a VSBufSize of zero or less
        // counts as no room. No terminator is written, so the caller has to go by VSLength, which
        // gets the full length even when the name was cut.
        if (p.name.size() > room) {
            memcpy(dst, p.name.data(), room);
            reason = MQRC_PROPERTY_NAME_TOO_BIG;
        } else {
            memcpy(dst, p.name.data(), p.name.size());
        }
        rn->VSLength = static_cast<MQLONG>(p.name.size());
        rn->VSCCSID = 1208;
    }
    // Taken after any conversion, since that can change a string's length. The full length is
    // reported before the cut: a 10-byte value with a ValueLength of 4 copies 4 bytes, sets the
    // data length to 10 and ends in a warning.
    size_t n = value.size();
    *pDataLength = static_cast<MQLONG>(n);
    if (n > static_cast<size_t>(ValueLength)) {
        n = static_cast<size_t>(ValueLength);
        if (reason == MQRC_NONE)
            reason = MQRC_PROPERTY_VALUE_TOO_BIG;
    }
    // One call reports one reason: a cut name comes first, then a cut value, then a failed
    // conversion. Each of them is a warning, and the type, lengths and whatever fits are still
    // returned.
    if (reason == MQRC_NONE)
        reason = convWarn;
    if (n > 0)
        memcpy(pValue, value.data(), n);
    cl_set(pCompCode, pReason, reason == MQRC_NONE ? MQCC_OK : MQCC_WARNING, reason);
}

CL_EXPORT void MQDLTMP(MQHCONN Hconn, MQHMSG Hmsg, PMQVOID pDltPropOpts, PMQVOID pName, PMQLONG pCompCode,
                       PMQLONG pReason)
{
    MQLONG rc = Hconn == MQHC_UNASSOCIATED_HCONN ? MQRC_NONE : cl_conn_check(Hconn);
    size_t len = 0;
    if (rc == MQRC_NONE)
        rc = cl_check_struc(pDltPropOpts, CL_DMPO, &len);
    std::string name;
    if (rc == MQRC_NONE)
        rc = cl_charv_name(pName, &name);
    if (rc != MQRC_NONE)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    std::lock_guard<std::mutex> lock(cl_msgh_lock);
    ClMsgHandle* h = cl_msgh_find(Hmsg);
    if (h == nullptr)
        return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_HMSG_ERROR);
    // Deletes just the first match, even for a pattern such as "col%"; the caller repeats the call
    // to remove more.
    for (size_t i = 0; i < h->props.size(); i++) {
        if (cl_name_matches(name, h->props[i].name)) {
            h->props.erase(h->props.begin() + static_cast<long>(i));
            // Keeps a walk on course after the entries behind i shift down. With the cursor at 2,
            // deleting index 1 moves it to 1, the same property. Deleting index 2 itself also
            // moves it to 1, so MQIMPO_INQ_NEXT continues with the property that followed the
            // deleted one.
            if (h->cursor >= static_cast<long>(i))
                h->cursor--;
            return cl_set(pCompCode, pReason, MQCC_OK, MQRC_NONE);
        }
    }
    // Having nothing to delete is a warning here, whereas MQINQMP and MQMHBUF fail the call with
    // the same reason.
    cl_set(pCompCode, pReason, MQCC_WARNING, MQRC_PROPERTY_NOT_AVAILABLE);
}

CL_EXPORT void MQBUFMH(MQHCONN Hconn, MQHMSG Hmsg, PMQVOID pBufMsgHOpts, PMQVOID pMsgDesc, MQLONG BufferLength,
                       PMQVOID pBuffer, PMQLONG pDataLength, PMQLONG pCompCode, PMQLONG pReason)
{
    size_t len = 0;
    MQLONG rc = cl_msgh_call_begin(Hconn, Hmsg, pBufMsgHOpts, CL_BMHO, &len);
    if (rc == MQRC_NONE && (static_cast<PMQBMHO>(pBufMsgHOpts)->Options & ~MQBMHO_DELETE_PROPERTIES) != 0)
        rc = MQRC_OPTIONS_ERROR;
    if (rc == MQRC_NONE)
        rc = cl_check_buffer_args(pMsgDesc, BufferLength, pBuffer, pDataLength);
    if (rc != MQRC_NONE)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    PMQMD md = static_cast<PMQMD>(pMsgDesc);
    uint8_t* buf = static_cast<uint8_t*>(pBuffer);
    // An empty span stands in for a null buffer, which the checks above let through only with a
    // BufferLength of 0.
    std::span<const uint8_t> data(buf, buf != nullptr ? static_cast<size_t>(BufferLength) : 0);
    // Every MQRFH2 of the chain at the start of the buffer, each described by the one before
    // it (the first by the descriptor).
    WireProps found;
    size_t taken = 0;
    WireRfh2Next next;
    next.encoding = md->Encoding;
    next.ccsid = md->CodedCharSetId;
    memcpy(next.format, md->Format, sizeof next.format);
    // Format is a fixed, blank-padded field without a terminator, so it is compared over its whole
    // size. If the descriptor names another format the loop does not run, and the call succeeds
    // with nothing added to the handle.
    while (memcmp(next.format, MQFMT_RF_HEADER_2, sizeof next.format) == 0) {
        size_t headerLen = 0;
        WireRfh2Next after;
        // Headers are parsed into a local list before the handle is touched. An error in the
        // second header of a chain therefore leaves the handle, the buffer and the descriptor as
        // they were.
        rc = wire_rfh2_parse(data.subspan(taken), next.encoding, &found, &headerLen, &after);
        if (rc != MQRC_NONE)
            return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
        // taken is the offset of the next header, and next describes what lies there. When the
        // loop ends, they give the start and the format of the data behind the last header.
        taken += headerLen;
        next = after;
    }
    {
        std::lock_guard<std::mutex> lock(cl_msgh_lock);
        ClMsgHandle* h = cl_msgh_find(Hmsg);
        if (h == nullptr)
            return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_HMSG_ERROR);
        for (WireProp& p : found) {
            // Same rule as MQSETMP: an existing name gets the new value in its old place, others
            // go to the end. The search also sees properties added earlier in this loop, so if a
            // name occurs twice in the headers the later value wins.
            auto same = std::find_if(h->props.begin(), h->props.end(),
                                     [&p](const WireProp& old) { return old.name == p.name; });
            if (same != h->props.end())
                *same = std::move(p);
            else
                h->props.push_back(std::move(p));
        }
    }
    size_t left = static_cast<size_t>(BufferLength);
    // Without MQBMHO_DELETE_PROPERTIES, or with no header found, buffer and descriptor stay
    // unchanged and the data length returned is BufferLength.
    if (taken > 0 && (static_cast<PMQBMHO>(pBufMsgHOpts)->Options & MQBMHO_DELETE_PROPERTIES)) {
        // The headers leave the buffer; the descriptor then describes what was behind them.
        left -= taken;
        // Source and destination can overlap, hence memmove. With 200 bytes of which 72 are
        // headers, the last 128 move to the front and 128 is returned as the data length.
        memmove(buf, buf + taken, left);
        md->Encoding = next.encoding;
        md->CodedCharSetId = next.ccsid;
        memcpy(md->Format, next.format, sizeof md->Format);
    }
    *pDataLength = static_cast<MQLONG>(left);
    cl_set(pCompCode, pReason, MQCC_OK, MQRC_NONE);
}

CL_EXPORT void MQMHBUF(MQHCONN Hconn, MQHMSG Hmsg, PMQVOID pMsgHBufOpts, PMQVOID pName, PMQVOID pMsgDesc,
                       MQLONG BufferLength, PMQVOID pBuffer, PMQLONG pDataLength, PMQLONG pCompCode, PMQLONG pReason)
{
    size_t len = 0;
    MQLONG rc = cl_msgh_call_begin(Hconn, Hmsg, pMsgHBufOpts, CL_MHBO, &len);
    // pMsgHBufOpts has been checked only if rc is MQRC_NONE, so the options are not read from it
    // otherwise.
    MQLONG options = rc == MQRC_NONE ? static_cast<PMQMHBO>(pMsgHBufOpts)->Options : 0;
    // MQRFH2 is the one buffer format there is: it must be asked for.
    if (rc == MQRC_NONE && ((options & ~(MQMHBO_PROPERTIES_IN_MQRFH2 | MQMHBO_DELETE_PROPERTIES)) != 0 ||
                            (options & MQMHBO_PROPERTIES_IN_MQRFH2) == 0))
        rc = MQRC_OPTIONS_ERROR;
    std::string pattern;
    if (rc == MQRC_NONE)
        rc = cl_charv_name(pName, &pattern);
    if (rc == MQRC_NONE)
        rc = cl_check_buffer_args(pMsgDesc, BufferLength, pBuffer, pDataLength);
    if (rc != MQRC_NONE)
        return cl_set(pCompCode, pReason, MQCC_FAILED, rc);
    PMQMD md = static_cast<PMQMD>(pMsgDesc);
    // Held to the end of the call: the indexes collected in at must still fit the property list
    // when the deletion uses them.
    std::lock_guard<std::mutex> lock(cl_msgh_lock);
    ClMsgHandle* h = cl_msgh_find(Hmsg);
    if (h == nullptr)
        return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_HMSG_ERROR);
    // A name matches as the application set it or in its folder ("usr.%" takes "color").
    WireProps chosen;
    // Positions of the chosen properties, in ascending order because the list is walked once from
    // the front. The deletion at the end relies on that order.
    std::vector<size_t> at;
    for (size_t i = 0; i < h->props.size(); i++) {
        const std::string& name = h->props[i].name;
        if (cl_name_matches(pattern, name) || cl_name_matches(pattern, wire_prop_full_name(name))) {
            chosen.push_back(h->props[i]);
            at.push_back(i);
        }
    }
    *pDataLength = 0;
    // The data length was already set to 0, so a caller that gets no properties does not read a
    // stale length.
    if (chosen.empty())
        return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_PROPERTY_NOT_AVAILABLE);
    std::vector<uint8_t> rfh;
    // Takes the descriptor's encoding, CCSID and format as they are on entry, because the header
    // has to describe the data that follows it. This must come before the descriptor is changed
    // below.
    wire_rfh2_build(chosen, md->Encoding, md->CodedCharSetId, md->Format, &rfh);
    *pDataLength = static_cast<MQLONG>(rfh.size());
    // Too small a buffer gets what fits and the length it would need.
    size_t n = std::min(rfh.size(), static_cast<size_t>(BufferLength));
    if (n > 0)
        memcpy(pBuffer, rfh.data(), n);
    // Returns before the descriptor is altered or any property deleted, so the caller can retry
    // with a buffer of the length just reported. What the buffer holds at this point is a cut
    // header.
    if (n < rfh.size())
        return cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_PROPERTY_VALUE_TOO_BIG);
    // The descriptor now describes the MQRFH2 itself; the format it had before was passed on to
    // wire_rfh2_build.
    memcpy(md->Format, MQFMT_RF_HEADER_2, sizeof md->Format);
    md->Encoding = MQENC_NATIVE;
    if (options & MQMHBO_DELETE_PROPERTIES) {
        // Goes from the highest index down, so an erase does not shift the ones still to come. For
        // indexes 1 and 3, erasing 1 first would move the property at 3 to 2, and the second erase
        // would hit the wrong one.
        for (size_t k = at.size(); k-- > 0;)
            h->props.erase(h->props.begin() + static_cast<long>(at[k]));
        // Several entries may have gone from either side of the cursor, so the walk starts over
        // instead of the index being corrected as in MQDLTMP.
        h->cursor = -1;
    }
    cl_set(pCompCode, pReason, MQCC_OK, MQRC_NONE);
}

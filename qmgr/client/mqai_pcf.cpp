// Bags as PCF messages: the encoder (lists, reordering for the command's required
// parameters, inquiries as the command's attribute list, groups), the checked decoder (either
// byte order), and the calls built on them: mqBagToBuffer, mqBufferToBag, mqPutBag, mqGetBag.
#include "qmgr/client/client.h"
#include "qmgr/client/mqai.h"

#include <cstring>

namespace {

// The attribute-list parameter an inquiry of each command is sent as.
struct InquiryList {
    MQLONG command;
    MQLONG parameter;
};
// mqai_encode scans the rows until it meets command 0, so that row must stay last and a new
// inquiry goes above it. A command without a row cannot carry MQIACF_INQUIRY items: listParam
// stays 0 and the encoder answers MQRC_INQUIRY_COMMAND_ERROR.
const InquiryList INQUIRY_LISTS[] = {
    {MQCMD_INQUIRE_Q_MGR, MQIACF_Q_MGR_ATTRS},
    {MQCMD_INQUIRE_Q_MGR_STATUS, MQIACF_Q_MGR_STATUS_ATTRS},
    {MQCMD_INQUIRE_Q, MQIACF_Q_ATTRS},
    {MQCMD_INQUIRE_Q_STATUS, MQIACF_Q_STATUS_ATTRS},
    {MQCMD_INQUIRE_CHANNEL, MQIACF_CHANNEL_ATTRS},
    {MQCMD_INQUIRE_CHANNEL_STATUS, MQIACH_CHANNEL_INSTANCE_ATTRS},
    {MQCMD_INQUIRE_LISTENER, MQIACF_LISTENER_ATTRS},
    {MQCMD_INQUIRE_LISTENER_STATUS, MQIACF_LISTENER_STATUS_ATTRS},
    {MQCMD_INQUIRE_CLUSTER_Q_MGR, MQIACF_CLUSTER_Q_MGR_ATTRS},
    {MQCMD_INQUIRE_CONNECTION, MQIACF_CONNECTION_ATTRS},
    {MQCMD_INQUIRE_PROCESS, MQIACF_PROCESS_ATTRS},
    {MQCMD_INQUIRE_NAMELIST, MQIACF_NAMELIST_ATTRS},
    {MQCMD_INQUIRE_AUTH_INFO, MQIACF_AUTH_INFO_ATTRS},
    {MQCMD_INQUIRE_SERVICE, MQIACF_SERVICE_ATTRS},
    {MQCMD_INQUIRE_SERVICE_STATUS, MQIACF_SERVICE_STATUS_ATTRS},
    {MQCMD_INQUIRE_TOPIC, MQIACF_TOPIC_ATTRS},
    {MQCMD_INQUIRE_TOPIC_STATUS, MQIACF_TOPIC_STATUS_ATTRS},
    {MQCMD_INQUIRE_SUBSCRIPTION, MQIACF_SUB_ATTRS},
    {MQCMD_INQUIRE_SUB_STATUS, MQIACF_SUB_STATUS_ATTRS},
    {MQCMD_INQUIRE_CHLAUTH_RECS, MQIACF_CHLAUTH_ATTRS},
    {MQCMD_INQUIRE_COMM_INFO, MQIACF_COMM_INFO_ATTRS},
    {MQCMD_INQUIRE_AUTH_SERVICE, MQIACF_AUTH_SERVICE_ATTRS},
    {MQCMD_INQUIRE_PUBSUB_STATUS, MQIACF_PUBSUB_STATUS_ATTRS},
    {0, 0},
};

// The required parameters of each command, in the order the command server reads them.
struct Required {
    MQLONG command;
    // Shorter initialisers leave the rest 0. A row with three parameters, such as MQCMD_COPY_Q,
    // has no 0 after them, so loops over the array must also stop at index 3.
    MQLONG params[3];   // ended by 0
};
// Consulted only for a bag with MQCBO_REORDER_AS_REQUIRED. A command without a row is then sent in
// plain bag order with no check for missing parameters. The order inside params is the sending
// order, and the row with command 0 ends the scan.
const Required REQUIRED[] = {
    {MQCMD_INQUIRE_Q, {MQCA_Q_NAME}},
    {MQCMD_INQUIRE_Q_NAMES, {MQCA_Q_NAME}},
    {MQCMD_INQUIRE_Q_STATUS, {MQCA_Q_NAME}},
    {MQCMD_INQUIRE_CHANNEL, {MQCACH_CHANNEL_NAME}},
    {MQCMD_INQUIRE_CHANNEL_NAMES, {MQCACH_CHANNEL_NAME}},
    {MQCMD_INQUIRE_CHANNEL_STATUS, {MQCACH_CHANNEL_NAME}},
    {MQCMD_INQUIRE_LISTENER, {MQCACH_LISTENER_NAME}},
    {MQCMD_INQUIRE_LISTENER_STATUS, {MQCACH_LISTENER_NAME}},
    {MQCMD_INQUIRE_CLUSTER_Q_MGR, {MQCA_CLUSTER_Q_MGR_NAME}},
    {MQCMD_INQUIRE_CONNECTION, {MQBACF_GENERIC_CONNECTION_ID}},
    {MQCMD_INQUIRE_PROCESS, {MQCA_PROCESS_NAME}},
    {MQCMD_INQUIRE_NAMELIST, {MQCA_NAMELIST_NAME}},
    {MQCMD_PING_CHANNEL, {MQCACH_CHANNEL_NAME}},
    {MQCMD_CHANGE_Q, {MQCA_Q_NAME, MQIA_Q_TYPE}},
    {MQCMD_CREATE_Q, {MQCA_Q_NAME, MQIA_Q_TYPE}},
    {MQCMD_COPY_Q, {MQCACF_FROM_Q_NAME, MQCACF_TO_Q_NAME, MQIA_Q_TYPE}},
    {MQCMD_DELETE_Q, {MQCA_Q_NAME}},
    {MQCMD_CLEAR_Q, {MQCA_Q_NAME}},
    {MQCMD_RESET_Q_STATS, {MQCA_Q_NAME}},
    {MQCMD_RESET_CHANNEL, {MQCACH_CHANNEL_NAME}},
    {MQCMD_RESOLVE_CHANNEL, {MQCACH_CHANNEL_NAME, MQIACH_IN_DOUBT}},
    {MQCMD_START_CHANNEL, {MQCACH_CHANNEL_NAME}},
    {MQCMD_STOP_CHANNEL, {MQCACH_CHANNEL_NAME}},
    {MQCMD_START_CHANNEL_LISTENER, {MQCACH_LISTENER_NAME}},
    {MQCMD_STOP_CHANNEL_LISTENER, {MQCACH_LISTENER_NAME}},
    {MQCMD_ESCAPE, {MQIACF_ESCAPE_TYPE, MQCACF_ESCAPE_TEXT}},
    {0, {0}},
};

// ---- Writing (native encoding) ----

struct Out {
    // Borrowed from the caller. align() works from the total size of this buffer, so writing must
    // begin at a multiple of 4; mqai_encode begins with an empty one.
    std::vector<uint8_t>* buf;
    void i32(MQLONG v) { put(&v, sizeof v); }
    void i64(MQINT64 v) { put(&v, sizeof v); }
    // Copies the host's own representation of the value, which is what makes the output native
    // encoding: nothing is swapped on the way out.
    void put(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        buf->insert(buf->end(), b, b + n);
    }
    // Text padded with `pad` to `width`, then with zeros to a multiple of 4 (the structure's
    // length is rounded up; the padding belongs to no value).
    void text(const std::string& s, size_t width, char pad)
    {
        // width must not be less than s.size(), because the subtraction is unsigned and would
        // wrap. Callers pass either the string's own size or the longest size of the run. The
        // zeros up to a multiple of 4 are added by align(), once per structure.
        put(s.data(), s.size());
        buf->insert(buf->end(), width - s.size(), static_cast<uint8_t>(pad));
    }
    // With 34 bytes in the buffer it adds 2; with 36 the inner part gives 4 and the outer % 4
    // turns that into 0.
    void align() { buf->insert(buf->end(), (4 - buf->size() % 4) % 4, 0); }
};

// Gives the length written into a structure's header, so it must agree with the bytes align()
// really adds: round4(25) is 28, and 25 bytes of structure get 3 zeros. The agreement holds
// because each structure starts on a multiple of 4.
size_t round4(size_t n) { return (n + 3) & ~static_cast<size_t>(3); }

// Writes the user items of `items` (already in sending order) as PCF structures. Returns
// MQRC_NONE and adds the number of structures to *count, or the reason.
MQLONG write_items(const std::vector<const MqaiItem*>& items, MQLONG options, int depth, Out* o, MQLONG* count,
                   int* needV3)
{
    // There is no increment here: the loop moves on by run at the bottom, since one structure may
    // use up several items.
    for (size_t i = 0; i < items.size();) {
        const MqaiItem* it = items[i];
        // Only neighbours are merged. Selectors A, A, B, A become a list of two, a single B and a
        // single A, so the order of the bag survives.
        size_t run = 1;
        if (options & MQCBO_LIST_FORM_ALLOWED)
            while (i + run < items.size() && items[i + run]->selector == it->selector &&
                   items[i + run]->type == it->type)
                run++;
        // Byte strings, filters and bags are written one structure per item, even when neighbours
        // share a selector.
        if (it->type != MQITEM_INTEGER && it->type != MQITEM_STRING && it->type != MQITEM_INTEGER64)
            run = 1;
        (*count)++;
        // Each case writes its fields in the exact order of the PCF structure, type and total
        // length first. read_params reads the same fields by offset, so a change to one side needs
        // the same change on the other.
        switch (it->type) {
        case MQITEM_INTEGER:
            if (run == 1) {
                o->i32(MQCFT_INTEGER), o->i32(MQCFIN_STRUC_LENGTH), o->i32(it->selector);
                o->i32(static_cast<MQLONG>(it->value));
            } else {
                // The length covers the fixed part and the values: three integers give 16 + 4 * 3
                // = 28 bytes.
                o->i32(MQCFT_INTEGER_LIST), o->i32(static_cast<MQLONG>(MQCFIL_STRUC_LENGTH_FIXED + 4 * run));
                o->i32(it->selector), o->i32(static_cast<MQLONG>(run));
                for (size_t k = 0; k < run; k++)
                    o->i32(static_cast<MQLONG>(items[i + k]->value));
            }
            break;
        case MQITEM_INTEGER64:
            *needV3 = 1;
            if (run == 1) {
                // The 0 after the selector is the reserved word. It puts the 64-bit value at
                // offset 16, where read_params looks for it.
                o->i32(MQCFT_INTEGER64), o->i32(MQCFIN64_STRUC_LENGTH), o->i32(it->selector), o->i32(0);
                o->i64(it->value);
            } else {
                o->i32(MQCFT_INTEGER64_LIST), o->i32(static_cast<MQLONG>(MQCFIL64_STRUC_LENGTH_FIXED + 8 * run));
                o->i32(it->selector), o->i32(static_cast<MQLONG>(run));
                for (size_t k = 0; k < run; k++)
                    o->i64(items[i + k]->value);
            }
            break;
        case MQITEM_STRING:
            if (run == 1) {
                // The structure length is rounded but the string length is exact, so the reader
                // can tell text from padding. Five characters give 20 + 5 = 25, rounded to 28,
                // with a string length of 5 and 3 zero bytes after the text.
                o->i32(MQCFT_STRING), o->i32(static_cast<MQLONG>(round4(MQCFST_STRUC_LENGTH_FIXED + it->data.size())));
                o->i32(it->selector), o->i32(it->ccsid), o->i32(static_cast<MQLONG>(it->data.size()));
                o->text(it->data, it->data.size(), ' ');
            } else {
                // A string list holds strings of one length: the longest, the others blank-padded.
                size_t width = 0;
                // Values of 2 and 5 characters give a width of 5: 24 + 10 = 34 bytes, rounded to
                // 36. The shorter value travels with 3 blanks, and read_params keeps them when it
                // decodes the list.
                for (size_t k = 0; k < run; k++)
                    width = std::max(width, items[i + k]->data.size());
                // Padding multiplies the longest value by the run, so one long string among many
                // short ones can need far more room than the bag itself. The product is bounded
                // before any of this structure is written.
                if (width * run > static_cast<size_t>(MQAI_MAX_VALUE_LENGTH))
                    return MQRC_STORAGE_NOT_AVAILABLE;
                o->i32(MQCFT_STRING_LIST), o->i32(static_cast<MQLONG>(round4(MQCFSL_STRUC_LENGTH_FIXED + width * run)));
                // A list has a single CCSID field, filled from the first item of the run.
                o->i32(it->selector), o->i32(it->ccsid), o->i32(static_cast<MQLONG>(run));
                o->i32(static_cast<MQLONG>(width));
                for (size_t k = 0; k < run; k++)
                    o->text(items[i + k]->data, width, ' ');
            }
            break;
        case MQITEM_BYTE_STRING:
            o->i32(MQCFT_BYTE_STRING), o->i32(static_cast<MQLONG>(round4(MQCFBS_STRUC_LENGTH_FIXED + it->data.size())));
            o->i32(it->selector), o->i32(static_cast<MQLONG>(it->data.size()));
            o->text(it->data, it->data.size(), 0);
            break;
        case MQITEM_INTEGER_FILTER:
            *needV3 = 1;
            o->i32(MQCFT_INTEGER_FILTER), o->i32(MQCFIF_STRUC_LENGTH), o->i32(it->selector), o->i32(it->op);
            o->i32(static_cast<MQLONG>(it->value));
            break;
        case MQITEM_STRING_FILTER:
            *needV3 = 1;
            o->i32(MQCFT_STRING_FILTER), o->i32(static_cast<MQLONG>(round4(MQCFSF_STRUC_LENGTH_FIXED + it->data.size())));
            o->i32(it->selector), o->i32(it->op), o->i32(it->ccsid), o->i32(static_cast<MQLONG>(it->data.size()));
            o->text(it->data, it->data.size(), ' ');
            break;
        case MQITEM_BYTE_STRING_FILTER:
            *needV3 = 1;
            o->i32(MQCFT_BYTE_STRING_FILTER);
            o->i32(static_cast<MQLONG>(round4(MQCFBF_STRUC_LENGTH_FIXED + it->data.size())));
            o->i32(it->selector), o->i32(it->op), o->i32(static_cast<MQLONG>(it->data.size()));
            o->text(it->data, it->data.size(), 0);
            break;
        case MQITEM_BAG: {
            *needV3 = 1;
            // The item holds a handle, not a pointer, so the inner bag is looked up at the time of
            // encoding. This is one reason the callers of mqai_encode hold mqai_lock throughout
            // the call.
            const MqaiBag* inner = mqai_find(static_cast<MQHBAG>(it->value));
            if (inner == nullptr)
                return MQRC_HBAG_ERROR;
            // The top bag is at depth 0, so at most MQAI_MAX_DEPTH groups can lie inside one
            // another. read_params applies the same limit, so the nesting written here can also be
            // read back.
            if (inner->system || depth >= MQAI_MAX_DEPTH)
                return MQRC_NESTED_BAG_NOT_SUPPORTED;
            o->i32(MQCFT_GROUP), o->i32(MQCFGR_STRUC_LENGTH), o->i32(it->selector);
            // An offset is kept rather than a pointer, because appending the members can
            // reallocate the buffer. The 0 written next holds the place until the member count is
            // known.
            size_t countAt = o->buf->size();
            o->i32(0);
            std::vector<const MqaiItem*> members;
            for (const MqaiItem& m : inner->items)
                members.push_back(&m);
            // A fresh counter is needed because a group counts as one structure for its parent.
            // One integer beside a group of three gives 2 in the header and 3 in the group, not 5.
            MQLONG n = 0;
            // The inner bag's own options decide whether its items may form lists. needV3 is
            // shared, so a filter or 64-bit integer deep inside still raises the version of the
            // whole message.
            MQLONG rc = write_items(members, inner->options, depth + 1, o, &n, needV3);
            if (rc != MQRC_NONE)
                return rc;
            memcpy(o->buf->data() + countAt, &n, sizeof n);
            break;
        }
        default:
            return MQRC_ITEM_TYPE_ERROR;
        }
        // The one place where padding is added, for all types. After a group it adds nothing,
        // since its members have already been aligned.
        o->align();
        i += run;
    }
    return MQRC_NONE;
}

// ---- Reading (either byte order) ----

struct In {
    // Borrowed bytes that must outlive the reader. i32 and i64 take offsets from the start of the
    // message and check no bounds, so the caller has to compare with n first. off is the next
    // unread structure and is shared by all levels of read_params.
    const uint8_t* p;
    size_t n;
    size_t off = 0;
    int swap = 0;
    MQLONG i32(size_t at) const
    {
        uint32_t v;
        // Copied rather than read through a cast pointer, because the offset need not be aligned:
        // read_params accepts structure lengths that are not multiples of 4.
        memcpy(&v, p + at, sizeof v);
        if (swap)
            v = __builtin_bswap32(v);
        return static_cast<MQLONG>(v);
    }
    MQINT64 i64(size_t at) const
    {
        uint64_t v;
        memcpy(&v, p + at, sizeof v);
        if (swap)
            v = __builtin_bswap64(v);
        return static_cast<MQINT64>(v);
    }
};

// Appends a decoded item: the receiving bag's selector check and one type per selector.
MQLONG push_decoded(MqaiBag* b, MqaiItem&& it)
{
    // An integer under a negative selector skips the check; everything else has to pass
    // mqai_check_user_selector for the receiving bag.
    if (it.selector >= 0 || it.type != MQITEM_INTEGER) {
        MQLONG rc = mqai_check_user_selector(b, it.selector, it.type);
        if (rc != MQRC_NONE)
            return rc;
    }
    // Comparing with the first item of the same selector is enough: decoding starts from a cleared
    // or new bag and adds items only through here, so earlier items of one selector already agree
    // in type.
    for (const MqaiItem& e : b->items)
        if (e.selector == it.selector) {
            if (e.type != it.type)
                return MQRC_INCONSISTENT_ITEM_TYPE;
            break;
        }
    // The item is moved only on this successful path. On an error return it is in no bag, and the
    // group case in read_params has to destroy the bag behind it.
    b->items.push_back(std::move(it));
    return MQRC_NONE;
}

MqaiItem make(MQLONG sel, MQLONG type)
{
    MqaiItem it;
    it.selector = sel;
    it.type = type;
    return it;
}

// The most values one list structure may carry into a bag.
constexpr MQLONG MQAI_MAX_LIST_ITEMS = 65536;

// Reads `count` parameter structures into b. Returns MQRC_NONE or the reason.
MQLONG read_params(MqaiBag* b, In* in, MQLONG count, int depth)
{
    if (count < 0)
        return MQRC_BAG_CONVERSION_ERROR;
    for (MQLONG k = 0; k < count; k++) {
        // Cannot wrap: off grows only by lengths already found to fit in what was left, and
        // mqai_decode starts it after a header it has checked to be there.
        size_t left = in->n - in->off;
        if (left < 8)
            return MQRC_BAG_CONVERSION_ERROR;
        size_t at = in->off;
        MQLONG type = in->i32(at);
        MQLONG slen = in->i32(at + 4);
        // The 12 bytes cover type, length and selector, so the selector can be read below. The
        // signed comparison comes first and also rejects negative lengths before the cast to
        // size_t would make them huge.
        if (slen < 12 || static_cast<size_t>(slen) > left)
            return MQRC_BAG_CONVERSION_ERROR;
        size_t len = static_cast<size_t>(slen);
        MQLONG sel = in->i32(at + 8);
        MQLONG rc = MQRC_NONE;
        // Each case checks the structure's fixed part and its counted part against its length.
        switch (type) {
        case MQCFT_INTEGER: {
            if (len < MQCFIN_STRUC_LENGTH)
                return MQRC_BAG_CONVERSION_ERROR;
            MqaiItem it = make(sel, MQITEM_INTEGER);
            it.value = in->i32(at + 12);
            rc = push_decoded(b, std::move(it));
            break;
        }
        case MQCFT_INTEGER64: {
            if (len < MQCFIN64_STRUC_LENGTH)
                return MQRC_BAG_CONVERSION_ERROR;
            MqaiItem it = make(sel, MQITEM_INTEGER64);
            it.value = in->i64(at + 16);
            rc = push_decoded(b, std::move(it));
            break;
        }
        case MQCFT_INTEGER_LIST:
        case MQCFT_INTEGER64_LIST: {
            // Both kinds of list have the same 16-byte fixed part, which is why the MQCFIL length
            // serves for the 8-byte values too.
            size_t width = type == MQCFT_INTEGER_LIST ? 4 : 8;
            if (len < MQCFIL_STRUC_LENGTH_FIXED)
                return MQRC_BAG_CONVERSION_ERROR;
            MQLONG n = in->i32(at + 12);
            // The product is formed in 64 bits so that a large count cannot overflow past the
            // check. A 28-byte structure has 12 bytes of values: room for three 4-byte integers or
            // one 8-byte integer. A count of 0 is accepted and adds no item.
            if (n < 0 || static_cast<uint64_t>(n) * width > len - MQCFIL_STRUC_LENGTH_FIXED)
                return MQRC_BAG_CONVERSION_ERROR;
            for (MQLONG v = 0; v < n && rc == MQRC_NONE; v++) {
                size_t vat = at + MQCFIL_STRUC_LENGTH_FIXED + static_cast<size_t>(v) * width;
                MqaiItem it = make(sel, width == 4 ? MQITEM_INTEGER : MQITEM_INTEGER64);
                it.value = width == 4 ? in->i32(vat) : in->i64(vat);
                rc = push_decoded(b, std::move(it));
            }
            break;
        }
        case MQCFT_STRING: {
            if (len < MQCFST_STRUC_LENGTH_FIXED)
                return MQRC_BAG_CONVERSION_ERROR;
            MQLONG sl = in->i32(at + 16);
            // The string may be shorter than the room for it, and the rest is skipped as padding:
            // a 28-byte structure has room for 8 bytes, and a string length of 5 leaves 3 unread.
            if (sl < 0 || static_cast<size_t>(sl) > len - MQCFST_STRUC_LENGTH_FIXED)
                return MQRC_BAG_CONVERSION_ERROR;
            MqaiItem it = make(sel, MQITEM_STRING);
            // The CCSID is stored beside the raw bytes; the text is not converted here.
            it.ccsid = in->i32(at + 12);
            it.data.assign(reinterpret_cast<const char*>(in->p + at + MQCFST_STRUC_LENGTH_FIXED), static_cast<size_t>(sl));
            rc = push_decoded(b, std::move(it));
            break;
        }
        case MQCFT_STRING_LIST: {
            if (len < MQCFSL_STRUC_LENGTH_FIXED)
                return MQRC_BAG_CONVERSION_ERROR;
            MQLONG ccsid = in->i32(at + 12), n = in->i32(at + 16), sl = in->i32(at + 20);
            // Strings of length 0 take no bytes: their number needs a bound of its own, or a
            // 24-byte structure could ask for billions of items.
            if (n < 0 || sl < 0 || n > MQAI_MAX_LIST_ITEMS ||
                static_cast<uint64_t>(n) * static_cast<uint64_t>(sl) > len - MQCFSL_STRUC_LENGTH_FIXED)
                return MQRC_BAG_CONVERSION_ERROR;
            for (MQLONG v = 0; v < n && rc == MQRC_NONE; v++) {
                MqaiItem it = make(sel, MQITEM_STRING);
                it.ccsid = ccsid;
                it.data.assign(reinterpret_cast<const char*>(in->p + at + MQCFSL_STRUC_LENGTH_FIXED +
                                                             static_cast<size_t>(v) * static_cast<size_t>(sl)),
                               static_cast<size_t>(sl));
                rc = push_decoded(b, std::move(it));
            }
            break;
        }
        case MQCFT_BYTE_STRING: {
            if (len < MQCFBS_STRUC_LENGTH_FIXED)
                return MQRC_BAG_CONVERSION_ERROR;
            MQLONG sl = in->i32(at + 12);
            if (sl < 0 || static_cast<size_t>(sl) > len - MQCFBS_STRUC_LENGTH_FIXED)
                return MQRC_BAG_CONVERSION_ERROR;
            MqaiItem it = make(sel, MQITEM_BYTE_STRING);
            it.data.assign(reinterpret_cast<const char*>(in->p + at + MQCFBS_STRUC_LENGTH_FIXED), static_cast<size_t>(sl));
            rc = push_decoded(b, std::move(it));
            break;
        }
        case MQCFT_INTEGER_FILTER: {
            if (len < MQCFIF_STRUC_LENGTH)
                return MQRC_BAG_CONVERSION_ERROR;
            MqaiItem it = make(sel, MQITEM_INTEGER_FILTER);
            it.op = in->i32(at + 12);
            it.value = in->i32(at + 16);
            rc = push_decoded(b, std::move(it));
            break;
        }
        case MQCFT_STRING_FILTER: {
            if (len < MQCFSF_STRUC_LENGTH_FIXED)
                return MQRC_BAG_CONVERSION_ERROR;
            MQLONG sl = in->i32(at + 20);
            if (sl < 0 || static_cast<size_t>(sl) > len - MQCFSF_STRUC_LENGTH_FIXED)
                return MQRC_BAG_CONVERSION_ERROR;
            MqaiItem it = make(sel, MQITEM_STRING_FILTER);
            it.op = in->i32(at + 12);
            it.ccsid = in->i32(at + 16);
            it.data.assign(reinterpret_cast<const char*>(in->p + at + MQCFSF_STRUC_LENGTH_FIXED), static_cast<size_t>(sl));
            rc = push_decoded(b, std::move(it));
            break;
        }
        case MQCFT_BYTE_STRING_FILTER: {
            if (len < MQCFBF_STRUC_LENGTH_FIXED)
                return MQRC_BAG_CONVERSION_ERROR;
            MQLONG sl = in->i32(at + 16);
            if (sl < 0 || static_cast<size_t>(sl) > len - MQCFBF_STRUC_LENGTH_FIXED)
                return MQRC_BAG_CONVERSION_ERROR;
            MqaiItem it = make(sel, MQITEM_BYTE_STRING_FILTER);
            it.op = in->i32(at + 12);
            it.data.assign(reinterpret_cast<const char*>(in->p + at + MQCFBF_STRUC_LENGTH_FIXED), static_cast<size_t>(sl));
            rc = push_decoded(b, std::move(it));
            break;
        }
        case MQCFT_GROUP: {
            // The group's members follow its 16-byte structure.
            if (len < MQCFGR_STRUC_LENGTH || depth >= MQAI_MAX_DEPTH)
                return MQRC_BAG_CONVERSION_ERROR;
            // A negative count is caught on entry to the nested read_params. One that is too large
            // fails there when the data runs out.
            MQLONG members = in->i32(at + 12);
            MqaiBag* inner = mqai_new_bag(MQCBO_GROUP_BAG, 1);
            if (inner == nullptr)
                return MQRC_STORAGE_NOT_AVAILABLE;
            inner->nested = 1;
            MqaiItem it = make(sel, MQITEM_BAG);
            it.value = inner->handle;
            it.owned = 1;
            MQHBAG innerHandle = inner->handle;
            // The group joins its parent before its members are read. If it is refused it belongs
            // to no bag and is destroyed here; if a member fails later it already hangs in the
            // parent, and mqai_decode clears the top bag.
            rc = push_decoded(b, std::move(it));
            if (rc != MQRC_NONE) {
                mqai_destroy(innerHandle);
                return rc;
            }
            // The nested call has to start just after the group structure, at its first member, so
            // off is moved before the recursion and not after it.
            in->off = at + len;
            rc = read_params(inner, in, members, depth + 1);
            if (rc != MQRC_NONE)
                return rc;
            // Skips the advance at the bottom of the loop. The nested call has left off after the
            // last member, and setting it to at + len would read the members a second time as
            // parameters of this bag.
            continue;
        }
        default:
            // One unknown structure type refuses the whole message; it is not stepped over.
            return MQRC_BAG_CONVERSION_ERROR;
        }
        if (rc != MQRC_NONE)
            return rc;
        in->off = at + len;
    }
    return MQRC_NONE;
}

int host_big_endian()
{
    return __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
}

}  // namespace

// Needs a non-null bag and mqai_lock held by the caller. *out is replaced on success and untouched
// on failure. Required parameters go first, then items before the first inquiry, the attribute
// list, and the rest. With reordering, an MQCMD_INQUIRE_Q bag of inquiry MQCA_Q_DESC, MQIA_Q_TYPE,
// MQCA_Q_NAME is sent as MQCA_Q_NAME, an MQIACF_Q_ATTRS list holding MQCA_Q_DESC, then
// MQIA_Q_TYPE.
MQLONG mqai_encode(const MqaiBag* b, MQLONG command, std::vector<uint8_t>* out)
{
    // Inquiries become one attribute list; the command must be an inquiry to have one.
    MQLONG listParam = 0;
    for (const InquiryList* r = INQUIRY_LISTS; r->command != 0; r++)
        if (r->command == command)
            listParam = r->parameter;
    std::vector<MqaiItem> inquiries;
    for (const MqaiItem& it : b->items) {
        if (it.selector != MQIACF_INQUIRY)
            continue;
        if (it.type != MQITEM_INTEGER)
            return MQRC_SELECTOR_WRONG_TYPE;
        inquiries.push_back(it);
        inquiries.back().selector = listParam;
    }
    // Checked only when there are inquiries, so commands missing from INQUIRY_LISTS still encode
    // normally without them.
    if (!inquiries.empty() && listParam == 0)
        return MQRC_INQUIRY_COMMAND_ERROR;

    // With reordering, the command's required parameters go first, and must all be there.
    const Required* req = nullptr;
    if (b->options & MQCBO_REORDER_AS_REQUIRED)
        for (const Required* r = REQUIRED; r->command != 0; r++)
            if (r->command == command)
                req = r;
    // Answers 0 for every selector when req is null, so without reordering, or for a command not
    // in REQUIRED, no item is held back from the loop below.
    auto is_required = [req](MQLONG sel) {
        for (int k = 0; req != nullptr && k < 3 && req->params[k] != 0; k++)
            if (req->params[k] == sel)
                return 1;
        return 0;
    };
    std::vector<const MqaiItem*> head, tail;
    for (int k = 0; req != nullptr && k < 3 && req->params[k] != 0; k++) {
        // The growth of head during one pass is the number of items found for this parameter: none
        // means it is missing, more than one that it is not unique.
        size_t before = head.size();
        for (const MqaiItem& it : b->items)
            if (it.selector == req->params[k])
                head.push_back(&it);
        if (head.size() == before)
            return MQRC_PARAMETER_MISSING;
        if (head.size() > before + 1)   // each required parameter is a single value
            return MQRC_SELECTOR_NOT_UNIQUE;
    }
    // The rest in bag order; the attribute list takes the place of the first inquiry.
    int seenInquiry = 0;
    // Required items are already in head and are skipped here. Later inquiries are dropped too,
    // since all of them were gathered into the one list above.
    for (const MqaiItem& it : b->items) {
        if (it.selector == MQIACF_INQUIRY)
            seenInquiry = 1;
        else if (!is_required(it.selector))
            (seenInquiry ? tail : head).push_back(&it);
    }

    // Built apart from the header, because the parameter count and the need for version 3 are
    // known only after all items are written.
    std::vector<uint8_t> body;
    Out o{&body};
    MQLONG count = 0;
    int needV3 = 0;
    MQLONG rc = write_items(head, b->options, 0, &o, &count, &needV3);
    if (rc == MQRC_NONE && !inquiries.empty()) {
        // Always a list, even of one selector.
        o.i32(MQCFT_INTEGER_LIST), o.i32(static_cast<MQLONG>(MQCFIL_STRUC_LENGTH_FIXED + 4 * inquiries.size()));
        o.i32(listParam), o.i32(static_cast<MQLONG>(inquiries.size()));
        for (const MqaiItem& it : inquiries)
            o.i32(static_cast<MQLONG>(it.value));
        count++;
    }
    // A separate call from the one for head, so a run of equal selectors never joins across the
    // attribute list.
    if (rc == MQRC_NONE)
        rc = write_items(tail, b->options, 0, &o, &count, &needV3);
    if (rc != MQRC_NONE)
        return rc;

    MQCFH h = {MQCFH_DEFAULT};
    // System selectors are negative and count down from -1, so -selector - 1 turns them into array
    // indexes: -2 lands in slot 1.
    h.Type = b->sys[-MQIASY_TYPE - 1];
    h.Version = b->sys[-MQIASY_VERSION - 1];
    // Raises the version in the message only. The bag keeps its own value, and a higher one set
    // there is left as it is.
    if (needV3 && h.Version < MQCFH_VERSION_3)
        h.Version = MQCFH_VERSION_3;
    // Comes from the argument, not the bag: mqExecute passes the caller's command, while
    // mqBagToBuffer and mqPutBag pass the one stored in the bag.
    h.Command = command;
    h.MsgSeqNumber = b->sys[-MQIASY_MSG_SEQ_NUMBER - 1];
    h.Control = b->sys[-MQIASY_CONTROL - 1];
    h.CompCode = b->sys[-MQIASY_COMP_CODE - 1];
    h.Reason = b->sys[-MQIASY_REASON - 1];
    h.ParameterCount = count;
    out->resize(sizeof h);
    memcpy(out->data(), &h, sizeof h);
    out->insert(out->end(), body.begin(), body.end());
    return MQRC_NONE;
}

// Replaces the contents of b with the message. The bag is emptied before the header is checked, so
// its old items are lost even when the data is refused. The caller holds mqai_lock and passes the
// encoding from the message descriptor, or MQENC_NATIVE when there is none.
MQLONG mqai_decode(MqaiBag* b, const uint8_t* data, size_t length, MQLONG encoding)
{
    In in{data, length};
    // Only the integer part of the encoding matters here. An undefined or other value leaves swap
    // at 0, so the data is read in the host's order.
    MQLONG ints = encoding & MQENC_INTEGER_MASK;
    if (ints == MQENC_INTEGER_NORMAL)
        in.swap = !host_big_endian();
    else if (ints == MQENC_INTEGER_REVERSED)
        in.swap = host_big_endian();
    mqai_clear(b);
    // The length test must come before the read at offset 4. The structure length also shows up a
    // wrong byte order: 36 read the other way round is 603979776, and the message is refused.
    if (data == nullptr || length < MQCFH_STRUC_LENGTH || in.i32(4) != MQCFH_STRUC_LENGTH)
        return MQRC_BAG_CONVERSION_ERROR;
    b->sys[-MQIASY_TYPE - 1] = in.i32(0);
    b->sys[-MQIASY_VERSION - 1] = in.i32(8);
    b->sys[-MQIASY_COMMAND - 1] = in.i32(12);
    b->sys[-MQIASY_MSG_SEQ_NUMBER - 1] = in.i32(16);
    b->sys[-MQIASY_CONTROL - 1] = in.i32(20);
    b->sys[-MQIASY_COMP_CODE - 1] = in.i32(24);
    b->sys[-MQIASY_REASON - 1] = in.i32(28);
    // The header has no CCSID, so that system item is not set here; mqGetBag and mqExecute fill it
    // from the message descriptor afterwards.
    in.off = MQCFH_STRUC_LENGTH;
    // Offset 32 is the parameter count, the last field of the 36-byte header. Bytes after the last
    // counted structure are not looked at.
    MQLONG rc = read_params(b, &in, in.i32(32), 0);
    if (rc != MQRC_NONE)
        mqai_clear(b);
    return rc;
}

// For calls that define no options of their own: no bag or an empty one passes, and any item at
// all is an error. It looks up a handle, so the caller must hold mqai_lock.
MQLONG mqai_check_reserved_options(MQHBAG options)
{
    if (options == MQHB_NONE)
        return MQRC_NONE;
    const MqaiBag* b = mqai_find(options);
    if (b == nullptr)
        return MQRC_HBAG_ERROR;
    return b->items.empty() ? MQRC_NONE : MQRC_OPTIONS_ERROR;
}

CL_EXPORT void mqBagToBuffer(MQHBAG OptionsBag, MQHBAG DataBag, MQLONG BufferLength, PMQVOID pBuffer,
                             PMQLONG pDataLength, PMQLONG pCompCode, PMQLONG pReason)
{
    auto lock = mqai_lock();
    const MqaiBag* b = mqai_find(DataBag);
    // The checks run in order and each needs rc still MQRC_NONE, so the first failure is the one
    // reported and b is not used while null.
    MQLONG rc = mqai_check_reserved_options(OptionsBag);
    if (rc == MQRC_NONE && b == nullptr)
        rc = MQRC_HBAG_ERROR;
    if (rc == MQRC_NONE && pDataLength == nullptr)
        rc = MQRC_DATA_LENGTH_ERROR;
    if (rc == MQRC_NONE && BufferLength < 0)
        rc = MQRC_BUFFER_LENGTH_ERROR;
    std::vector<uint8_t> out;
    if (rc == MQRC_NONE)
        rc = mqai_encode(b, b->sys[-MQIASY_COMMAND - 1], &out);
    // The length is stored before the buffer is judged, so a call with BufferLength 0 fails with
    // MQRC_BUFFER_LENGTH_ERROR but tells the caller how much room to provide. Nothing is copied
    // unless the whole message fits.
    if (rc == MQRC_NONE) {
        *pDataLength = static_cast<MQLONG>(out.size());
        if (out.size() > static_cast<size_t>(BufferLength))
            rc = MQRC_BUFFER_LENGTH_ERROR;
        else if (pBuffer == nullptr)
            rc = MQRC_BUFFER_ERROR;
        else
            memcpy(pBuffer, out.data(), out.size());
    }
    cl_set(pCompCode, pReason, cl_cc_of(rc), rc);
}

CL_EXPORT void mqBufferToBag(MQHBAG OptionsBag, MQLONG BufferLength, PMQVOID pBuffer, MQHBAG DataBag,
                             PMQLONG pCompCode, PMQLONG pReason)
{
    auto lock = mqai_lock();
    MqaiBag* b = mqai_find(DataBag);
    MQLONG rc = mqai_check_reserved_options(OptionsBag);
    if (rc == MQRC_NONE && b == nullptr)
        rc = MQRC_HBAG_ERROR;
    if (rc == MQRC_NONE && b->system)
        rc = MQRC_SYSTEM_BAG_NOT_ALTERABLE;
    if (rc == MQRC_NONE && BufferLength < 0)
        rc = MQRC_BUFFER_LENGTH_ERROR;
    // A null buffer with length 0 gets through here and is refused by mqai_decode, which has by
    // then emptied the bag.
    if (rc == MQRC_NONE && pBuffer == nullptr && BufferLength > 0)
        rc = MQRC_BUFFER_ERROR;
    // There is no message descriptor in this call to name the byte order, so the data is taken to
    // be in the host's.
    if (rc == MQRC_NONE)
        rc = mqai_decode(b, static_cast<const uint8_t*>(pBuffer), static_cast<size_t>(BufferLength), MQENC_NATIVE);
    cl_set(pCompCode, pReason, cl_cc_of(rc), rc);
}

// The formats a bag travels in.
static int pcf_format(const MQCHAR8 f)
{
    // The names are blank-padded to their full width with no ending zero, so the whole width is
    // compared and strcmp would not do.
    return memcmp(f, MQFMT_ADMIN, MQ_FORMAT_LENGTH) == 0 || memcmp(f, MQFMT_EVENT, MQ_FORMAT_LENGTH) == 0 ||
           memcmp(f, MQFMT_PCF, MQ_FORMAT_LENGTH) == 0;
}

CL_EXPORT void mqPutBag(MQHCONN Hconn, MQHOBJ Hobj, PMQVOID pMsgDesc, PMQVOID pPutMsgOpts, MQHBAG Bag,
                        PMQLONG pCompCode, PMQLONG pReason)
{
    std::vector<uint8_t> out;
    MQLONG rc = MQRC_NONE;
    {
        // The lock covers only the encoding. After this block out is an independent copy, and the
        // put runs without holding up other users of bags.
        auto lock = mqai_lock();
        const MqaiBag* b = mqai_find(Bag);
        if (b == nullptr)
            rc = MQRC_HBAG_ERROR;
        else
            rc = mqai_encode(b, b->sys[-MQIASY_COMMAND - 1], &out);
    }
    size_t mdLen = 0;
    if (rc == MQRC_NONE)
        rc = cl_check_struc(pMsgDesc, CL_MD, &mdLen);
    // The cast alone is harmless even if the descriptor was refused; md is used below only while
    // rc is still MQRC_NONE.
    PMQMD md = static_cast<PMQMD>(pMsgDesc);
    if (rc == MQRC_NONE && !pcf_format(md->Format))
        rc = MQRC_FORMAT_NOT_SUPPORTED;
    // mqai_encode writes native integers, so a descriptor that announces another encoding would
    // make the receiver misread them.
    if (rc == MQRC_NONE && md->Encoding != MQENC_NATIVE)
        rc = MQRC_ENCODING_NOT_SUPPORTED;
    if (rc != MQRC_NONE) {
        cl_set(pCompCode, pReason, MQCC_FAILED, rc);
        return;
    }
    MQPUT(Hconn, Hobj, pMsgDesc, pPutMsgOpts, static_cast<MQLONG>(out.size()), out.data(), pCompCode, pReason);
}

CL_EXPORT void mqGetBag(MQHCONN Hconn, MQHOBJ Hobj, PMQVOID pMsgDesc, PMQVOID pGetMsgOpts, MQHBAG Bag,
                        PMQLONG pCompCode, PMQLONG pReason)
{
    MQLONG rc = MQRC_NONE;
    {
        // Checks the bag before the get, so that a bad handle does not cost a message. The lock is
        // released again because MQGET may wait for a long time.
        auto lock = mqai_lock();
        const MqaiBag* b = mqai_find(Bag);
        rc = b == nullptr ? MQRC_HBAG_ERROR : b->system ? MQRC_SYSTEM_BAG_NOT_ALTERABLE : MQRC_NONE;
    }
    size_t mdLen = 0, gmoLen = 0;
    if (rc == MQRC_NONE)
        rc = cl_check_struc(pMsgDesc, CL_MD, &mdLen);
    if (rc == MQRC_NONE)
        rc = cl_check_struc(pGetMsgOpts, CL_GMO, &gmoLen);
    if (rc != MQRC_NONE) {
        cl_set(pCompCode, pReason, MQCC_FAILED, rc);
        return;
    }
    // The whole message is needed: a get that would be truncated is made again with a buffer
    // of the message's size, from the descriptor as the caller gave it (its match fields), and
    // a browse is repeated on the message under the cursor.
    PMQGMO gmo = static_cast<PMQGMO>(pGetMsgOpts);
    // The caller's options are changed during the loop and put back right after it. No return may
    // be added in between without restoring them.
    MQLONG savedOptions = gmo->Options;
    std::vector<uint8_t> mdIn(static_cast<uint8_t*>(pMsgDesc), static_cast<uint8_t*>(pMsgDesc) + mdLen);
    // With this option a short buffer would return part of the message and take it off the queue.
    // Without it the get fails and the message stays for the next attempt.
    gmo->Options &= ~MQGMO_ACCEPT_TRUNCATED_MSG;
    std::vector<uint8_t> buf(65536);
    MQLONG cc = MQCC_FAILED, dataLength = 0;
    // More than two attempts can be needed: between them another program may take the message, and
    // the next match may be longer still. After eight the truncation reason goes back to the
    // caller.
    for (int attempt = 0; attempt < 8; attempt++) {
        MQGET(Hconn, Hobj, pMsgDesc, pGetMsgOpts, static_cast<MQLONG>(buf.size()), buf.data(), &dataLength, &cc, &rc);
        if (rc != MQRC_TRUNCATED_MSG_FAILED)
            break;
        // A failed get may already have written the found message's identifiers into the
        // descriptor, which would narrow the match of the next attempt.
        memcpy(pMsgDesc, mdIn.data(), mdLen);
        if (gmo->Options & (MQGMO_BROWSE_FIRST | MQGMO_BROWSE_NEXT)) {
            gmo->Options &= ~(MQGMO_BROWSE_FIRST | MQGMO_BROWSE_NEXT);
            gmo->Options |= MQGMO_BROWSE_MSG_UNDER_CURSOR;
        }
        buf.resize(static_cast<size_t>(std::max<MQLONG>(dataLength, 1)));
    }
    gmo->Options = savedOptions;
    // A warning is not a failure here: the message is still decoded, and the warning's code and
    // reason are passed on at the end.
    if (cc == MQCC_FAILED) {
        cl_set(pCompCode, pReason, cc, rc);
        return;
    }
    PMQMD md = static_cast<PMQMD>(pMsgDesc);
    if (!pcf_format(md->Format)) {
        cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FORMAT_NOT_SUPPORTED);
        return;
    }
    // A message in the other byte order is read only when the caller asked for conversion
    // (the queue manager's conversion of these formats is this reading); it then reports the
    // native encoding.
    MQLONG ints = md->Encoding & MQENC_INTEGER_MASK;
    // On a little-endian host a message with MQENC_INTEGER_NORMAL is foreign. An undefined
    // encoding is not, which matches mqai_decode reading it without swapping.
    int foreign = ints != (MQENC_NATIVE & MQENC_INTEGER_MASK) && ints != MQENC_INTEGER_UNDEFINED;
    if (foreign && (savedOptions & MQGMO_CONVERT) == 0) {
        cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_ENCODING_NOT_SUPPORTED);
        return;
    }
    auto lock = mqai_lock();
    // Looked up again because the lock was free during the get and the bag may have been deleted
    // meanwhile; a pointer kept from the first check could be stale.
    MqaiBag* b = mqai_find(Bag);
    MQLONG drc = b == nullptr ? MQRC_HBAG_ERROR
                              : mqai_decode(b, buf.data(), static_cast<size_t>(std::min<MQLONG>(dataLength,
                                                                static_cast<MQLONG>(buf.size()))), md->Encoding);
    if (drc == MQRC_NONE) {
        // Done after the decode, which begins by clearing the bag. The encoding is likewise
        // changed only on success, so after a failed decode the descriptor still describes the
        // message as it came.
        b->sys[-MQIASY_CODED_CHAR_SET_ID - 1] = md->CodedCharSetId;
        if (foreign)
            md->Encoding = MQENC_NATIVE;
    }
    if (drc != MQRC_NONE)
        cl_set(pCompCode, pReason, MQCC_FAILED, drc);
    else
        cl_set(pCompCode, pReason, cc, rc);
}

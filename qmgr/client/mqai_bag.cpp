// The MQAI bag calls: creating, clearing and deleting bags; adding, setting, inquiring,
// counting and deleting items; nested bags; filters; the blank-padding utilities.
// Every call checks its handle and arguments and answers IBM's reason for each misuse.
#include "qmgr/client/client.h"
#include "qmgr/client/mqai.h"

#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace {

// Guards both the handle table and the handle counter below. It is not recursive, so a function
// that holds it must not call one that locks again: the exported calls and the helpers add_call
// and set_call take it, while mqai_find, mqai_new_bag, mqai_clear and mqai_destroy expect it to be
// held already.
std::mutex g_bagMu;
// Owns every live bag. Since each bag sits behind its own pointer, an MqaiBag* stays valid while
// other bags are added or erased, and becomes invalid only when its own entry goes.
std::map<MQHBAG, std::unique_ptr<MqaiBag>> g_bags;
// Handles rise from 1, so a negative or zero handle never matches a table entry.
MQHBAG g_nextHandle = 1;

// The item types each family of calls reads.
int is_selector_special(MQLONG sel)
{
    // These selectors address an item by its position in the bag rather than by its own selector,
    // so the index then counts across different selectors.
    return sel == MQSEL_ANY_SELECTOR || sel == MQSEL_ANY_USER_SELECTOR || sel == MQSEL_ANY_SYSTEM_SELECTOR;
}

// Where an item is: a system slot (sys >= 0) or a user index.
struct Pos {
    // When this is 0 or more it indexes MqaiBag::sys and `user` means nothing. Test it before
    // using `user`, which indexes MqaiBag::items.
    int sys = -1;
    size_t user = 0;
};

// Finds the item of (selector, index) for the inquire calls. Returns MQRC_NONE or the reason.
MQLONG locate(const MqaiBag* b, MQLONG sel, MQLONG index, Pos* pos)
{
    // MQIND_NONE is the one negative index accepted here. Callers that support MQIND_ALL have to
    // handle it before calling, otherwise it ends as MQRC_INDEX_ERROR.
    if (index < 0 && index != MQIND_NONE)
        return MQRC_INDEX_ERROR;
    if (is_selector_special(sel)) {
        // System items come first in the combined numbering and user items follow. With three user
        // items, MQSEL_ANY_SELECTOR covers 9 + 3 = 12 positions: index 8 is the last system item
        // and index 10 becomes user item 10 - 9 = 1. For MQSEL_ANY_USER_SELECTOR nsys is 0, so the
        // index is the user position itself.
        size_t nsys = sel == MQSEL_ANY_USER_SELECTOR ? 0 : MQAI_SYS_ITEMS;
        size_t nuser = sel == MQSEL_ANY_SYSTEM_SELECTOR ? 0 : b->items.size();
        size_t n = nsys + nuser, i = 0;
        // Only MQSEL_ANY_USER_SELECTOR on a bag without user items gets here, because the other
        // two special selectors count the system items, which every bag has.
        if (n == 0)
            return MQRC_SELECTOR_NOT_PRESENT;
        // Without an index the choice must be unambiguous. That works only for
        // MQSEL_ANY_USER_SELECTOR on a bag holding exactly one user item; the nine system items
        // make the other two ambiguous every time.
        if (index == MQIND_NONE) {
            if (n > 1)
                return MQRC_SELECTOR_NOT_UNIQUE;
        } else {
            i = static_cast<size_t>(index);
            if (i >= n)
                return MQRC_INDEX_NOT_PRESENT;
        }
        if (i < nsys) {
            pos->sys = static_cast<int>(i);
        } else {
            pos->sys = -1;
            pos->user = i - nsys;
        }
        return MQRC_NONE;
    }
    // A system item occurs exactly once, so both MQIND_NONE and index 0 reach it. The slot is -sel
    // - 1, which maps selector -1 to slot 0 and selector -9 to slot 8.
    if (sel < 0) {
        if (sel < -MQAI_SYS_ITEMS)
            return MQRC_SELECTOR_NOT_SUPPORTED;
        if (index > 0)
            return MQRC_INDEX_NOT_PRESENT;
        pos->sys = -sel - 1;
        return MQRC_NONE;
    }
    // Counts every occurrence even after the wanted one is found, since the total decides between
    // the three failure reasons below. `found` means something only once those checks have passed.
    size_t count = 0, found = 0;
    for (size_t i = 0; i < b->items.size(); i++) {
        if (b->items[i].selector != sel)
            continue;
        // `count` is the number of earlier occurrences, so it equals the index exactly at the
        // wanted item. For selectors 5, 7, 5 and index 1, the item at position 2 is seen with
        // count 1 and is chosen. MQIND_NONE takes the first occurrence, and the check below then
        // insists that it is the only one.
        if (index == MQIND_NONE ? count == 0 : count == static_cast<size_t>(index))
            found = i;
        count++;
    }
    if (count == 0)
        return MQRC_SELECTOR_NOT_PRESENT;
    if (index == MQIND_NONE && count > 1)
        return MQRC_SELECTOR_NOT_UNIQUE;
    if (index != MQIND_NONE && static_cast<size_t>(index) >= count)
        return MQRC_INDEX_NOT_PRESENT;
    pos->sys = -1;
    pos->user = found;
    return MQRC_NONE;
}

// Removes one user item, deleting the nested bag it owns.
void erase_item(MqaiBag* b, size_t i)
{
    // The item is moved out and the vector closed up before the nested bag is destroyed, so this
    // bag no longer refers to the nested one while mqai_destroy runs, and type, owned and value
    // are read from the local copy.
    MqaiItem it = std::move(b->items[i]);
    b->items.erase(b->items.begin() + static_cast<std::ptrdiff_t>(i));
    // A bag nested by the application has owned == 0 and survives the removal of its item.
    if (it.type == MQITEM_BAG && it.owned)
        mqai_destroy(static_cast<MQHBAG>(it.value));
}

// Removes every user item of a selector.
void erase_selector(MqaiBag* b, MQLONG sel)
{
    // Walks backwards because erasing shifts the later items down. A forward walk would skip the
    // item that moves into the freed position.
    for (size_t i = b->items.size(); i-- > 0;)
        if (b->items[i].selector == sel)
            erase_item(b, i);
}

// Returns 1 when target is `from` or nested in it at any depth. Each bag is looked at once.
int reachable(MQHBAG from, MQHBAG target)
{
    // An explicit stack replaces recursion, so the nesting depth does not use up the call stack.
    std::vector<MQHBAG> todo = {from};
    std::set<MQHBAG> seen;
    while (!todo.empty()) {
        MQHBAG h = todo.back();
        todo.pop_back();
        if (h == target)
            return 1;
        // Only the first visit to a handle looks up the bag. This keeps the walk finite and cheap
        // when one bag is nested in several places. A handle whose bag has since been deleted
        // gives null and is skipped, as outer bags may keep such references.
        const MqaiBag* b = seen.insert(h).second ? mqai_find(h) : nullptr;
        if (b == nullptr)
            continue;
        for (const MqaiItem& it : b->items)
            if (it.type == MQITEM_BAG)
                todo.push_back(static_cast<MQHBAG>(it.value));
    }
    return 0;
}

// Accepts single operators from a fixed list. The values are compared one by one, so a combination
// of operator bits that is not itself in the list is refused.
int filter_operator_valid(MQLONG op)
{
    static const MQLONG OPS[] = {MQCFOP_LESS, MQCFOP_EQUAL, MQCFOP_GREATER, MQCFOP_NOT_LESS, MQCFOP_NOT_EQUAL,
                                 MQCFOP_NOT_GREATER, MQCFOP_LIKE, MQCFOP_NOT_LIKE, MQCFOP_CONTAINS,
                                 MQCFOP_EXCLUDES, MQCFOP_CONTAINS_GEN, MQCFOP_EXCLUDES_GEN};
    for (MQLONG v : OPS)
        if (v == op)
            return 1;
    return 0;
}

// Reads the text of a string argument (MQBL_NULL_TERMINATED or a length). Returns MQRC_NONE
// or the reason.
MQLONG take_string(MQLONG length, const char* buffer, std::string* out)
{
    // This must come before the range check, because MQBL_NULL_TERMINATED is itself a negative
    // length.
    if (length == MQBL_NULL_TERMINATED) {
        if (buffer == nullptr)
            return MQRC_BUFFER_ERROR;
        // Scanning one byte past the limit tells a string of exactly the maximum length from a
        // longer one: 104857600 characters pass, while a result of 104857601 means no null was
        // found in time. The scan also stays bounded when the terminator is missing.
        size_t n = strnlen(buffer, static_cast<size_t>(MQAI_MAX_VALUE_LENGTH) + 1);
        if (n > static_cast<size_t>(MQAI_MAX_VALUE_LENGTH))
            return MQRC_BUFFER_LENGTH_ERROR;
        out->assign(buffer, n);
        return MQRC_NONE;
    }
    if (length < 0 || length > MQAI_MAX_VALUE_LENGTH)
        return MQRC_BUFFER_LENGTH_ERROR;
    // A null buffer is acceptable for an empty string only.
    if (length > 0 && buffer == nullptr)
        return MQRC_BUFFER_ERROR;
    // With an explicit length, nulls inside the text are kept. The "" stands in for a null buffer,
    // which at this point implies length 0.
    out->assign(buffer == nullptr ? "" : buffer, static_cast<size_t>(length));
    return MQRC_NONE;
}

// Byte strings take an explicit length only.
MQLONG take_bytes(MQLONG length, const MQBYTE* buffer, std::string* out)
{
    // There is no null-terminated form here, as zero is an ordinary byte value, so
    // MQBL_NULL_TERMINATED fails as a negative length.
    if (length < 0 || length > MQAI_MAX_VALUE_LENGTH)
        return MQRC_BUFFER_LENGTH_ERROR;
    if (length > 0 && buffer == nullptr)
        return MQRC_BUFFER_ERROR;
    out->assign(reinterpret_cast<const char*>(buffer == nullptr ? reinterpret_cast<const MQBYTE*>("") : buffer),
                static_cast<size_t>(length));
    return MQRC_NONE;
}

// The common path of the add calls.
void add_call(MQHBAG h, MqaiItem&& item, PMQLONG pCompCode, PMQLONG pReason)
{
    // One lock spans the lookup and the add. Were it released in between, another thread could
    // delete the bag and leave `b` dangling.
    auto lock = mqai_lock();
    MqaiBag* b = mqai_find(h);
    MQLONG rc = b == nullptr ? MQRC_HBAG_ERROR : mqai_add_item(b, std::move(item));
    cl_set(pCompCode, pReason, cl_cc_of(rc), rc);
}

// The common path of the set calls: modifies the indexed occurrence, or with MQIND_ALL
// replaces every occurrence by one new item at the end.
MQLONG set_item(MqaiBag* b, MQLONG sel, MQLONG index, MqaiItem&& item)
{
    if (b->system)
        return MQRC_SYSTEM_BAG_NOT_ALTERABLE;
    // MQIND_ALL is accepted here in addition to what locate takes, and is dealt with before locate
    // is called.
    if (index < 0 && index != MQIND_NONE && index != MQIND_ALL)
        return MQRC_INDEX_ERROR;
    // System items are overwritten in place and bypass the user selector check. The special
    // selectors also land here and, lying below -9, are refused as not supported.
    if (sel < 0) {
        if (sel < -MQAI_SYS_ITEMS)
            return MQRC_SELECTOR_NOT_SUPPORTED;
        // The options item mirrors MqaiBag::options, which the selector checks and
        // mqai_reset_system read directly, so changing the item alone would make the two disagree.
        if (sel == MQIASY_BAG_OPTIONS)
            return MQRC_SYSTEM_ITEM_NOT_ALTERABLE;
        if (item.type != MQITEM_INTEGER)
            return MQRC_SELECTOR_WRONG_TYPE;
        // Any explicit index is refused for a system item, even 0, and so is MQIND_ALL. This is
        // stricter than locate, which accepts index 0 when inquiring.
        if (index != MQIND_NONE)
            return MQRC_MULTIPLE_INSTANCE_ERROR;
        b->sys[-sel - 1] = static_cast<MQLONG>(item.value);
        return MQRC_NONE;
    }
    MQLONG rc = mqai_check_user_selector(b, sel, item.type);
    if (rc != MQRC_NONE)
        return rc;
    item.selector = sel;
    // The replacement may have a different type from the items it replaces, as no occurrence of
    // the old type remains. When the selector is not in the bag, this simply adds the item. The
    // argument checks come first, so a refused call removes nothing.
    if (index == MQIND_ALL) {
        erase_selector(b, sel);
        b->items.push_back(std::move(item));
        return MQRC_NONE;
    }
    Pos p;
    rc = locate(b, sel, index, &p);
    if (rc != MQRC_NONE)
        return rc;
    // p.user is valid without testing p.sys, because a non-negative selector makes locate return a
    // user item.
    MqaiItem& old = b->items[p.user];
    // Keeps all occurrences of one selector of the same type. It also protects nested bags: the
    // set calls never build an MQITEM_BAG item, so an item that owns a bag cannot be overwritten
    // here and leave that bag without an owner.
    if (old.type != item.type)
        return MQRC_SELECTOR_WRONG_TYPE;
    // The whole item is replaced, so the filter operator and the CCSID come from the new item and
    // nothing of the old one is kept.
    old = std::move(item);
    return MQRC_NONE;
}

// Counterpart of add_call for the set calls, with lookup and change under the same lock.
void set_call(MQHBAG h, MQLONG sel, MQLONG index, MqaiItem&& item, PMQLONG pCompCode, PMQLONG pReason)
{
    auto lock = mqai_lock();
    MqaiBag* b = mqai_find(h);
    MQLONG rc = b == nullptr ? MQRC_HBAG_ERROR : set_item(b, sel, index, std::move(item));
    cl_set(pCompCode, pReason, cl_cc_of(rc), rc);
}

// Finds an item for an inquire call and checks its type. System items are integers.
// Returns MQRC_NONE with *out pointing at the item (or at *sysItem), or the reason.
MQLONG inquire_item(MQHBAG h, MQLONG sel, MQLONG index, MQLONG type, MqaiItem* sysItem, const MqaiItem** out)
{
    // The caller must hold the lock, and must keep it for as long as it uses *out, which may point
    // straight into the bag's item vector.
    const MqaiBag* b = mqai_find(h);
    if (b == nullptr)
        return MQRC_HBAG_ERROR;
    Pos p;
    MQLONG rc = locate(b, sel, index, &p);
    if (rc != MQRC_NONE)
        return rc;
    // A system slot has no MqaiItem of its own, so one is built in the caller's sysItem, which
    // therefore has to outlive *out. The selector is the slot formula reversed: slot 0 gives -1
    // and slot 8 gives -9.
    if (p.sys >= 0) {
        sysItem->selector = -p.sys - 1;
        sysItem->type = MQITEM_INTEGER;
        sysItem->value = b->sys[p.sys];
        *out = sysItem;
    } else {
        *out = &b->items[p.user];
    }
    MQLONG have = (*out)->type;
    // The one conversion allowed is widening: a 64-bit inquiry may read a plain integer or a
    // system item. A 64-bit item is refused by a 32-bit inquiry even when its value would fit, so
    // no value is ever cut short.
    if (have == type || (type == MQITEM_INTEGER64 && have == MQITEM_INTEGER))
        return MQRC_NONE;
    return MQRC_SELECTOR_WRONG_TYPE;
}

// Copies a string value into the caller's buffer, blank-padded (or zero-padded for bytes).
// Returns MQRC_NONE, MQRC_STRING_TRUNCATED, or an argument reason.
MQLONG copy_out(const std::string& v, MQLONG bufferLength, void* buffer, char pad)
{
    if (bufferLength < 0)
        return MQRC_BUFFER_LENGTH_ERROR;
    // A null buffer with length 0 is allowed, which lets a caller ask for the length alone. For a
    // value that is not empty, that returns MQRC_STRING_TRUNCATED with the length filled in.
    if (bufferLength > 0 && buffer == nullptr)
        return MQRC_BUFFER_ERROR;
    // Copies what fits and pads the rest. For "ABC" and length 5 the buffer receives "ABC" and two
    // pad characters; for length 2 it receives "AB" and the result is MQRC_STRING_TRUNCATED. No
    // terminating null is added.
    size_t n = std::min(v.size(), static_cast<size_t>(bufferLength));
    if (n > 0)
        memcpy(buffer, v.data(), n);
    if (static_cast<size_t>(bufferLength) > n)
        memset(static_cast<char*>(buffer) + n, pad, static_cast<size_t>(bufferLength) - n);
    return v.size() > static_cast<size_t>(bufferLength) ? MQRC_STRING_TRUNCATED : MQRC_NONE;
}

// Truncation counts as a warning, because the partial value and its full length have been
// delivered. Every other reason is a failure.
void set_result(PMQLONG pCompCode, PMQLONG pReason, MQLONG rc)
{
    MQLONG cc = rc == MQRC_NONE ? MQCC_OK : rc == MQRC_STRING_TRUNCATED ? MQCC_WARNING : MQCC_FAILED;
    cl_set(pCompCode, pReason, cc, rc);
}

// mqInquireString and mqInquireStringFilter.
void inquire_string(MQHBAG h, MQLONG sel, MQLONG index, MQLONG type, MQLONG bufferLength, PMQCHAR pBuffer,
                    PMQLONG pStringLength, PMQLONG pCcsid, PMQLONG pOperator, PMQLONG pCompCode, PMQLONG pReason)
{
    auto lock = mqai_lock();
    MqaiItem sysItem;
    const MqaiItem* it = nullptr;
    MQLONG rc = inquire_item(h, sel, index, type, &sysItem, &it);
    // Checked before the copy, so a call without room for the operator leaves the caller's buffer
    // untouched. The operator is mandatory for filters only; plain string inquiries pass null.
    if (rc == MQRC_NONE && type == MQITEM_STRING_FILTER && pOperator == nullptr)
        rc = MQRC_FILTER_OPERATOR_ERROR;
    if (rc == MQRC_NONE)
        rc = copy_out(it->data, bufferLength, pBuffer, ' ');
    if (rc == MQRC_NONE || rc == MQRC_STRING_TRUNCATED) {
        // Reports the full length of the stored value, not the number of bytes copied, so after a
        // truncation the caller knows how large a buffer to supply.
        if (pStringLength != nullptr)
            *pStringLength = static_cast<MQLONG>(it->data.size());
        if (pCcsid != nullptr)
            *pCcsid = it->ccsid;
        if (pOperator != nullptr)
            *pOperator = it->op;
    }
    set_result(pCompCode, pReason, rc);
}

// mqInquireByteString and mqInquireByteStringFilter.
void inquire_bytes(MQHBAG h, MQLONG sel, MQLONG index, MQLONG type, MQLONG bufferLength, PMQBYTE pBuffer,
                   PMQLONG pLength, PMQLONG pOperator, PMQLONG pCompCode, PMQLONG pReason)
{
    auto lock = mqai_lock();
    MqaiItem sysItem;
    const MqaiItem* it = nullptr;
    MQLONG rc = inquire_item(h, sel, index, type, &sysItem, &it);
    if (rc == MQRC_NONE && type == MQITEM_BYTE_STRING_FILTER && pOperator == nullptr)
        rc = MQRC_FILTER_OPERATOR_ERROR;
    // Pads with zero bytes instead of blanks. As the padding looks the same as trailing zeros in
    // the value, only the returned length shows where the value ends.
    if (rc == MQRC_NONE)
        rc = copy_out(it->data, bufferLength, pBuffer, '\0');
    if (rc == MQRC_NONE || rc == MQRC_STRING_TRUNCATED) {
        if (pLength != nullptr)
            *pLength = static_cast<MQLONG>(it->data.size());
        if (pOperator != nullptr)
            *pOperator = it->op;
    }
    set_result(pCompCode, pReason, rc);
}

// Builds every item whose content is a number, nested bag handles included. `owned` keeps its
// default of 0, so a bag item made here never deletes the bag it names.
MqaiItem int_item(MQLONG sel, MQLONG type, MQINT64 value, MQLONG op = 0)
{
    MqaiItem it;
    it.selector = sel;
    it.type = type;
    it.value = value;
    it.op = op;
    return it;
}

}  // namespace

// The caller has to keep the returned object in a named variable. A discarded temporary would
// release the lock at the end of the statement.
std::unique_lock<std::mutex> mqai_lock()
{
    return std::unique_lock<std::mutex>(g_bagMu);
}

// The pointer may be used only while the lock is held, since another thread could otherwise
// destroy the bag.
MqaiBag* mqai_find(MQHBAG h)
{
    auto it = g_bags.find(h);
    return it == g_bags.end() ? nullptr : it->second.get();
}

// Each slot index is computed from its selector with -selector - 1. The bag's options must be set
// before the call, because they decide the message type and are copied into the options item.
void mqai_reset_system(MqaiBag* b)
{
    b->sys[-MQIASY_CODED_CHAR_SET_ID - 1] = MQCCSI_Q_MGR;
    b->sys[-MQIASY_TYPE - 1] = (b->options & (MQCBO_ADMIN_BAG | MQCBO_COMMAND_BAG)) ? MQCFT_COMMAND : MQCFT_USER;
    b->sys[-MQIASY_COMMAND - 1] = MQCMD_NONE;
    b->sys[-MQIASY_MSG_SEQ_NUMBER - 1] = 1;
    b->sys[-MQIASY_CONTROL - 1] = MQCFC_LAST;
    b->sys[-MQIASY_COMP_CODE - 1] = MQCC_OK;
    b->sys[-MQIASY_REASON - 1] = MQRC_NONE;
    b->sys[-MQIASY_BAG_OPTIONS - 1] = b->options;
    b->sys[-MQIASY_VERSION - 1] = MQCFH_VERSION_1;
}

MqaiBag* mqai_new_bag(MQLONG options, int system)
{
    // Handles are never reused, so a deleted bag's handle stays invalid for good.
    if (g_nextHandle <= 0)
        return nullptr;
    auto b = std::make_unique<MqaiBag>();
    // The handle and options are filled in before mqai_reset_system, which reads the options, and
    // the bag enters the table only once it is complete.
    b->handle = g_nextHandle++;
    b->options = options;
    b->system = system;
    mqai_reset_system(b.get());
    MqaiBag* raw = b.get();
    g_bags[raw->handle] = std::move(b);
    return raw;
}

// Does not test `system`, so the MQAI can clear its own bags with it; refusing system bags is left
// to the exported calls. The options survive, which means an administration bag is still one
// afterwards.
void mqai_clear(MqaiBag* b)
{
    // Removing from the back avoids shifting the remaining items on each step.
    while (!b->items.empty())
        erase_item(b, b->items.size() - 1);
    mqai_reset_system(b);
}

void mqai_destroy(MQHBAG h)
{
    auto it = g_bags.find(h);
    // An unknown handle is ignored, so destroying a bag that is already gone does no harm.
    if (it == g_bags.end())
        return;
    // The bag leaves the table before its contents are cleared. Clearing calls back into this
    // function for each owned nested bag, and by then this handle can no longer be found. The
    // local pointer keeps the bag alive until the recursion is finished.
    std::unique_ptr<MqaiBag> b = std::move(it->second);
    g_bags.erase(it);
    mqai_clear(b.get());
}

MQLONG mqai_check_user_selector(const MqaiBag* b, MQLONG sel, MQLONG itemType)
{
    // Negative selectors are refused whether or not the bag checks selectors, because that range
    // belongs to the system items and the special selectors.
    if (sel < 0)
        return MQRC_SELECTOR_OUT_OF_RANGE;
    if (!(b->options & MQCBO_CHECK_SELECTORS))
        return MQRC_NONE;
    // Integers, 64-bit integers and integer filters share this default range. The other types
    // replace it below, each filter using the range of its plain type.
    MQLONG lo = MQIA_FIRST, hi = MQIA_LAST;
    switch (itemType) {
    case MQITEM_STRING:
    case MQITEM_STRING_FILTER:
        lo = MQCA_FIRST, hi = MQCA_LAST;
        break;
    case MQITEM_BYTE_STRING:
    case MQITEM_BYTE_STRING_FILTER:
        lo = MQBA_FIRST, hi = MQBA_LAST;
        break;
    case MQITEM_BAG:
        lo = MQGA_FIRST, hi = MQGA_LAST;
        break;
    default:
        break;
    }
    return sel >= lo && sel <= hi ? MQRC_NONE : MQRC_SELECTOR_OUT_OF_RANGE;
}

MQLONG mqai_add_item(MqaiBag* b, MqaiItem&& item)
{
    if (b->system)
        return MQRC_SYSTEM_BAG_NOT_ALTERABLE;
    MQLONG rc = mqai_check_user_selector(b, item.selector, item.type);
    if (rc != MQRC_NONE)
        return rc;
    for (const MqaiItem& it : b->items)
        if (it.selector == item.selector) {
            // Comparing with the first occurrence is enough, as adding and setting both keep all
            // items of a selector at one type. An integer and a 64-bit integer count as different
            // types here.
            if (it.type != item.type)
                return MQRC_INCONSISTENT_ITEM_TYPE;
            break;
        }
    b->items.push_back(std::move(item));
    return MQRC_NONE;
}

// The handle is set to MQHB_UNUSABLE_HBAG before the options are checked, so after a failed call
// the caller's variable does not hold a stale handle.
CL_EXPORT void mqCreateBag(MQLONG Options, PMQHBAG pBag, PMQLONG pCompCode, PMQLONG pReason)
{
    if (pBag == nullptr) {
        cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_HBAG_ERROR);
        return;
    }
    *pBag = MQHB_UNUSABLE_HBAG;
    const MQLONG known = MQCBO_ADMIN_BAG | MQCBO_LIST_FORM_ALLOWED | MQCBO_REORDER_AS_REQUIRED |
                         MQCBO_CHECK_SELECTORS | MQCBO_COMMAND_BAG | MQCBO_SYSTEM_BAG | MQCBO_GROUP_BAG;
    // A bag can be of one kind at most. kinds & (kinds - 1) clears the lowest set bit, so it is
    // zero for no kind or one: 16 & 15 = 0 passes, while two kinds with bits 16 and 1 give 17 & 16
    // = 16 and are refused.
    MQLONG kinds = Options & (MQCBO_ADMIN_BAG | MQCBO_COMMAND_BAG | MQCBO_SYSTEM_BAG | MQCBO_GROUP_BAG);
    if ((Options & ~known) != 0 || (kinds & (kinds - 1)) != 0) {
        cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_OPTIONS_ERROR);
        return;
    }
    // An administration bag always allows lists, reorders as the command needs and checks
    // selectors; the other kinds take the options as given.
    MQLONG effective = Options;
    // The implied options are stored in the bag and also appear in its options system item, so an
    // inquiry returns more than the application passed.
    if (Options & MQCBO_ADMIN_BAG)
        effective |= MQCBO_LIST_FORM_ALLOWED | MQCBO_REORDER_AS_REQUIRED | MQCBO_CHECK_SELECTORS;
    auto lock = mqai_lock();
    MqaiBag* b = mqai_new_bag(effective, (Options & MQCBO_SYSTEM_BAG) ? 1 : 0);
    if (b == nullptr) {
        cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_STORAGE_NOT_AVAILABLE);
        return;
    }
    *pBag = b->handle;
    cl_set(pCompCode, pReason, MQCC_OK, MQRC_NONE);
}

CL_EXPORT void mqDeleteBag(PMQHBAG pBag, PMQLONG pCompCode, PMQLONG pReason)
{
    if (pBag == nullptr) {
        cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_HBAG_ERROR);
        return;
    }
    auto lock = mqai_lock();
    // A handle already set to MQHB_UNUSABLE_HBAG is not in the table, so deleting through the same
    // variable twice gives MQRC_HBAG_ERROR.
    MqaiBag* b = mqai_find(*pBag);
    if (b == nullptr) {
        cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_HBAG_ERROR);
        return;
    }
    // A bag the MQAI made belongs to the bag that holds it (a response of mqExecute).
    if (b->nested) {
        cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_SYSTEM_BAG_NOT_DELETABLE);
        return;
    }
    // Bags that still list this handle as a nested item are not searched or changed. Their
    // reference then leads to nothing, and code following it has to expect null from mqai_find.
    mqai_destroy(*pBag);
    *pBag = MQHB_UNUSABLE_HBAG;
    cl_set(pCompCode, pReason, MQCC_OK, MQRC_NONE);
}

// Unlike mqTruncateBag with a count of 0, this also puts the system items back to their initial
// values.
CL_EXPORT void mqClearBag(MQHBAG Bag, PMQLONG pCompCode, PMQLONG pReason)
{
    auto lock = mqai_lock();
    MqaiBag* b = mqai_find(Bag);
    MQLONG rc = b == nullptr ? MQRC_HBAG_ERROR : b->system ? MQRC_SYSTEM_BAG_NOT_ALTERABLE : MQRC_NONE;
    if (rc == MQRC_NONE)
        mqai_clear(b);
    cl_set(pCompCode, pReason, cl_cc_of(rc), rc);
}

CL_EXPORT void mqTruncateBag(MQHBAG Bag, MQLONG ItemCount, PMQLONG pCompCode, PMQLONG pReason)
{
    auto lock = mqai_lock();
    MqaiBag* b = mqai_find(Bag);
    MQLONG rc = b == nullptr ? MQRC_HBAG_ERROR : b->system ? MQRC_SYSTEM_BAG_NOT_ALTERABLE : MQRC_NONE;
    // ItemCount counts user items only. A count equal to the present number is valid and changes
    // nothing; a larger one is an error, so the call cannot extend a bag.
    if (rc == MQRC_NONE && (ItemCount < 0 || static_cast<size_t>(ItemCount) > b->items.size()))
        rc = MQRC_ITEM_COUNT_ERROR;
    if (rc == MQRC_NONE)
        while (b->items.size() > static_cast<size_t>(ItemCount))
            erase_item(b, b->items.size() - 1);
    cl_set(pCompCode, pReason, cl_cc_of(rc), rc);
}

CL_EXPORT void mqAddInteger(MQHBAG Bag, MQLONG Selector, MQLONG ItemValue, PMQLONG pCompCode, PMQLONG pReason)
{
    add_call(Bag, int_item(Selector, MQITEM_INTEGER, ItemValue), pCompCode, pReason);
}

CL_EXPORT void mqAddInteger64(MQHBAG Bag, MQLONG Selector, MQINT64 ItemValue, PMQLONG pCompCode, PMQLONG pReason)
{
    add_call(Bag, int_item(Selector, MQITEM_INTEGER64, ItemValue), pCompCode, pReason);
}

CL_EXPORT void mqAddIntegerFilter(MQHBAG Bag, MQLONG Selector, MQLONG ItemValue, MQLONG Operator, PMQLONG pCompCode,
                                  PMQLONG pReason)
{
    if (!filter_operator_valid(Operator)) {
        cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FILTER_OPERATOR_ERROR);
        return;
    }
    add_call(Bag, int_item(Selector, MQITEM_INTEGER_FILTER, ItemValue, Operator), pCompCode, pReason);
}

// The string and byte-string adds and sets share their argument checks.
static MQLONG string_item(MQLONG sel, MQLONG type, MQLONG length, const void* buffer, MQLONG op, MqaiItem* it)
{
    // The item is filled in without the lock, so copying a long value does not hold up other
    // threads.
    it->selector = sel;
    it->type = type;
    it->op = op;
    // The operator is checked before the buffer, so it is the reason returned when both are wrong.
    // Plain strings pass 0, which is stored but not checked.
    if ((type == MQITEM_STRING_FILTER || type == MQITEM_BYTE_STRING_FILTER) && !filter_operator_valid(op))
        return MQRC_FILTER_OPERATOR_ERROR;
    if (type == MQITEM_STRING || type == MQITEM_STRING_FILTER)
        return take_string(length, static_cast<const char*>(buffer), &it->data);
    return take_bytes(length, static_cast<const MQBYTE*>(buffer), &it->data);
}

static void add_string_call(MQHBAG Bag, MQLONG sel, MQLONG type, MQLONG length, const void* buffer, MQLONG op,
                            PMQLONG pCompCode, PMQLONG pReason)
{
    MqaiItem it;
    MQLONG rc = string_item(sel, type, length, buffer, op, &it);
    if (rc != MQRC_NONE) {
        // A bad handle is reported before a bad buffer.
        auto lock = mqai_lock();
        // The lock is taken inside the failure branch only. On the normal path add_call takes it,
        // and holding it there already would deadlock.
        if (mqai_find(Bag) == nullptr)
            rc = MQRC_HBAG_ERROR;
        cl_set(pCompCode, pReason, MQCC_FAILED, rc);
        return;
    }
    add_call(Bag, std::move(it), pCompCode, pReason);
}

CL_EXPORT void mqAddString(MQHBAG Bag, MQLONG Selector, MQLONG BufferLength, PMQCHAR pBuffer, PMQLONG pCompCode,
                           PMQLONG pReason)
{
    add_string_call(Bag, Selector, MQITEM_STRING, BufferLength, pBuffer, 0, pCompCode, pReason);
}

CL_EXPORT void mqAddStringFilter(MQHBAG Bag, MQLONG Selector, MQLONG BufferLength, PMQCHAR pBuffer, MQLONG Operator,
                                 PMQLONG pCompCode, PMQLONG pReason)
{
    add_string_call(Bag, Selector, MQITEM_STRING_FILTER, BufferLength, pBuffer, Operator, pCompCode, pReason);
}

CL_EXPORT void mqAddByteString(MQHBAG Bag, MQLONG Selector, MQLONG BufferLength, PMQBYTE pBuffer, PMQLONG pCompCode,
                               PMQLONG pReason)
{
    add_string_call(Bag, Selector, MQITEM_BYTE_STRING, BufferLength, pBuffer, 0, pCompCode, pReason);
}

CL_EXPORT void mqAddByteStringFilter(MQHBAG Bag, MQLONG Selector, MQLONG BufferLength, PMQBYTE pBuffer,
                                     MQLONG Operator, PMQLONG pCompCode, PMQLONG pReason)
{
    add_string_call(Bag, Selector, MQITEM_BYTE_STRING_FILTER, BufferLength, pBuffer, Operator, pCompCode, pReason);
}

// The attribute goes in as the item's value, so repeated inquiries are repeated items of the one
// selector MQIACF_INQUIRY and keep the order in which they were added.
CL_EXPORT void mqAddInquiry(MQHBAG Bag, MQLONG Selector, PMQLONG pCompCode, PMQLONG pReason)
{
    auto lock = mqai_lock();
    MqaiBag* b = mqai_find(Bag);
    MQLONG rc = MQRC_NONE;
    // The range check applies to the attribute being asked for and is made even when the bag does
    // not check selectors. mqai_add_item then checks only MQIACF_INQUIRY itself.
    if (b == nullptr)
        rc = MQRC_HBAG_ERROR;
    else if (b->system)
        rc = MQRC_SYSTEM_BAG_NOT_ALTERABLE;
    else if ((b->options & (MQCBO_ADMIN_BAG | MQCBO_COMMAND_BAG)) == 0)
        rc = MQRC_BAG_WRONG_TYPE;
    else if (Selector < MQIA_FIRST || Selector > MQCA_LAST)
        rc = MQRC_SELECTOR_OUT_OF_RANGE;
    else
        rc = mqai_add_item(b, int_item(MQIACF_INQUIRY, MQITEM_INTEGER, Selector));
    cl_set(pCompCode, pReason, cl_cc_of(rc), rc);
}

// Only the handle is stored, not a copy, so later changes to the inner bag show through the outer
// one. The same group bag may be nested in several places.
CL_EXPORT void mqAddBag(MQHBAG Bag, MQLONG Selector, MQHBAG ItemValue, PMQLONG pCompCode, PMQLONG pReason)
{
    auto lock = mqai_lock();
    MqaiBag* b = mqai_find(Bag);
    MqaiBag* inner = mqai_find(ItemValue);
    MQLONG rc = MQRC_NONE;
    // The order fixes which reason wins: the outer bag and the selector are judged before the
    // inner bag. The search for a cycle comes last among these checks and starts from the inner
    // bag: if A already holds B, adding A to B finds B from A and is refused. Without it, a walk
    // through nested bags might never end.
    if (b == nullptr)
        rc = MQRC_HBAG_ERROR;
    else if (b->system)
        rc = MQRC_SYSTEM_BAG_NOT_ALTERABLE;
    else if ((rc = mqai_check_user_selector(b, Selector, MQITEM_BAG)) != MQRC_NONE)
        ;
    else if (inner == nullptr)
        rc = MQRC_HBAG_ERROR;
    else if ((inner->options & MQCBO_GROUP_BAG) == 0)
        rc = MQRC_BAG_WRONG_TYPE;
    else if (reachable(ItemValue, Bag))  // itself, or a bag that already holds the outer one
        rc = MQRC_HBAG_ERROR;
    else
        rc = mqai_add_item(b, int_item(Selector, MQITEM_BAG, ItemValue));
    cl_set(pCompCode, pReason, cl_cc_of(rc), rc);
}

CL_EXPORT void mqSetInteger(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, MQLONG ItemValue, PMQLONG pCompCode,
                            PMQLONG pReason)
{
    set_call(Bag, Selector, ItemIndex, int_item(Selector, MQITEM_INTEGER, ItemValue), pCompCode, pReason);
}

CL_EXPORT void mqSetInteger64(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, MQINT64 ItemValue, PMQLONG pCompCode,
                              PMQLONG pReason)
{
    set_call(Bag, Selector, ItemIndex, int_item(Selector, MQITEM_INTEGER64, ItemValue), pCompCode, pReason);
}

CL_EXPORT void mqSetIntegerFilter(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, MQLONG ItemValue, MQLONG Operator,
                                  PMQLONG pCompCode, PMQLONG pReason)
{
    if (!filter_operator_valid(Operator)) {
        cl_set(pCompCode, pReason, MQCC_FAILED, MQRC_FILTER_OPERATOR_ERROR);
        return;
    }
    set_call(Bag, Selector, ItemIndex, int_item(Selector, MQITEM_INTEGER_FILTER, ItemValue, Operator), pCompCode,
             pReason);
}

// Works like add_string_call: the argument is checked and copied without the lock, which is taken
// briefly on failure just to see whether a bad handle should be reported instead.
static void set_string_call(MQHBAG Bag, MQLONG sel, MQLONG index, MQLONG type, MQLONG length, const void* buffer,
                            MQLONG op, PMQLONG pCompCode, PMQLONG pReason)
{
    MqaiItem it;
    MQLONG rc = string_item(sel, type, length, buffer, op, &it);
    if (rc != MQRC_NONE) {
        auto lock = mqai_lock();
        if (mqai_find(Bag) == nullptr)
            rc = MQRC_HBAG_ERROR;
        cl_set(pCompCode, pReason, MQCC_FAILED, rc);
        return;
    }
    set_call(Bag, sel, index, std::move(it), pCompCode, pReason);
}

CL_EXPORT void mqSetString(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, MQLONG BufferLength, PMQCHAR pBuffer,
                           PMQLONG pCompCode, PMQLONG pReason)
{
    set_string_call(Bag, Selector, ItemIndex, MQITEM_STRING, BufferLength, pBuffer, 0, pCompCode, pReason);
}

CL_EXPORT void mqSetStringFilter(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, MQLONG BufferLength, PMQCHAR pBuffer,
                                 MQLONG Operator, PMQLONG pCompCode, PMQLONG pReason)
{
    set_string_call(Bag, Selector, ItemIndex, MQITEM_STRING_FILTER, BufferLength, pBuffer, Operator, pCompCode,
                    pReason);
}

CL_EXPORT void mqSetByteString(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, MQLONG BufferLength, PMQBYTE pBuffer,
                               PMQLONG pCompCode, PMQLONG pReason)
{
    set_string_call(Bag, Selector, ItemIndex, MQITEM_BYTE_STRING, BufferLength, pBuffer, 0, pCompCode, pReason);
}

CL_EXPORT void mqSetByteStringFilter(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, MQLONG BufferLength,
                                     PMQBYTE pBuffer, MQLONG Operator, PMQLONG pCompCode, PMQLONG pReason)
{
    set_string_call(Bag, Selector, ItemIndex, MQITEM_BYTE_STRING_FILTER, BufferLength, pBuffer, Operator, pCompCode,
                    pReason);
}

CL_EXPORT void mqInquireInteger(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, PMQLONG pItemValue, PMQLONG pCompCode,
                                PMQLONG pReason)
{
    auto lock = mqai_lock();
    MqaiItem sysItem;
    const MqaiItem* it = nullptr;
    MQLONG rc = inquire_item(Bag, Selector, ItemIndex, MQITEM_INTEGER, &sysItem, &it);
    // The output pointer is checked after the lookup, so a bad handle, selector, index or type is
    // reported first.
    if (rc == MQRC_NONE && pItemValue == nullptr)
        rc = MQRC_ITEM_VALUE_ERROR;
    // The narrowing loses nothing, since only MQITEM_INTEGER items and system items get this far
    // and both hold MQLONG values.
    if (rc == MQRC_NONE)
        *pItemValue = static_cast<MQLONG>(it->value);
    cl_set(pCompCode, pReason, cl_cc_of(rc), rc);
}

CL_EXPORT void mqInquireInteger64(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, PMQINT64 pItemValue,
                                  PMQLONG pCompCode, PMQLONG pReason)
{
    auto lock = mqai_lock();
    MqaiItem sysItem;
    const MqaiItem* it = nullptr;
    MQLONG rc = inquire_item(Bag, Selector, ItemIndex, MQITEM_INTEGER64, &sysItem, &it);
    if (rc == MQRC_NONE && pItemValue == nullptr)
        rc = MQRC_ITEM_VALUE_ERROR;
    // An ordinary integer is returned widened with its sign, as items keep their numbers in a
    // 64-bit field.
    if (rc == MQRC_NONE)
        *pItemValue = it->value;
    cl_set(pCompCode, pReason, cl_cc_of(rc), rc);
}

CL_EXPORT void mqInquireIntegerFilter(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, PMQLONG pItemValue,
                                      PMQLONG pOperator, PMQLONG pCompCode, PMQLONG pReason)
{
    auto lock = mqai_lock();
    MqaiItem sysItem;
    const MqaiItem* it = nullptr;
    MQLONG rc = inquire_item(Bag, Selector, ItemIndex, MQITEM_INTEGER_FILTER, &sysItem, &it);
    if (rc == MQRC_NONE && pItemValue == nullptr)
        rc = MQRC_ITEM_VALUE_ERROR;
    if (rc == MQRC_NONE && pOperator == nullptr)
        rc = MQRC_FILTER_OPERATOR_ERROR;
    // Both outputs are written together or not at all.
    if (rc == MQRC_NONE) {
        *pItemValue = static_cast<MQLONG>(it->value);
        *pOperator = it->op;
    }
    cl_set(pCompCode, pReason, cl_cc_of(rc), rc);
}

CL_EXPORT void mqInquireString(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, MQLONG BufferLength, PMQCHAR pBuffer,
                               PMQLONG pStringLength, PMQLONG pCodedCharSetId, PMQLONG pCompCode, PMQLONG pReason)
{
    inquire_string(Bag, Selector, ItemIndex, MQITEM_STRING, BufferLength, pBuffer, pStringLength, pCodedCharSetId,
                   nullptr, pCompCode, pReason);
}

CL_EXPORT void mqInquireStringFilter(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, MQLONG BufferLength,
                                     PMQCHAR pBuffer, PMQLONG pStringLength, PMQLONG pCodedCharSetId,
                                     PMQLONG pOperator, PMQLONG pCompCode, PMQLONG pReason)
{
    inquire_string(Bag, Selector, ItemIndex, MQITEM_STRING_FILTER, BufferLength, pBuffer, pStringLength,
                   pCodedCharSetId, pOperator, pCompCode, pReason);
}

CL_EXPORT void mqInquireByteString(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, MQLONG BufferLength,
                                   PMQBYTE pBuffer, PMQLONG pByteStringLength, PMQLONG pCompCode, PMQLONG pReason)
{
    inquire_bytes(Bag, Selector, ItemIndex, MQITEM_BYTE_STRING, BufferLength, pBuffer, pByteStringLength, nullptr,
                  pCompCode, pReason);
}

CL_EXPORT void mqInquireByteStringFilter(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, MQLONG BufferLength,
                                         PMQBYTE pBuffer, PMQLONG pByteStringLength, PMQLONG pOperator,
                                         PMQLONG pCompCode, PMQLONG pReason)
{
    inquire_bytes(Bag, Selector, ItemIndex, MQITEM_BYTE_STRING_FILTER, BufferLength, pBuffer, pByteStringLength,
                  pOperator, pCompCode, pReason);
}

CL_EXPORT void mqInquireBag(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, PMQHBAG pItemValue, PMQLONG pCompCode,
                            PMQLONG pReason)
{
    auto lock = mqai_lock();
    MqaiItem sysItem;
    const MqaiItem* it = nullptr;
    MQLONG rc = inquire_item(Bag, Selector, ItemIndex, MQITEM_BAG, &sysItem, &it);
    if (rc == MQRC_NONE && pItemValue == nullptr)
        rc = MQRC_ITEM_VALUE_ERROR;
    // The handle is returned as stored. For a bag nested by the application, it may name a bag
    // that has been deleted since.
    if (rc == MQRC_NONE)
        *pItemValue = static_cast<MQHBAG>(it->value);
    cl_set(pCompCode, pReason, cl_cc_of(rc), rc);
}

CL_EXPORT void mqInquireItemInfo(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, PMQLONG pOutSelector,
                                 PMQLONG pItemType, PMQLONG pCompCode, PMQLONG pReason)
{
    auto lock = mqai_lock();
    const MqaiBag* b = mqai_find(Bag);
    MQLONG rc = b == nullptr ? MQRC_HBAG_ERROR : MQRC_NONE;
    Pos p;
    // Uses locate directly instead of inquire_item because any type is acceptable. Together with
    // MQSEL_ANY_SELECTOR and a rising index, this lets a caller list a bag of unknown contents
    // until MQRC_INDEX_NOT_PRESENT.
    if (rc == MQRC_NONE)
        rc = locate(b, Selector, ItemIndex, &p);
    if (rc == MQRC_NONE && pOutSelector == nullptr)
        rc = MQRC_SELECTOR_ERROR;
    if (rc == MQRC_NONE && pItemType == nullptr)
        rc = MQRC_ITEM_TYPE_ERROR;
    if (rc == MQRC_NONE) {
        if (p.sys >= 0) {
            *pOutSelector = -p.sys - 1;
            *pItemType = MQITEM_INTEGER;
        } else {
            *pOutSelector = b->items[p.user].selector;
            *pItemType = b->items[p.user].type;
        }
    }
    cl_set(pCompCode, pReason, cl_cc_of(rc), rc);
}

CL_EXPORT void mqCountItems(MQHBAG Bag, MQLONG Selector, PMQLONG pItemCount, PMQLONG pCompCode, PMQLONG pReason)
{
    auto lock = mqai_lock();
    const MqaiBag* b = mqai_find(Bag);
    MQLONG rc = b == nullptr ? MQRC_HBAG_ERROR : pItemCount == nullptr ? MQRC_ITEM_COUNT_ERROR : MQRC_NONE;
    // A user selector that is not in the bag gives a count of 0 and succeeds, whereas an inquiry
    // for it fails with MQRC_SELECTOR_NOT_PRESENT. A single system selector always counts 1.
    MQLONG n = 0;
    if (rc == MQRC_NONE) {
        if (Selector == MQSEL_ALL_SELECTORS)
            n = MQAI_SYS_ITEMS + static_cast<MQLONG>(b->items.size());
        else if (Selector == MQSEL_ALL_USER_SELECTORS)
            n = static_cast<MQLONG>(b->items.size());
        else if (Selector == MQSEL_ALL_SYSTEM_SELECTORS)
            n = MQAI_SYS_ITEMS;
        else if (Selector < 0)
            rc = Selector < -MQAI_SYS_ITEMS ? MQRC_SELECTOR_NOT_SUPPORTED : MQRC_NONE, n = 1;
        else
            for (const MqaiItem& it : b->items)
                n += it.selector == Selector ? 1 : 0;
    }
    if (rc == MQRC_NONE)
        *pItemCount = n;
    cl_set(pCompCode, pReason, cl_cc_of(rc), rc);
}

CL_EXPORT void mqDeleteItem(MQHBAG Bag, MQLONG Selector, MQLONG ItemIndex, PMQLONG pCompCode, PMQLONG pReason)
{
    auto lock = mqai_lock();
    MqaiBag* b = mqai_find(Bag);
    MQLONG rc = b == nullptr ? MQRC_HBAG_ERROR : b->system ? MQRC_SYSTEM_BAG_NOT_ALTERABLE : MQRC_NONE;
    // MQIND_ALL is accepted in addition to MQIND_NONE, and is handled before locate, which would
    // reject it.
    if (rc == MQRC_NONE && ItemIndex < 0 && ItemIndex != MQIND_NONE && ItemIndex != MQIND_ALL)
        rc = MQRC_INDEX_ERROR;
    if (rc == MQRC_NONE) {
        // System selectors are refused before the index is looked at any further, so the reason is
        // the same for every valid index.
        if (Selector == MQSEL_ANY_SYSTEM_SELECTOR || (Selector < 0 && Selector >= -MQAI_SYS_ITEMS)) {
            rc = MQRC_SYSTEM_ITEM_NOT_DELETABLE;
        } else if (Selector < 0 && !is_selector_special(Selector)) {
            rc = MQRC_SELECTOR_NOT_SUPPORTED;
        } else if (ItemIndex == MQIND_ALL) {
            // MQSEL_ANY_SELECTOR with MQIND_ALL would include the system items, so the whole call
            // is refused and the user items stay. MQSEL_ANY_USER_SELECTOR empties the bag of user
            // items, succeeds even if there were none, and leaves the system items as they are.
            if (Selector == MQSEL_ANY_SELECTOR)
                rc = MQRC_SYSTEM_ITEM_NOT_DELETABLE;
            else if (Selector == MQSEL_ANY_USER_SELECTOR)
                while (!b->items.empty())
                    erase_item(b, b->items.size() - 1);
            else {
                // erase_selector reports nothing, so an unchanged size is the sign that the
                // selector was absent.
                size_t before = b->items.size();
                erase_selector(b, Selector);
                if (b->items.size() == before)
                    rc = MQRC_SELECTOR_NOT_PRESENT;
            }
        } else {
            Pos p;
            rc = locate(b, Selector, ItemIndex, &p);
            // Reached through MQSEL_ANY_SELECTOR with an index of 0 to 8. From index 9 on, the
            // position is a user item and can be deleted.
            if (rc == MQRC_NONE && p.sys >= 0)
                rc = MQRC_SYSTEM_ITEM_NOT_DELETABLE;
            if (rc == MQRC_NONE)
                erase_item(b, p.user);
        }
    }
    cl_set(pCompCode, pReason, cl_cc_of(rc), rc);
}

CL_EXPORT void mqTrim(MQLONG BufferLength, PMQCHAR pBuffer, PMQCHAR pString, PMQLONG pCompCode, PMQLONG pReason)
{
    MQLONG rc = MQRC_NONE;
    if (BufferLength < 0)
        rc = MQRC_BUFFER_LENGTH_ERROR;
    else if (pBuffer == nullptr)
        rc = MQRC_BUFFER_ERROR;
    else if (pString == nullptr)
        rc = MQRC_STRING_ERROR;
    if (rc != MQRC_NONE) {
        cl_set(pCompCode, pReason, MQCC_FAILED, rc);
        return;
    }
    // The text ends at the buffer's end or at a null inside it; trailing blanks go. The
    // output holds BufferLength + 1 bytes and may be the input itself.
    size_t n = strnlen(pBuffer, static_cast<size_t>(BufferLength));
    // Only blanks at the end are removed. A buffer of blanks gives an empty string, and the n > 0
    // test stops the loop before it would read in front of the buffer.
    while (n > 0 && pBuffer[n - 1] == ' ')
        n--;
    // memmove and not memcpy, because output and input may overlap. The null is written after the
    // move so that it cannot destroy text still to be copied.
    memmove(pString, pBuffer, n);
    pString[n] = '\0';
    cl_set(pCompCode, pReason, MQCC_OK, MQRC_NONE);
}

CL_EXPORT void mqPad(PMQCHAR pString, MQLONG BufferLength, PMQCHAR pBuffer, PMQLONG pCompCode, PMQLONG pReason)
{
    MQLONG rc = MQRC_NONE;
    if (pString == nullptr)
        rc = MQRC_STRING_ERROR;
    else if (BufferLength < 0)
        rc = MQRC_BUFFER_LENGTH_ERROR;
    else if (BufferLength > 0 && pBuffer == nullptr)
        rc = MQRC_BUFFER_ERROR;
    if (rc != MQRC_NONE) {
        cl_set(pCompCode, pReason, MQCC_FAILED, rc);
        return;
    }
    // Only the first BufferLength + 1 bytes of the input are looked at (BufferLength when the
    // input is the output buffer itself), so neither is read past its end.
    size_t look = static_cast<size_t>(BufferLength) + (pString == pBuffer ? 0 : 1);
    // The extra byte is what reveals truncation. With BufferLength 4, "ABCDE" gives len 5, so
    // "ABCD" is copied and a warning returned; "AB" gives len 2 and is followed by two blanks.
    // When padding in place, len cannot exceed BufferLength, so that case never warns.
    size_t len = strnlen(pString, look);
    size_t n = std::min(len, static_cast<size_t>(BufferLength));
    // The text is moved before the blanks are written, so padding in place keeps it. The null that
    // ended the input is then overwritten by the padding, and the result has no terminator.
    if (n > 0)
        memmove(pBuffer, pString, n);
    if (static_cast<size_t>(BufferLength) > n)
        memset(pBuffer + n, ' ', static_cast<size_t>(BufferLength) - n);
    if (len > static_cast<size_t>(BufferLength))
        cl_set(pCompCode, pReason, MQCC_WARNING, MQRC_STRING_TRUNCATED);
    else
        cl_set(pCompCode, pReason, MQCC_OK, MQRC_NONE);
}

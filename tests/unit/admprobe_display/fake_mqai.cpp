// The scripted MQAI of admprobe's tests (see fake_mqai.h).
#include "tests/unit/admprobe_display/fake_mqai.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// Runs code that calls the MQI and MQAI without a queue manager, by keeping bags in memory behind
// made-up handles. The mq calls other than mqExecute log themselves and let an injected failure
// answer first, then read or change the bag their handle names. mqExecute copies the command and
// options bags into fake() and hangs each prepared response under the response bag as a nested
// bag, which the inquiry calls then read. Bags, script and recordings last until fake_reset, so a
// test resets first, scripts second and runs the code third.
struct FakeBag {
    std::vector<FakeItem> items;
};

// The map type matters: free_nested erases other bags while it holds a pointer to one, and
// std::map leaves the remaining elements in place.
std::map<MQHBAG, FakeBag>& bags()
{
    static std::map<MQHBAG, FakeBag> b;
    return b;
}

// Starts clear of the 0 and 1 that fake_session stores beside the bag handles. A handle is not
// reused before fake_reset, so a deleted bag stays unknown.
MQHBAG next_handle = 100;

// Applies an injected failure of call for selector. Returns 1 when it struck.
int failed(const char* call, MQLONG selector, PMQLONG cc, PMQLONG rc)
{
    // Logged before the failures are looked at, so a call that is made to fail still appears in
    // calls.
    fake().calls.push_back(call);
    for (FakeFailure& f : fake().failures) {
        // Calls without a selector pass 0, so an entry for them needs selector 0 or anySelector.
        if (f.call != call || (!f.anySelector && f.selector != selector))
            continue;
        // With after = 2 the first two matching calls pass and the third fails. The entry stays at
        // 0 and is not removed, so later matching calls fail too. While it counts down, entries
        // further along the list can still strike.
        if (f.after > 0) {
            f.after--;
            continue;
        }
        *cc = f.cc;
        *rc = f.rc;
        return 1;
    }
    *cc = MQCC_OK;
    *rc = MQRC_NONE;
    // OK is already stored here, so the caller touches cc and rc again only when a later step goes
    // wrong.
    return 0;
}

// Leaves cc and rc alone when the bag exists, so a success cannot hide an error from an earlier
// lookup; mqExecute relies on this for its three bags.
FakeBag* bag_of(MQHBAG handle, PMQLONG cc, PMQLONG rc)
{
    // A lookup with find, because operator[] would create an empty bag for an unknown handle
    // instead of reporting it.
    auto it = bags().find(handle);
    if (it == bags().end()) {
        *cc = MQCC_FAILED;
        *rc = MQRC_HBAG_ERROR;
        return nullptr;
    }
    return &it->second;
}

MQHBAG make_bag()
{
    const MQHBAG h = next_handle++;
    bags()[h] = FakeBag{};
    return h;
}

void add(MQHBAG bag, FakeItem item, PMQLONG cc, PMQLONG rc)
{
    FakeBag* b = bag_of(bag, cc, rc);
    if (b != nullptr)
        b->items.push_back(std::move(item));
}

// The index-th item of selector (MQIND_NONE: the only one). Returns null with cc/rc set.
const FakeItem* find(MQHBAG bag, MQLONG selector, MQLONG index, PMQLONG cc, PMQLONG rc)
{
    FakeBag* b = bag_of(bag, cc, rc);
    if (b == nullptr)
        return nullptr;
    // The index counts matches of the selector, not positions in the bag. Nested bags are left
    // out; mqInquireBag is the way to those.
    std::vector<const FakeItem*> hits;
    for (const FakeItem& it : b->items)
        if (it.selector == selector && it.kind != FK_BAG)
            hits.push_back(&it);
    if (hits.empty()) {
        *cc = MQCC_FAILED;
        *rc = MQRC_SELECTOR_NOT_PRESENT;
        return nullptr;
    }
    // Tested before the range check below, since MQIND_NONE is itself negative and would otherwise
    // be reported as a missing index.
    if (index == MQIND_NONE) {
        if (hits.size() > 1) {
            *cc = MQCC_FAILED;
            *rc = MQRC_SELECTOR_NOT_UNIQUE;
            return nullptr;
        }
        return hits[0];
    }
    // With three matches, indexes 0 to 2 are accepted and 3 gives MQRC_INDEX_NOT_PRESENT.
    if (index < 0 || static_cast<size_t>(index) >= hits.size()) {
        *cc = MQCC_FAILED;
        *rc = MQRC_INDEX_NOT_PRESENT;
        return nullptr;
    }
    return hits[static_cast<size_t>(index)];
}

// The nested handles exist only in the items, so the nested bags are erased before the items are
// cleared. It goes one level deep.
void free_nested(FakeBag* b)
{
    for (const FakeItem& it : b->items)
        if (it.kind == FK_BAG)
            bags().erase(static_cast<MQHBAG>(it.value));
    b->items.clear();
}

} // namespace

FakeItem fi(MQLONG selector, MQLONG value)
{
    return FakeItem{FK_INT, selector, value, ""};
}

FakeItem fi64(MQLONG selector, MQINT64 value)
{
    return FakeItem{FK_INT64, selector, value, ""};
}

FakeItem fs(MQLONG selector, const std::string& text)
{
    return FakeItem{FK_STRING, selector, 0, text};
}

FakeItem fb(MQLONG selector, const std::string& bytes)
{
    return FakeItem{FK_BYTES, selector, 0, bytes};
}

FakeResponse fresp(MQLONG cc, MQLONG rc, std::vector<FakeItem> items)
{
    FakeResponse r;
    r.items.push_back(fi(MQIASY_COMP_CODE, cc));
    r.items.push_back(fi(MQIASY_REASON, rc));
    r.items.insert(r.items.end(), items.begin(), items.end());
    return r;
}

FakeMqai& fake()
{
    static FakeMqai f;
    return f;
}

void fake_reset()
{
    fake() = FakeMqai{};
    // Handles handed out earlier become unknown, so fake_session has to come after the reset.
    bags().clear();
    next_handle = 100;
}

void fake_session(MQLONG* handles)
{
    // Slot 0 holds the same value MQCONN hands out. The array needs room for five entries; after a
    // reset the bags are 100, 101 and 102.
    handles[0] = 1;
    handles[1] = make_bag();
    handles[2] = make_bag();
    handles[3] = make_bag();
    handles[4] = 0;
}

size_t fake_bag_size(MQHBAG bag)
{
    auto it = bags().find(bag);
    return it == bags().end() ? 0 : it->second.items.size();
}

extern "C" {

// The outcome comes from connectCC and connectRC alone: connects are not logged in calls and
// ignore the failures list. The handle is set even when the scripted outcome is a failure.
void MQCONN(PMQCHAR, PMQHCONN hconn, PMQLONG cc, PMQLONG rc)
{
    *hconn = 1;
    *cc = fake().connectCC;
    *rc = fake().connectRC;
}

void MQCONNX(PMQCHAR, PMQCNO, PMQHCONN hconn, PMQLONG cc, PMQLONG rc)
{
    *hconn = 1;
    *cc = fake().connectCC;
    *rc = fake().connectRC;
}

void MQDISC(PMQHCONN hconn, PMQLONG cc, PMQLONG rc)
{
    *hconn = MQHC_UNUSABLE_HCONN;
    *cc = MQCC_OK;
    *rc = MQRC_NONE;
}

void mqCreateBag(MQLONG, PMQHBAG bag, PMQLONG cc, PMQLONG rc)
{
    if (failed("mqCreateBag", 0, cc, rc)) {
        *bag = MQHB_UNUSABLE_HBAG;
        return;
    }
    *bag = make_bag();
}

void mqDeleteBag(PMQHBAG bag, PMQLONG cc, PMQLONG rc)
{
    if (failed("mqDeleteBag", 0, cc, rc))
        return;
    FakeBag* b = bag_of(*bag, cc, rc);
    if (b == nullptr)
        return;
    // Must precede the erase, which destroys the bag b points to and the nested handles with it.
    free_nested(b);
    bags().erase(*bag);
    *bag = MQHB_UNUSABLE_HBAG;
}

void mqClearBag(MQHBAG bag, PMQLONG cc, PMQLONG rc)
{
    if (failed("mqClearBag", 0, cc, rc))
        return;
    FakeBag* b = bag_of(bag, cc, rc);
    if (b != nullptr)
        free_nested(b);
}

void mqAddString(MQHBAG bag, MQLONG selector, MQLONG length, PMQCHAR text, PMQLONG cc,
                 PMQLONG rc)
{
    if (failed("mqAddString", selector, cc, rc))
        return;
    // An explicit length is taken as is, so the text needs no terminator then.
    const size_t n = length == MQBL_NULL_TERMINATED ? std::strlen(text) : static_cast<size_t>(length);
    add(bag, FakeItem{FK_STRING, selector, 0, std::string(text, n)}, cc, rc);
}

void mqAddStringFilter(MQHBAG bag, MQLONG selector, MQLONG length, PMQCHAR text, MQLONG op,
                       PMQLONG cc, PMQLONG rc)
{
    if (failed("mqAddStringFilter", selector, cc, rc))
        return;
    const size_t n = length == MQBL_NULL_TERMINATED ? std::strlen(text) : static_cast<size_t>(length);
    // The filter operator travels in value, where a test can compare it like an integer.
    add(bag, FakeItem{FK_STRING_FILTER, selector, op, std::string(text, n)}, cc, rc);
}

void mqAddByteString(MQHBAG bag, MQLONG selector, MQLONG length, PMQBYTE bytes, PMQLONG cc,
                     PMQLONG rc)
{
    if (failed("mqAddByteString", selector, cc, rc))
        return;
    add(bag, FakeItem{FK_BYTES, selector, 0,
                      std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length))},
        cc, rc);
}

void mqAddInteger(MQHBAG bag, MQLONG selector, MQLONG value, PMQLONG cc, PMQLONG rc)
{
    if (failed("mqAddInteger", selector, cc, rc))
        return;
    add(bag, fi(selector, value), cc, rc);
}

void mqAddInquiry(MQHBAG bag, MQLONG selector, PMQLONG cc, PMQLONG rc)
{
    if (failed("mqAddInquiry", selector, cc, rc))
        return;
    add(bag, FakeItem{FK_INQUIRY, selector, 0, ""}, cc, rc);
}

void mqExecute(MQHCONN, MQLONG command, MQHBAG options, MQHBAG admin, MQHBAG response, MQHOBJ,
               MQHOBJ, PMQLONG cc, PMQLONG rc)
{
    // Logged without asking failed(), so a failing execute is scripted through executeCC and
    // executeRC.
    fake().calls.push_back("mqExecute");
    FakeBag* o = bag_of(options, cc, rc);
    FakeBag* a = bag_of(admin, cc, rc);
    FakeBag* r = bag_of(response, cc, rc);
    if (o == nullptr || a == nullptr || r == nullptr)
        return;
    fake().commands.push_back(command);
    // Copies, so the record survives when the caller clears or refills its bags.
    fake().commandItems.push_back(a->items);
    fake().optionItems.push_back(o->items);
    // The responses are not used up: a second mqExecute appends the same ones again, in new nested
    // bags.
    for (const FakeResponse& resp : fake().responses) {
        const MQHBAG nested = make_bag();
        bags()[nested].items = resp.items;
        bags()[response].items.push_back(FakeItem{FK_BAG, MQHA_BAG_HANDLE, nested, ""});
    }
    *cc = fake().executeCC;
    *rc = fake().executeRC;
}

void mqCountItems(MQHBAG bag, MQLONG selector, PMQLONG count, PMQLONG cc, PMQLONG rc)
{
    *count = 0;
    if (failed("mqCountItems", selector, cc, rc))
        return;
    FakeBag* b = bag_of(bag, cc, rc);
    if (b == nullptr)
        return;
    // Counts items of every kind, so asking for MQHA_BAG_HANDLE gives the number of responses. No
    // match is a count of 0 with MQCC_OK.
    for (const FakeItem& it : b->items)
        if (it.selector == selector)
            (*count)++;
}

void mqInquireBag(MQHBAG bag, MQLONG selector, MQLONG index, PMQHBAG item, PMQLONG cc,
                  PMQLONG rc)
{
    if (failed("mqInquireBag", selector, cc, rc))
        return;
    FakeBag* b = bag_of(bag, cc, rc);
    if (b == nullptr)
        return;
    MQLONG seen = 0;
    for (const FakeItem& it : b->items) {
        // The seen++ runs only when kind and selector match. For index 1 the first nested bag
        // compares 0 and is passed over, and the second compares 1 and is returned.
        if (it.kind == FK_BAG && it.selector == selector && seen++ == index) {
            *item = static_cast<MQHBAG>(it.value);
            return;
        }
    }
    *cc = MQCC_FAILED;
    *rc = MQRC_INDEX_NOT_PRESENT;
}

void mqInquireInteger(MQHBAG bag, MQLONG selector, MQLONG index, PMQLONG value, PMQLONG cc,
                      PMQLONG rc)
{
    if (failed("mqInquireInteger", selector, cc, rc))
        return;
    const FakeItem* it = find(bag, selector, index, cc, rc);
    if (it == nullptr)
        return;
    // Strict about width: an item built with fi64 is refused here and has to be read with
    // mqInquireInteger64.
    if (it->kind != FK_INT) {
        *cc = MQCC_FAILED;
        *rc = MQRC_SELECTOR_WRONG_TYPE;
        return;
    }
    *value = static_cast<MQLONG>(it->value);
}

void mqInquireInteger64(MQHBAG bag, MQLONG selector, MQLONG index, PMQINT64 value, PMQLONG cc,
                        PMQLONG rc)
{
    if (failed("mqInquireInteger64", selector, cc, rc))
        return;
    const FakeItem* it = find(bag, selector, index, cc, rc);
    if (it == nullptr)
        return;
    *value = it->value;
}

// Copies text into a buffer as the MQAI does: blank-padded (strings) or not (bytes), the
// length reported, and MQRC_STRING_TRUNCATED when the buffer is shorter.
static void copy_out(const std::string& text, MQLONG bufLen, char* buf, PMQLONG len, int pad,
                     PMQLONG cc, PMQLONG rc)
{
    *len = static_cast<MQLONG>(text.size());
    // A zero or negative length means no room, so nothing is copied, but the full length is still
    // reported.
    const size_t room = bufLen > 0 ? static_cast<size_t>(bufLen) : 0;
    if (buf != nullptr && room > 0) {
        std::memcpy(buf, text.data(), std::min(room, text.size()));
        if (pad && room > text.size())
            std::memset(buf + text.size(), ' ', room - text.size());
    }
    // "APP" into 5 bytes gives length 3 and, when padded, two trailing blanks. Into 2 bytes it
    // gives "AP", still length 3, and the warning.
    if (text.size() > room) {
        *cc = MQCC_WARNING;
        *rc = MQRC_STRING_TRUNCATED;
    }
}

void mqInquireString(MQHBAG bag, MQLONG selector, MQLONG index, MQLONG bufLen, PMQCHAR buf,
                     PMQLONG len, PMQLONG ccsid, PMQLONG cc, PMQLONG rc)
{
    *len = 0;
    if (failed("mqInquireString", selector, cc, rc))
        return;
    const FakeItem* it = find(bag, selector, index, cc, rc);
    if (it == nullptr)
        return;
    if (ccsid != nullptr)
        *ccsid = 1208;
    copy_out(it->text, bufLen, buf, len, 1, cc, rc);
}

void mqInquireByteString(MQHBAG bag, MQLONG selector, MQLONG index, MQLONG bufLen, PMQBYTE buf,
                         PMQLONG len, PMQLONG cc, PMQLONG rc)
{
    *len = 0;
    if (failed("mqInquireByteString", selector, cc, rc))
        return;
    const FakeItem* it = find(bag, selector, index, cc, rc);
    if (it == nullptr)
        return;
    copy_out(it->text, bufLen, reinterpret_cast<char*>(buf), len, 0, cc, rc);
}

void mqTrim(MQLONG bufLen, PMQCHAR buf, PMQCHAR out, PMQLONG cc, PMQLONG rc)
{
    if (failed("mqTrim", 0, cc, rc))
        return;
    // "AB" followed by two blanks, with bufLen 4, ends at n = 2; a buffer of blanks ends at 0 and
    // yields an empty string.
    MQLONG n = bufLen;
    while (n > 0 && buf[n - 1] == ' ')
        n--;
    // memmove allows out and buf to be the same buffer. Without trailing blanks the terminator
    // lands at out[bufLen], so out needs bufLen + 1 bytes.
    std::memmove(out, buf, static_cast<size_t>(n));
    out[n] = '\0';
}

} // extern "C"

// The bag calls as sequences of calls with the completion and reason each must give: bag
// kinds and options, selector checks, indexes, system items, nested bags, filters, inquiries,
// deletion and truncation, and the blank-padding utilities.
#include <cmqbc.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the bag calls from tables: a Case is a list of Steps, and run_case plays the steps in
// order on four bag slots, then compares reason, completion code and any output the step states.
// Steps build on what earlier ones left in the slots, so their order is part of the test, while
// each case starts with fresh slots. Small builder functions write the frequent steps and the
// others are brace lists whose fields change meaning with the Op. Null output pointers, trimming
// and padding are tested by direct calls outside the tables.
enum Op {
    CREATE,      // val: options; bag slot gets the handle
    DELETE,
    CLEAR,
    TRUNC,       // val: item count
    ADD_INT,     // sel, val
    ADD_INT64,
    ADD_STR,     // sel, text, val: the buffer length (MQBL_NULL_TERMINATED -1)
    ADD_BYTES,   // sel, text, its length
    ADD_INQ,     // sel
    ADD_BAG,     // sel, val: slot of the nested bag
    ADD_INT_F,   // sel, val, idx: operator
    ADD_STR_F,   // sel, text, idx: operator
    SET_INT,     // sel, idx, val
    SET_INT64,
    SET_STR,     // sel, idx, text
    INQ_INT,     // sel, idx -> out
    INQ_INT64,
    INQ_STR,     // sel, idx, val: buffer length -> outText (trailing blanks kept), out: length
    INQ_BYTES,
    INQ_INT_F,   // sel, idx -> out value; operator checked against val when val != 0
    INQ_STR_F,
    INQ_BAG,     // sel, idx; the handle is put in slot val
    INQ_INFO,    // sel, idx -> out: item type; val: the selector expected
    COUNT,       // sel -> out
    DEL_ITEM,    // sel, idx
};

// It is also the default of Step::out, so a step that gives no output accepts whatever the call
// returned. INT64_MIN itself can therefore not be an expected value.
constexpr MQINT64 ANY = INT64_MIN;  // output not checked

// The fields are shared between calls, so read a step together with its Op. With ADD_INT_F,
// {MQIA_CURRENT_Q_DEPTH, MQCFOP_GREATER, 5} puts the operator in idx and the compared value in
// val; with INQ_INT_F, idx is an occurrence again and val holds the operator expected.
struct Step {
    Op op;
    int bag;
    MQLONG sel;
    MQLONG idx;
    MQINT64 val;
    const char* text;
    MQLONG rc;            // expected reason; the completion code follows from it
    MQINT64 out = ANY;
    // Null means the text is not compared; "" means it must be empty, as for an INQ_STR with a
    // zero-length buffer.
    const char* outText = nullptr;
};

// The name and the step's position, counted from 0, are what a failed check prints.
struct Case {
    const char* name;
    std::vector<Step> steps;
};

// Truncation is the one reason treated as a warning, because the call still delivers part of the
// text. A step that expects some other warning reason needs a new branch here, or its completion
// code is compared with MQCC_FAILED.
MQLONG cc_of(MQLONG rc)
{
    return rc == MQRC_NONE ? MQCC_OK : rc == MQRC_STRING_TRUNCATED ? MQCC_WARNING : MQCC_FAILED;
}

// Runs one case; every bag it created is deleted at the end.
void run_case(const Case& c)
{
    // A slot that no step has filled holds an unusable handle, so using it too early shows up as a
    // failed step.
    MQHBAG bags[4] = {MQHB_UNUSABLE_HBAG, MQHB_UNUSABLE_HBAG, MQHB_UNUSABLE_HBAG, MQHB_UNUSABLE_HBAG};
    // Handles are kept apart from the slots because a slot can lose its handle: DELETE overwrites
    // it, and INQ_BAG may store another one there. The nested bags case does this to slot 2, whose
    // own bag is still deleted through this list.
    std::vector<MQHBAG> created;
    for (size_t i = 0; i < c.steps.size(); i++) {
        const Step& s = c.steps[i];
        // Neither value is a code the steps expect, so a call that leaves them unset fails the
        // checks below.
        MQLONG cc = -1, rc = -1;
        // The -99 here and in the cases below marks an output the call did not write.
        MQLONG out32 = -99;
        MQINT64 out64 = -99;
        std::string outText;
        char buf[256];
        // The filler makes stray writes visible: any byte a call should not touch must still be
        // '#'.
        memset(buf, '#', sizeof buf);
        // A copy of the handle serves the calls that only use a bag. CREATE and DELETE change the
        // handle and so get the address of the slot itself.
        MQHBAG b = bags[s.bag];
        switch (s.op) {
        case CREATE:
            mqCreateBag(static_cast<MQLONG>(s.val), &bags[s.bag], &cc, &rc);
            // Many CREATE steps expect a refusal, and those leave no bag to clean up.
            if (cc == MQCC_OK)
                created.push_back(bags[s.bag]);
            break;
        case DELETE:
            mqDeleteBag(&bags[s.bag], &cc, &rc);
            // Lets a step check that the deleted bag's handle was replaced by MQHB_UNUSABLE_HBAG,
            // which the following steps then use as a bad handle.
            out64 = bags[s.bag];
            break;
        case CLEAR: mqClearBag(b, &cc, &rc); break;
        // The count covers user items only. With three user items, 4 and -1 are refused with
        // MQRC_ITEM_COUNT_ERROR, while 1 keeps just the first of them.
        case TRUNC: mqTruncateBag(b, static_cast<MQLONG>(s.val), &cc, &rc); break;
        case ADD_INT: mqAddInteger(b, s.sel, static_cast<MQLONG>(s.val), &cc, &rc); break;
        case ADD_INT64: mqAddInteger64(b, s.sel, s.val, &cc, &rc); break;
        case ADD_STR:
            // A length of 3 with "ABCDEF" stores "ABC", -1 takes the text up to its null, and -5
            // is refused. The cast is there because the call takes a non-const buffer.
            mqAddString(b, s.sel, static_cast<MQLONG>(s.val), const_cast<char*>(s.text), &cc, &rc);
            break;
        case ADD_BYTES:
            // Bytes need an explicit length since they may contain nulls: "a\0b" is added with
            // length 3, and the null-terminated length -1 is refused here.
            mqAddByteString(b, s.sel, static_cast<MQLONG>(s.val),
                            reinterpret_cast<MQBYTE*>(const_cast<char*>(s.text)), &cc, &rc);
            break;
        case ADD_INQ: mqAddInquiry(b, s.sel, &cc, &rc); break;
        // val is a slot number, not a handle, so it must be 0 to 3.
        case ADD_BAG: mqAddBag(b, s.sel, bags[s.val], &cc, &rc); break;
        case ADD_INT_F: mqAddIntegerFilter(b, s.sel, static_cast<MQLONG>(s.val), s.idx, &cc, &rc); break;
        case ADD_STR_F:
            // Takes the text up to its null; val is not used by this step.
            mqAddStringFilter(b, s.sel, MQBL_NULL_TERMINATED, const_cast<char*>(s.text), s.idx, &cc, &rc);
            break;
        // Traced with user items 10=1, 20=2, 10=3: setting selector 10 at index 1 to 30 changes
        // the third item where it stands. MQIND_ALL with 9 then removes both items of selector 10
        // and appends one, leaving 20=2, 10=9, so user item 1 is now 9.
        case SET_INT: mqSetInteger(b, s.sel, s.idx, static_cast<MQLONG>(s.val), &cc, &rc); break;
        case SET_INT64: mqSetInteger64(b, s.sel, s.idx, s.val, &cc, &rc); break;
        case SET_STR:
            mqSetString(b, s.sel, s.idx, MQBL_NULL_TERMINATED, const_cast<char*>(s.text), &cc, &rc);
            break;
        case INQ_INT:
            mqInquireInteger(b, s.sel, s.idx, &out32, &cc, &rc);
            // Widened so that one 64-bit comparison after the switch serves every call.
            out64 = out32;
            break;
        case INQ_INT64: mqInquireInteger64(b, s.sel, s.idx, &out64, &cc, &rc); break;
        case INQ_STR: {
            MQLONG ccsid = -99;
            mqInquireString(b, s.sel, s.idx, static_cast<MQLONG>(s.val), buf, &out32, &ccsid, &cc, &rc);
            out64 = out32;
            // The whole buffer is taken, not just the returned length, so blank padding is
            // compared too: "QUEUE.NAME" read into 13 bytes must give three blanks at the end
            // while out says 10. A negative length counts as 0, because converted to size_t it
            // would become huge.
            outText.assign(buf, static_cast<size_t>(std::max<MQINT64>(0, s.val)));
            // buf[val] is the first byte after the length the call was told. The bounds keep the
            // check inside buf when a step passes a negative length.
            if (s.val >= 0 && s.val < static_cast<MQINT64>(sizeof buf)) {
                EXPECT_EQ(buf[s.val], '#') << c.name << " step " << i << ": wrote past the buffer";
            }
            break;
        }
        case INQ_BYTES:
            mqInquireByteString(b, s.sel, s.idx, static_cast<MQLONG>(s.val), reinterpret_cast<MQBYTE*>(buf), &out32,
                                &cc, &rc);
            // The true length comes back, not the buffer's: three bytes read into five give 3.
            out64 = out32;
            outText.assign(buf, static_cast<size_t>(std::max<MQINT64>(0, s.val)));
            break;
        case INQ_INT_F: {
            MQLONG op = -99;
            mqInquireIntegerFilter(b, s.sel, s.idx, &out32, &op, &cc, &rc);
            out64 = out32;
            // A val of 0 skips the operator check, and so does a failed call, whose op may still
            // be -99.
            if (s.val != 0 && cc == MQCC_OK) {
                EXPECT_EQ(op, s.val) << c.name << " step " << i;
            }
            break;
        }
        case INQ_STR_F: {
            MQLONG op = -99, ccsid = -99;
            mqInquireStringFilter(b, s.sel, s.idx, sizeof buf, buf, &out32, &ccsid, &op, &cc, &rc);
            // A string filter's value is text and goes to outText, which leaves the numeric output
            // free for the operator.
            out64 = op;
            // Here the returned length is used, so no padding is compared. After a failure out32
            // may still be -99, which must not be turned into a size.
            if (cc == MQCC_OK)
                outText.assign(buf, static_cast<size_t>(out32));
            break;
        }
        case INQ_BAG: {
            MQHBAG h = MQHB_UNUSABLE_HBAG;
            mqInquireBag(b, s.sel, s.idx, &h, &cc, &rc);
            // The handle belongs to a bag nested in another one, so it is not added to created. A
            // failed inquiry leaves the slot as it was.
            if (cc == MQCC_OK)
                bags[s.val] = h;
            break;
        }
        case INQ_INFO: {
            MQLONG sel = -99, type = -99;
            mqInquireItemInfo(b, s.sel, s.idx, &sel, &type, &cc, &rc);
            out64 = type;
            // The selector matters when the step asks by category: user item 1 of the indexes case
            // must report selector 20.
            if (cc == MQCC_OK) {
                EXPECT_EQ(sel, s.val) << c.name << " step " << i;
            }
            break;
        }
        case COUNT:
            mqCountItems(b, s.sel, &out32, &cc, &rc);
            out64 = out32;
            break;
        // Traced with user items 10=1, 20=2, 10=3, 30=4: deleting selector 10 at index 1 removes
        // the value 3, so 10 is unique again. Deleting user item 0 then leaves 20=2, 30=4, and
        // adding 40=5 brings the count to three.
        case DEL_ITEM: mqDeleteItem(b, s.sel, s.idx, &cc, &rc); break;
        }
        // These checks don't stop the case, so one wrong step can make later ones fail too; start
        // from the first failure reported.
        EXPECT_EQ(rc, s.rc) << c.name << " step " << i;
        EXPECT_EQ(cc, cc_of(s.rc)) << c.name << " step " << i;
        if (s.out != ANY) {
            EXPECT_EQ(out64, s.out) << c.name << " step " << i;
        }
        if (s.outText != nullptr) {
            EXPECT_EQ(outText, s.outText) << c.name << " step " << i;
        }
    }
    // The codes are ignored because a DELETE step may already have removed some of these bags. The
    // handle is a copy, so the call can overwrite it without changing the list.
    for (MQHBAG h : created) {
        MQLONG cc, rc;
        mqDeleteBag(&h, &cc, &rc);
    }
}

// As an index it asks for the only occurrence of a selector: with two or more the calls answer
// MQRC_SELECTOR_NOT_UNIQUE. System items are read this way too.
const MQLONG NONE = MQIND_NONE;
const MQLONG NOT_PRESENT = MQRC_SELECTOR_NOT_PRESENT;

// Steps, shortened.
Step create(int bag, MQLONG options, MQLONG rc = MQRC_NONE) { return {CREATE, bag, 0, 0, options, nullptr, rc}; }
Step add_int(int bag, MQLONG sel, MQLONG v, MQLONG rc = MQRC_NONE) { return {ADD_INT, bag, sel, 0, v, nullptr, rc}; }
// The -1 in val is the buffer length MQBL_NULL_TERMINATED.
Step add_str(int bag, MQLONG sel, const char* t, MQLONG rc = MQRC_NONE) { return {ADD_STR, bag, sel, 0, -1, t, rc}; }
// The reason has no default here, since inquiries are expected to fail about as often as to
// succeed; a failing step can leave out the value.
Step inq_int(int bag, MQLONG sel, MQLONG idx, MQLONG rc, MQINT64 out = ANY)
{
    return {INQ_INT, bag, sel, idx, 0, nullptr, rc, out};
}
// bufLen travels in val, and len is the full length of the stored string, which a cut result also
// reports: 4 bytes of "QUEUE.NAME" give "QUEU" and 10.
Step inq_str(int bag, MQLONG sel, MQLONG idx, MQLONG bufLen, MQLONG rc, MQINT64 len = ANY, const char* text = nullptr)
{
    return {INQ_STR, bag, sel, idx, bufLen, nullptr, rc, len, text};
}
// Counting an absent selector is no error and gives 0. A step that expects a refusal passes ANY
// for n.
Step count(int bag, MQLONG sel, MQINT64 n, MQLONG rc = MQRC_NONE) { return {COUNT, bag, sel, 0, 0, nullptr, rc, n}; }

// In the indexes case a user bag starts with 9 system items, and these come first when items are
// counted over all selectors. Four user items follow, so MQSEL_ANY_SELECTOR with index 9 is the
// first user item, 100, and all selectors together count 9 + 4 = 13. User categories count from
// the first user item instead: index 2 is the third one added, 101.
const Case CASES[] = {
    {"bag kinds and options",
     {create(0, MQCBO_ADMIN_BAG | MQCBO_COMMAND_BAG, MQRC_OPTIONS_ERROR),
      create(0, MQCBO_GROUP_BAG | MQCBO_ADMIN_BAG, MQRC_OPTIONS_ERROR),
      create(0, 0x100, MQRC_OPTIONS_ERROR),
      create(0, MQCBO_ADMIN_BAG),
      // An administration bag checks selectors and reorders and lists by itself.
      inq_int(0, MQIASY_BAG_OPTIONS, NONE, MQRC_NONE,
              MQCBO_ADMIN_BAG | MQCBO_LIST_FORM_ALLOWED | MQCBO_REORDER_AS_REQUIRED | MQCBO_CHECK_SELECTORS),
      inq_int(0, MQIASY_TYPE, NONE, MQRC_NONE, MQCFT_COMMAND),
      create(1, MQCBO_USER_BAG),
      inq_int(1, MQIASY_TYPE, NONE, MQRC_NONE, MQCFT_USER),
      create(2, MQCBO_COMMAND_BAG),
      inq_int(2, MQIASY_TYPE, NONE, MQRC_NONE, MQCFT_COMMAND),
      inq_int(2, MQIASY_BAG_OPTIONS, NONE, MQRC_NONE, MQCBO_COMMAND_BAG),
      inq_int(1, MQIASY_CONTROL, NONE, MQRC_NONE, MQCFC_LAST),
      inq_int(1, MQIASY_MSG_SEQ_NUMBER, NONE, MQRC_NONE, 1),
      inq_int(1, MQIASY_COMMAND, NONE, MQRC_NONE, MQCMD_NONE),
      inq_int(1, MQIASY_VERSION, NONE, MQRC_NONE, MQCFH_VERSION_1),
      inq_int(1, -10, NONE, MQRC_SELECTOR_NOT_SUPPORTED)}},
    {"selector ranges of a checking bag",
     {create(0, MQCBO_ADMIN_BAG),
      add_int(0, MQCA_Q_NAME, 1, MQRC_SELECTOR_OUT_OF_RANGE),
      add_str(0, MQIA_CURRENT_Q_DEPTH, "x", MQRC_SELECTOR_OUT_OF_RANGE),
      add_int(0, -1, 1, MQRC_SELECTOR_OUT_OF_RANGE),
      {ADD_BYTES, 0, MQCA_Q_NAME, 0, 2, "ab", MQRC_SELECTOR_OUT_OF_RANGE},
      {ADD_BYTES, 0, MQBACF_CONNECTION_ID, 0, 2, "ab", MQRC_NONE},
      add_int(0, MQIA_Q_TYPE, MQQT_LOCAL),
      add_str(0, MQCA_Q_NAME, "Q1"),
      // A user bag without checking takes any selector of zero or more.
      create(1, MQCBO_USER_BAG),
      add_int(1, 5000, 1),
      add_str(1, 5001, "s"),
      add_int(1, -5, 1, MQRC_SELECTOR_OUT_OF_RANGE),
      // One type per selector.
      add_str(1, 5000, "s", MQRC_INCONSISTENT_ITEM_TYPE),
      {ADD_INT64, 1, 5000, 0, 7, nullptr, MQRC_INCONSISTENT_ITEM_TYPE},
      count(1, MQSEL_ALL_USER_SELECTORS, 2)}},
    {"indexes and repeated selectors",
     {create(0, MQCBO_USER_BAG),
      add_int(0, 10, 100), add_str(0, 20, "A"), add_int(0, 10, 101), add_int(0, 10, 102),
      inq_int(0, 10, NONE, MQRC_SELECTOR_NOT_UNIQUE),
      inq_int(0, 10, 0, MQRC_NONE, 100),
      inq_int(0, 10, 2, MQRC_NONE, 102),
      inq_int(0, 10, 3, MQRC_INDEX_NOT_PRESENT),
      inq_int(0, 10, -3, MQRC_INDEX_ERROR),
      inq_int(0, 10, MQIND_ALL, MQRC_INDEX_ERROR),
      inq_int(0, 11, NONE, NOT_PRESENT),
      inq_int(0, 11, 0, NOT_PRESENT),
      // By category: user items in order, system items first among all.
      inq_int(0, MQSEL_ANY_USER_SELECTOR, 2, MQRC_NONE, 101),
      inq_int(0, MQSEL_ANY_USER_SELECTOR, 1, MQRC_SELECTOR_WRONG_TYPE),
      inq_int(0, MQSEL_ANY_SELECTOR, 9, MQRC_NONE, 100),
      inq_int(0, MQSEL_ANY_SYSTEM_SELECTOR, 1, MQRC_NONE, MQCFT_USER),
      inq_int(0, MQSEL_ANY_USER_SELECTOR, 4, MQRC_INDEX_NOT_PRESENT),
      {INQ_INFO, 0, MQSEL_ANY_USER_SELECTOR, 1, 20, nullptr, MQRC_NONE, MQITEM_STRING},
      {INQ_INFO, 0, MQSEL_ANY_SELECTOR, 0, MQIASY_CODED_CHAR_SET_ID, nullptr, MQRC_NONE, MQITEM_INTEGER},
      {INQ_INFO, 0, 10, 1, 10, nullptr, MQRC_NONE, MQITEM_INTEGER},
      count(0, 10, 3), count(0, 99, 0), count(0, MQSEL_ALL_SYSTEM_SELECTORS, 9),
      count(0, MQSEL_ALL_SELECTORS, 13), count(0, MQIASY_REASON, 1), count(0, -77, ANY, MQRC_SELECTOR_NOT_SUPPORTED)}},
    {"strings: lengths, truncation, blank padding",
     {create(0, MQCBO_USER_BAG),
      add_str(0, 3000, "QUEUE.NAME"),
      {ADD_STR, 0, 3001, 0, 3, "ABCDEF", MQRC_NONE},
      {ADD_STR, 0, 3002, 0, -5, "x", MQRC_BUFFER_LENGTH_ERROR},
      {ADD_STR, 0, 3002, 0, 0, "", MQRC_NONE},
      // Asking with no buffer tells the length.
      inq_str(0, 3000, NONE, 0, MQRC_STRING_TRUNCATED, 10, ""),
      inq_str(0, 3000, NONE, 4, MQRC_STRING_TRUNCATED, 10, "QUEU"),
      inq_str(0, 3000, NONE, 13, MQRC_NONE, 10, "QUEUE.NAME   "),
      inq_str(0, 3001, NONE, 3, MQRC_NONE, 3, "ABC"),
      inq_str(0, 3002, NONE, 0, MQRC_NONE, 0, ""),
      inq_str(0, 3000, NONE, -1, MQRC_BUFFER_LENGTH_ERROR),
      inq_int(0, 3000, NONE, MQRC_SELECTOR_WRONG_TYPE),
      {INQ_BYTES, 0, 3000, NONE, 4, nullptr, MQRC_SELECTOR_WRONG_TYPE},
      {ADD_BYTES, 0, 3003, 0, 3, "a\0b", MQRC_NONE},
      {INQ_BYTES, 0, 3003, NONE, 5, nullptr, MQRC_NONE, 3},
      {ADD_BYTES, 0, 3004, 0, -1, "", MQRC_BUFFER_LENGTH_ERROR}}},
    {"set: modify an occurrence, replace all, system items",
     {create(0, MQCBO_USER_BAG),
      add_int(0, 10, 1), add_int(0, 20, 2), add_int(0, 10, 3),
      {SET_INT, 0, 10, 1, 30, nullptr, MQRC_NONE},
      inq_int(0, 10, 1, MQRC_NONE, 30),
      inq_int(0, MQSEL_ANY_USER_SELECTOR, 2, MQRC_NONE, 30),
      {SET_INT, 0, 10, NONE, 5, nullptr, MQRC_SELECTOR_NOT_UNIQUE},
      {SET_INT, 0, 10, 2, 5, nullptr, MQRC_INDEX_NOT_PRESENT},
      {SET_INT, 0, 11, 0, 5, nullptr, NOT_PRESENT},
      {SET_INT, 0, 10, -7, 5, nullptr, MQRC_INDEX_ERROR},
      // MQIND_ALL: every occurrence goes, one new one at the end.
      {SET_INT, 0, 10, MQIND_ALL, 9, nullptr, MQRC_NONE},
      count(0, 10, 1),
      inq_int(0, MQSEL_ANY_USER_SELECTOR, 1, MQRC_NONE, 9),
      {SET_STR, 0, 20, NONE, 0, "text", MQRC_SELECTOR_WRONG_TYPE},
      {SET_STR, 0, 21, MQIND_ALL, 0, "text", MQRC_NONE},
      {SET_INT64, 0, 22, MQIND_ALL, 1LL << 40, nullptr, MQRC_NONE},
      {INQ_INT64, 0, 22, NONE, 0, nullptr, MQRC_NONE, 1LL << 40},
      // A 32-bit item is readable as 64 bits, not the other way round.
      {INQ_INT64, 0, 20, NONE, 0, nullptr, MQRC_NONE, 2},
      inq_int(0, 22, NONE, MQRC_SELECTOR_WRONG_TYPE),
      {SET_INT, 0, MQIASY_COMMAND, NONE, MQCMD_INQUIRE_Q, nullptr, MQRC_NONE},
      inq_int(0, MQIASY_COMMAND, NONE, MQRC_NONE, MQCMD_INQUIRE_Q),
      {SET_INT, 0, MQIASY_COMMAND, 0, 1, nullptr, MQRC_MULTIPLE_INSTANCE_ERROR},
      {SET_INT, 0, MQIASY_BAG_OPTIONS, NONE, 1, nullptr, MQRC_SYSTEM_ITEM_NOT_ALTERABLE},
      {SET_INT, 0, -40, NONE, 1, nullptr, MQRC_SELECTOR_NOT_SUPPORTED},
      {SET_STR, 0, MQIASY_TYPE, NONE, 0, "x", MQRC_SELECTOR_WRONG_TYPE}}},
    {"delete items and truncate",
     {create(0, MQCBO_USER_BAG),
      add_int(0, 10, 1), add_int(0, 20, 2), add_int(0, 10, 3), add_int(0, 30, 4),
      {DEL_ITEM, 0, 10, NONE, 0, nullptr, MQRC_SELECTOR_NOT_UNIQUE},
      {DEL_ITEM, 0, 10, 1, 0, nullptr, MQRC_NONE},
      inq_int(0, 10, NONE, MQRC_NONE, 1),
      {DEL_ITEM, 0, 10, 1, 0, nullptr, MQRC_INDEX_NOT_PRESENT},
      {DEL_ITEM, 0, 99, MQIND_ALL, 0, nullptr, NOT_PRESENT},
      {DEL_ITEM, 0, MQIASY_TYPE, NONE, 0, nullptr, MQRC_SYSTEM_ITEM_NOT_DELETABLE},
      {DEL_ITEM, 0, MQSEL_ANY_SELECTOR, 0, 0, nullptr, MQRC_SYSTEM_ITEM_NOT_DELETABLE},
      {DEL_ITEM, 0, MQSEL_ANY_USER_SELECTOR, 0, 0, nullptr, MQRC_NONE},
      inq_int(0, MQSEL_ANY_USER_SELECTOR, 0, MQRC_NONE, 2),
      {DEL_ITEM, 0, 10, -9, 0, nullptr, MQRC_INDEX_ERROR},
      add_int(0, 40, 5),
      count(0, MQSEL_ALL_USER_SELECTORS, 3),
      {TRUNC, 0, 0, 0, 4, nullptr, MQRC_ITEM_COUNT_ERROR},
      {TRUNC, 0, 0, 0, -1, nullptr, MQRC_ITEM_COUNT_ERROR},
      {TRUNC, 0, 0, 0, 1, nullptr, MQRC_NONE},
      count(0, MQSEL_ALL_USER_SELECTORS, 1),
      inq_int(0, 20, NONE, MQRC_NONE, 2),
      // Clearing removes user items and resets the system items.
      {SET_INT, 0, MQIASY_COMMAND, NONE, 13, nullptr, MQRC_NONE},
      {CLEAR, 0, 0, 0, 0, nullptr, MQRC_NONE},
      count(0, MQSEL_ALL_USER_SELECTORS, 0),
      inq_int(0, MQIASY_COMMAND, NONE, MQRC_NONE, MQCMD_NONE)}},
    {"nested bags",
     {create(0, MQCBO_USER_BAG), create(1, MQCBO_GROUP_BAG), create(2, MQCBO_USER_BAG),
      create(3, MQCBO_GROUP_BAG | MQCBO_CHECK_SELECTORS),
      {ADD_BAG, 0, MQGACF_Q_STATISTICS_DATA, 0, 2, nullptr, MQRC_BAG_WRONG_TYPE},
      {ADD_BAG, 1, MQGACF_Q_STATISTICS_DATA, 0, 1, nullptr, MQRC_HBAG_ERROR},
      {ADD_BAG, 3, 5, 0, 1, nullptr, MQRC_SELECTOR_OUT_OF_RANGE},
      {ADD_BAG, 3, -1, 0, 1, nullptr, MQRC_SELECTOR_OUT_OF_RANGE},
      add_int(1, MQIA_CURRENT_Q_DEPTH, 7),
      {ADD_BAG, 0, MQGACF_Q_STATISTICS_DATA, 0, 1, nullptr, MQRC_NONE},
      // A bag that holds the outer one cannot be nested in it.
      {ADD_BAG, 1, MQGACF_Q_STATISTICS_DATA, 0, 3, nullptr, MQRC_NONE},
      {ADD_BAG, 3, MQGACF_Q_STATISTICS_DATA, 0, 1, nullptr, MQRC_HBAG_ERROR},
      {INQ_BAG, 0, MQGACF_Q_STATISTICS_DATA, NONE, 2, nullptr, MQRC_NONE},
      inq_int(2, MQIA_CURRENT_Q_DEPTH, NONE, MQRC_NONE, 7),
      {INQ_INFO, 0, MQGACF_Q_STATISTICS_DATA, 0, MQGACF_Q_STATISTICS_DATA, nullptr, MQRC_NONE, MQITEM_BAG},
      inq_int(0, MQGACF_Q_STATISTICS_DATA, NONE, MQRC_SELECTOR_WRONG_TYPE),
      // The application's nested bag stays the application's when the outer bag is cleared.
      {CLEAR, 0, 0, 0, 0, nullptr, MQRC_NONE},
      inq_int(1, MQIA_CURRENT_Q_DEPTH, NONE, MQRC_NONE, 7)}},
    {"inquiries and filters",
     {create(0, MQCBO_ADMIN_BAG), create(1, MQCBO_USER_BAG),
      {ADD_INQ, 0, MQIACF_ALL, 0, 0, nullptr, MQRC_NONE},
      {ADD_INQ, 0, MQCA_Q_DESC, 0, 0, nullptr, MQRC_NONE},
      {ADD_INQ, 0, -1, 0, 0, nullptr, MQRC_SELECTOR_OUT_OF_RANGE},
      {ADD_INQ, 1, MQIACF_ALL, 0, 0, nullptr, MQRC_BAG_WRONG_TYPE},
      // An inquiry is an integer item of MQIACF_INQUIRY holding the attribute selector.
      inq_int(0, MQIACF_INQUIRY, 1, MQRC_NONE, MQCA_Q_DESC),
      count(0, MQIACF_INQUIRY, 2),
      {ADD_INT_F, 0, MQIA_CURRENT_Q_DEPTH, MQCFOP_GREATER, 5, nullptr, MQRC_NONE},
      {ADD_INT_F, 0, MQIA_CURRENT_Q_DEPTH, 99, 5, nullptr, MQRC_FILTER_OPERATOR_ERROR},
      {ADD_STR_F, 0, MQCACF_APPL_TAG, MQCFOP_LIKE, 0, "amq*", MQRC_NONE},
      {ADD_STR_F, 0, MQCACF_APPL_TAG, 0, 0, "amq*", MQRC_FILTER_OPERATOR_ERROR},
      {INQ_INT_F, 0, MQIA_CURRENT_Q_DEPTH, NONE, MQCFOP_GREATER, nullptr, MQRC_NONE, 5},
      {INQ_STR_F, 0, MQCACF_APPL_TAG, NONE, 0, nullptr, MQRC_NONE, MQCFOP_LIKE, "amq*"},
      inq_int(0, MQIA_CURRENT_Q_DEPTH, NONE, MQRC_SELECTOR_WRONG_TYPE),
      inq_str(0, MQCACF_APPL_TAG, NONE, 0, MQRC_SELECTOR_WRONG_TYPE),
      {INQ_INFO, 0, MQCACF_APPL_TAG, NONE, MQCACF_APPL_TAG, nullptr, MQRC_NONE, MQITEM_STRING_FILTER}}},
    {"bad handles and deleted bags",
     {create(0, MQCBO_USER_BAG),
      {DELETE, 0, 0, 0, 0, nullptr, MQRC_NONE, MQHB_UNUSABLE_HBAG},
      {DELETE, 0, 0, 0, 0, nullptr, MQRC_HBAG_ERROR},
      add_int(0, 1, 1, MQRC_HBAG_ERROR),
      add_str(0, 2001, "x", MQRC_HBAG_ERROR),
      inq_int(0, 1, NONE, MQRC_HBAG_ERROR),
      count(0, 1, ANY, MQRC_HBAG_ERROR),
      {CLEAR, 0, 0, 0, 0, nullptr, MQRC_HBAG_ERROR},
      {TRUNC, 0, 0, 0, 0, nullptr, MQRC_HBAG_ERROR},
      {DEL_ITEM, 0, 1, NONE, 0, nullptr, MQRC_HBAG_ERROR},
      {SET_INT, 0, 1, NONE, 0, nullptr, MQRC_HBAG_ERROR}}},
};

// A failing case does not keep the later ones from running.
TEST(MqaiBagCalls, CallSequences)
{
    for (const Case& c : CASES)
        run_case(c);
}

// Output pointers the calls cannot do without.
TEST(MqaiBagCalls, MissingOutputs)
{
    MQLONG cc, rc;
    mqCreateBag(MQCBO_USER_BAG, nullptr, &cc, &rc);
    EXPECT_EQ(rc, MQRC_HBAG_ERROR);
    MQHBAG b;
    mqCreateBag(MQCBO_USER_BAG, &b, &cc, &rc);
    // Stops the test here on failure, because every later call needs a usable handle in b.
    ASSERT_EQ(rc, MQRC_NONE);
    // Gives the inquiry below an item it can find, so that the null output is the only reason left
    // for it to fail.
    mqAddInteger(b, 1, 1, &cc, &rc);
    mqInquireInteger(b, 1, MQIND_NONE, nullptr, &cc, &rc);
    EXPECT_EQ(rc, MQRC_ITEM_VALUE_ERROR);
    mqCountItems(b, 1, nullptr, &cc, &rc);
    EXPECT_EQ(rc, MQRC_ITEM_COUNT_ERROR);
    // Unlike an empty string, a null buffer with a null-terminated length has no text to measure.
    mqAddString(b, 2, MQBL_NULL_TERMINATED, nullptr, &cc, &rc);
    EXPECT_EQ(rc, MQRC_BUFFER_ERROR);
    mqDeleteBag(nullptr, &cc, &rc);
    EXPECT_EQ(rc, MQRC_HBAG_ERROR);
    mqDeleteBag(&b, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
}

// The input is a std::string so that it can hold a null in the middle; the result ends at its
// null, so a plain C string is enough.
struct TrimCase {
    std::string in;   // the buffer (its length is the buffer length)
    const char* out;
};

TEST(MqaiUtilities, TrimRemovesTrailingBlanksAndTerminates)
{
    // The last input is seven bytes with a null after "AB". The result is compared up to its first
    // null, so what follows that null is not checked.
    const TrimCase cases[] = {{"ABC   ", "ABC"}, {"  A B ", "  A B"}, {"      ", ""}, {"", ""},
                              {"FULL", "FULL"}, {std::string("AB\0CD  ", 7), "AB"}};
    for (const TrimCase& t : cases) {
        std::vector<char> buf(t.in.begin(), t.in.end());
        // Trimming writes a terminator after the text, so the output needs one byte more than the
        // length. "FULL" has nothing to trim and its null lands in this fifth byte; for the empty
        // input it is the only byte.
        buf.push_back('#');
        MQLONG cc, rc;
        // Input and output are the same buffer, which the call must allow.
        mqTrim(static_cast<MQLONG>(t.in.size()), buf.data(), buf.data(), &cc, &rc);
        EXPECT_EQ(rc, MQRC_NONE);
        EXPECT_STREQ(buf.data(), t.out) << "[" << t.in << "]";
    }
    MQLONG cc, rc;
    char out[4];
    mqTrim(-1, out, out, &cc, &rc);
    EXPECT_EQ(rc, MQRC_BUFFER_LENGTH_ERROR);
    // A null input and a null output have different reasons, MQRC_BUFFER_ERROR and
    // MQRC_STRING_ERROR.
    mqTrim(2, nullptr, out, &cc, &rc);
    EXPECT_EQ(rc, MQRC_BUFFER_ERROR);
    mqTrim(2, out, nullptr, &cc, &rc);
    EXPECT_EQ(rc, MQRC_STRING_ERROR);
}

TEST(MqaiUtilities, PadFillsWithBlanksAndWarnsWhenCut)
{
    struct {
        const char* in;
        MQLONG len;
        const char* out;
        MQLONG rc;
    } cases[] = {{"AB", 5, "AB   ", MQRC_NONE}, {"ABCDEF", 3, "ABC", MQRC_STRING_TRUNCATED},
                 {"", 2, "  ", MQRC_NONE}, {"ABC", 3, "ABC", MQRC_NONE}};
    // Only lost characters count as truncation: "ABC" in 3 bytes fits and gives no warning,
    // "ABCDEF" in 3 bytes does.
    for (const auto& t : cases) {
        char buf[16];
        memset(buf, '#', sizeof buf);
        MQLONG cc, rc;
        mqPad(const_cast<char*>(t.in), t.len, buf, &cc, &rc);
        EXPECT_EQ(rc, t.rc) << t.in;
        EXPECT_EQ(cc, t.rc == MQRC_NONE ? MQCC_OK : MQCC_WARNING);
        // The padded field has no terminating null, so it is compared by length, and the byte
        // after it must still be the filler.
        EXPECT_EQ(std::string(buf, static_cast<size_t>(t.len)), t.out);
        EXPECT_EQ(buf[t.len], '#') << "wrote past the buffer";
    }
    // In place: the buffer holds the text.
    char same[8] = "HI";
    MQLONG cc, rc;
    // "HI" ends at index 2, and bytes 2 to 5 must become blanks although the null that marks the
    // end of the text is itself overwritten.
    mqPad(same, 6, same, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
    EXPECT_EQ(std::string(same, 6), "HI    ");
    // A null input is MQRC_STRING_ERROR here, where mqTrim answers MQRC_BUFFER_ERROR.
    mqPad(nullptr, 6, same, &cc, &rc);
    EXPECT_EQ(rc, MQRC_STRING_ERROR);
}

}  // namespace

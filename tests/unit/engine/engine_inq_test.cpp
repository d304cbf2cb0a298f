// MQINQ and MQSET, and the status rows the MQSC interpreter reads.
#include "engine_fixture.h"

// The selectors mix integer and character attributes in one list, and qe_inq splits the answers
// into two arrays, each filled in the order its own kind of selector appears. The test first reads
// a full set, then shrinks one buffer at a time, then varies the selectors and the open options.
TEST_F(EngineTest, InquireQueueAttributes)
{
    Define("Q1", MQQT_LOCAL, {{MQIA_MAX_Q_DEPTH, 77}}, {{MQCA_Q_DESC, "a queue"}});
    MQHOBJ out = Open("Q1", MQOO_OUTPUT | MQOO_INQUIRE);
    for (int i = 0; i < 5; i++) ASSERT_EQ(Put(out, "m"), MQRC_NONE);
    MQLONG sels[] = {MQIA_CURRENT_Q_DEPTH, MQIA_INHIBIT_GET, MQCA_Q_NAME, MQIA_MAX_Q_DEPTH,
                     MQCA_Q_DESC, MQIA_OPEN_OUTPUT_COUNT, MQIA_Q_TYPE};
    MQLONG ints[5] = {0};
    // The two character selectors need 48 characters for the name and 64 for the description,
    // packed without a gap, so the description starts at offset 48.
    MQCHAR chars[48 + 64];
    MQLONG cc, rc;
    qe_inq(conn, out, sels, ints, chars, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    // Skipping the character selectors, the list reads depth, get inhibition, maximum depth,
    // output count and type. Five puts give the 5, and the single handle opened for output gives
    // the 1.
    const MQLONG expect[] = {5, MQQA_GET_ALLOWED, 77, 1, MQQT_LOCAL};
    for (int i = 0; i < 5; i++) EXPECT_EQ(ints[i], expect[i]) << i;
    EXPECT_EQ(Field(chars, 48), "Q1");
    EXPECT_EQ(Field(chars + 48, 64), "a queue");

    // Two slots for five integer selectors: the call completes with a warning, not a failure.
    MQLONG few[2];
    qe_inq(conn, out, sels, few, chars, &cc, &rc);
    EXPECT_EQ(rc, MQRC_INT_ATTR_COUNT_TOO_SMALL);
    EXPECT_EQ(cc, MQCC_WARNING);
    // 60 characters hold the whole name but only 12 of the 64 that the description needs.
    qe_inq(conn, out, sels, ints, std::span<MQCHAR>(chars, 60), &cc, &rc);
    EXPECT_EQ(rc, MQRC_CHAR_ATTRS_TOO_SHORT);
    MQLONG bad[] = {99999};
    qe_inq(conn, out, bad, ints, {}, &cc, &rc);
    EXPECT_EQ(rc, MQRC_SELECTOR_ERROR);
    // A queue-manager attribute asked of a queue is not valid for the object type at all.
    MQLONG notQueue[] = {MQIA_MAX_HANDLES};
    qe_inq(conn, out, notQueue, ints, {}, &cc, &rc);
    EXPECT_EQ(rc, MQRC_SELECTOR_ERROR);
    // The selectors and buffers are the ones that worked above, so the missing MQOO_INQUIRE is the
    // only reason for the refusal.
    MQHOBJ outOnly = Open("Q1", MQOO_OUTPUT);
    qe_inq(conn, outOnly, sels, ints, chars, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NOT_OPEN_FOR_INQUIRE);
}

TEST_F(EngineTest, InquireNamelistAndQueueManager)
{
    QmObject nl;
    // The namelist goes straight into the store, with defaults filled in first and the type, name
    // and members set over them.
    qmobj_defaults(MQOT_NAMELIST, 0, &nl);
    nl.type = MQOT_NAMELIST;
    nl.name = "NL1";
    nl.names = {"A", "B"};
    std::string err;
    ASSERT_EQ(qmobj_put(store, nl, &err), 0);
    MQHOBJ h = Open("NL1", MQOO_INQUIRE, nullptr, nullptr, MQOT_NAMELIST);
    MQLONG sels[] = {MQIA_NAME_COUNT, MQCA_NAMES};
    MQLONG ints[1];
    // MQCA_NAMES returns 48 characters per member, so two names need 96, and MQIA_NAME_COUNT tells
    // the caller how many to read.
    MQCHAR chars[96];
    MQLONG cc, rc;
    qe_inq(conn, h, sels, ints, chars, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    EXPECT_EQ(ints[0], 2);
    EXPECT_EQ(Field(chars, 48), "A");
    EXPECT_EQ(Field(chars + 48, 48), "B");

    // An empty object name with MQOT_Q_MGR means the queue manager the connection belongs to.
    MQHOBJ qm = Open("", MQOO_INQUIRE, nullptr, nullptr, MQOT_Q_MGR);
    MQLONG qsels[] = {MQCA_Q_MGR_NAME, MQIA_PLATFORM, MQIA_SYNCPOINT, MQIA_MAX_PRIORITY};
    // The name selector comes first but takes no integer slot, so platform, syncpoint and priority
    // land at 0, 1 and 2.
    MQLONG qints[3];
    MQCHAR qchars[48];
    qe_inq(conn, qm, qsels, qints, qchars, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    EXPECT_EQ(Field(qchars, 48), "QM1");
    EXPECT_EQ(qints[0], MQPL_UNIX);
    EXPECT_EQ(qints[1], MQSP_AVAILABLE);
    EXPECT_EQ(qints[2], 9);
}

// Each row is one qe_set call with one selector and one value. Only the last row is accepted,
// which is why the trigger depth read back at the end must be 4. MQIA_MAX_Q_DEPTH can be inquired
// but not set, so it fails on the selector and not on its value.
TEST_F(EngineTest, SetChecksSelectorsAndValues)
{
    Define("Q1", MQQT_LOCAL);
    Define("R1", MQQT_REMOTE, {}, {{MQCA_REMOTE_Q_NAME, "X"}, {MQCA_REMOTE_Q_MGR_NAME, "QM2"}});
    MQHOBJ h = Open("Q1", MQOO_SET | MQOO_INQUIRE);
    struct Case { MQLONG sel; MQLONG value; MQLONG reason; };
    const Case cases[] = {
        {MQIA_INHIBIT_PUT, 2, MQRC_INHIBIT_VALUE_ERROR},
        {MQIA_TRIGGER_TYPE, 7, MQRC_TRIGGER_TYPE_ERROR},
        {MQIA_TRIGGER_DEPTH, 0, MQRC_TRIGGER_DEPTH_ERROR},
        {MQIA_TRIGGER_MSG_PRIORITY, 10, MQRC_TRIGGER_MSG_PRIORITY_ERR},
        {MQIA_TRIGGER_CONTROL, 2, MQRC_TRIGGER_CONTROL_ERROR},
        {MQIA_MAX_Q_DEPTH, 10, MQRC_SELECTOR_ERROR},
        {MQIA_TRIGGER_DEPTH, 4, MQRC_NONE},
    };
    MQLONG cc, rc;
    for (const Case& c : cases) {
        qe_set(conn, h, std::span<const MQLONG>(&c.sel, 1), std::span<const MQLONG>(&c.value, 1),
               {}, &cc, &rc);
        EXPECT_EQ(rc, c.reason) << c.sel;
    }
    MQLONG sel = MQCA_TRIGGER_DATA;
    std::string data = "trigger me";
    data.resize(64, ' ');
    // Ten characters cover the text exactly, yet the call fails: the caller must supply the full
    // 64 characters of the attribute, padded with blanks.
    qe_set(conn, h, std::span<const MQLONG>(&sel, 1), {}, std::span<const MQCHAR>(data.data(), 10),
           &cc, &rc);
    EXPECT_EQ(rc, MQRC_CHAR_ATTR_LENGTH_ERROR);
    qe_set(conn, h, std::span<const MQLONG>(&sel, 1), {}, data, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    std::string stored;
    // Reading from the store shows that the change reached the definition, and that the padding
    // blanks were dropped on the way.
    ASSERT_EQ(qmobj_get_str(store, MQOT_Q, "Q1", MQCA_TRIGGER_DATA, &stored), 0);
    EXPECT_EQ(stored, "trigger me");
    MQLONG depth;
    ASSERT_EQ(qmobj_get_int(store, MQOT_Q, "Q1", MQIA_TRIGGER_DEPTH, &depth), 0);
    EXPECT_EQ(depth, 4);

    MQHOBJ r = Open("R1", MQOO_SET);
    // A depth of 3 would be in range for a local queue. A remote queue has no trigger depth, so
    // the selector is what gets refused.
    MQLONG tsel = MQIA_TRIGGER_DEPTH, tval = 3;
    qe_set(conn, r, std::span<const MQLONG>(&tsel, 1), std::span<const MQLONG>(&tval, 1), {}, &cc,
           &rc);
    EXPECT_EQ(rc, MQRC_SELECTOR_ERROR);
}

TEST_F(EngineTest, RuntimeHooks)
{
    Define("Q1", MQQT_LOCAL);
    MQHOBJ out = Open("Q1", MQOO_OUTPUT);
    ASSERT_EQ(Put(out, "a"), MQRC_NONE);
    // This put stays uncommitted until the commit near the end, and the counts in between depend
    // on that.
    ASSERT_EQ(Put(out, "b", nullptr, MQPMO_SYNCPOINT), MQRC_NONE);
    MqscRuntime rt;
    qe_mqsc_runtime(mgr, &rt);
    // Every live-state hook is the engine's own (a missing one would leave MQSC and the command
    // core without it); control of channels and listeners belongs to qmgrd's services.
    EXPECT_EQ(rt.ctx, mgr);
    for (bool present : {rt.queue_depth != nullptr, rt.queue_open_count != nullptr, rt.clear_queue != nullptr,
                         rt.status_rows != nullptr, rt.objects_changed != nullptr})
        EXPECT_TRUE(present);
    EXPECT_EQ(rt.control, nullptr);
    // The depth counts the uncommitted message too: "a" and "b" make 2.
    EXPECT_EQ(rt.queue_depth(rt.ctx, "Q1"), 2);
    EXPECT_EQ(rt.queue_open_count(rt.ctx, "Q1"), 1);
    // An open handle and an uncommitted put are both outstanding here. The same call succeeds at
    // the end, after the commit and the close.
    EXPECT_EQ(rt.clear_queue(rt.ctx, "Q1"), MQRC_OBJECT_IN_USE);
    std::vector<QmObject> rows;
    ASSERT_EQ(rt.status_rows(rt.ctx, MQSC_STATUS_HANDLE, "Q*", &rows), MQRC_NONE);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ints[MQIACF_OPEN_OUTPUT], MQQSO_YES);
    EXPECT_EQ(rows[0].strs[MQCACF_APPL_TAG], "engine_test");
    // Emptying the vector makes the next size check count the rows of that call alone.
    rows.clear();
    ASSERT_EQ(rt.status_rows(rt.ctx, MQSC_STATUS_QUEUE, "Q1", &rows), MQRC_NONE);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ints[MQIA_CURRENT_Q_DEPTH], 2);
    // Of the two messages only "b" was put under syncpoint.
    EXPECT_EQ(rows[0].ints[MQIACF_UNCOMMITTED_MSGS], 1);
    rows.clear();
    ASSERT_EQ(rt.status_rows(rt.ctx, MQSC_STATUS_CONN, "*", &rows), MQRC_NONE);
    EXPECT_EQ(rows.size(), 1u);
    MQLONG cc, rc;
    qe_cmit(conn, &cc, &rc);
    Close(out);
    EXPECT_EQ(rt.clear_queue(rt.ctx, "Q1"), MQRC_NONE);
    EXPECT_EQ(rt.queue_depth(rt.ctx, "Q1"), 0);
}

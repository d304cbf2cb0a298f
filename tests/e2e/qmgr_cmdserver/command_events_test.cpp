// Command events end to end: a command that succeeds, from MQSC or from a PCF message on the
// command queue, makes an MQCMD_COMMAND_EVENT on SYSTEM.ADMIN.COMMAND.EVENT when the queue
// manager's CMDEV asks for it, with the CommandContext group (who, from where, which command)
// and the CommandData group (the command's parameters, in PCF for MQSC too); NODISPLAY leaves
// out inquiries, and failed commands make none. Configuration events on
// SYSTEM.ADMIN.CONFIG.EVENT under CONFIGEV: create, change (before and after) and delete.
#include "qmgr/wire/ctl_request.h"
#include "tests/e2e/qmgr_cmdserver/pcf_exchange.h"
#include "tests/support/qm_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Runs a script against QM1 and returns how many of its commands failed. The count starts at -1,
// so if the call leaves it unset, a caller that compares it with 0 or 1 fails too. A failing call
// is reported here together with its error text.
int mqsc_failed(const std::string& script)
{
    std::string reply, err;
    int failed = -1;
    EXPECT_EQ(wire_ctl_mqsc("QM1", script, &reply, &failed, &err), 0) << err;
    return failed;
}

// One structure of an event, flattened: depth 1 inside a group.
struct Item {
    MQLONG type = 0, id = 0, value = 0;
    int depth = 0;
    std::string str;
};

// The items stay in message order in one flat list, so a lookup needs no knowledge of groups, and
// the test can look at the neighbour of an item it found. find returns the first match, as a
// pointer into items: it holds only while this Event lives and the list is not changed.
struct Event {
    MQCFH hdr{};
    std::vector<Item> items;
    int malformed = 0;
    const Item* find(MQLONG id) const
    {
        for (const Item& i : items)
            if (i.id == id) return &i;
        return nullptr;
    }
    // The marker keeps a missing parameter apart from an empty string. An item that is there but
    // is not a string gives "".
    std::string text(MQLONG id) const
    {
        const Item* i = find(id);
        return i ? i->str : "<absent>";
    }
    // The default is a number that no expectation here uses, so a missing parameter cannot pass as
    // a match. For a group the value is its member count, and for a string it stays 0.
    MQLONG integer(MQLONG id) const
    {
        const Item* i = find(id);
        return i ? i->value : -99999;
    }
};

// Copies the bytes instead of casting the pointer, as a byte buffer promises no alignment for an
// MQLONG. There is no bounds check: off + 4 must lie within the buffer.
MQLONG at(const std::vector<uint8_t>& d, size_t off)
{
    MQLONG v;
    memcpy(&v, d.data() + off, 4);
    return v;
}

// Walks the structures of one event message (machine order), groups by their counts.
Event parse(const std::vector<uint8_t>& d)
{
    Event e;
    if (d.size() < sizeof(MQCFH)) {
        e.malformed = 1;
        return e;
    }
    memcpy(&e.hdr, d.data(), sizeof e.hdr);
    size_t off = sizeof(MQCFH);
    MQLONG top = 0, inGroup = 0;
    while (off < d.size()) {
        // Type, length, identifier and one more field take 16 bytes; the reads up to offset 12
        // below rely on this check.
        if (d.size() - off < 16) {
            e.malformed = 1;
            return e;
        }
        Item it;
        it.type = at(d, off);
        MQLONG len = at(d, off + 4);
        it.id = at(d, off + 8);
        // The length moves the loop forward, so it is checked before it is used: at least 16 so
        // that the loop always advances, no more than what is left, and a multiple of 4. The test
        // for less than 16 comes first, so a negative length never reaches the cast to size_t.
        if (len < 16 || static_cast<size_t>(len) > d.size() - off || len % 4) {
            e.malformed = 1;
            return e;
        }
        // Depth is taken before the counter goes down, so the last member still counts as inside.
        // With a group of 2 members, the group gets depth 0 and raises top to 1, the next two
        // items get depth 1, and the structure after them is top level again.
        it.depth = inGroup > 0;
        if (inGroup > 0)
            inGroup--;
        else
            top++;
        if (it.type == MQCFT_GROUP) {
            it.value = at(d, off + 12);
            inGroup = it.value;
        } else if (it.type == MQCFT_INTEGER) {
            it.value = at(d, off + 12);
        } else if (it.type == MQCFT_STRING) {
            MQLONG sl = at(d, off + 16);
            if (sl < 0 || 20 + static_cast<size_t>(sl) > static_cast<size_t>(len)) {
                e.malformed = 1;
                return e;
            }
            // The string is copied by its stated length, as it carries no terminator. Trailing
            // blanks are padding and are dropped, so that a padded name compares equal to "APP.Q".
            it.str.assign(reinterpret_cast<const char*>(d.data() + off + 20), static_cast<size_t>(sl));
            while (!it.str.empty() && it.str.back() == ' ') it.str.pop_back();
        }
        // Structures of other types, such as the byte string of the accounting token, are kept
        // with only type and identifier, which is enough to test that they are present.
        e.items.push_back(it);
        off += static_cast<size_t>(len);
    }
    // ParameterCount covers only top-level structures: a command event with its two groups has 2,
    // however many members they hold. A remainder in inGroup means that a group announced more
    // members than the message had.
    if (top != e.hdr.ParameterCount || inGroup) e.malformed = 1;
    return e;
}

// Each test gets a new queue manager QM1 with the command event queue, a reply queue for PCF and a
// queue to work on. The configuration event queue is left to the test that needs it.
class CommandEvents : public ::testing::Test {
protected:
    QmFixture qm;
    MQHCONN h = MQHC_UNUSABLE_HCONN;
    void SetUp() override
    {
        ASSERT_EQ(qm.create("QM1"), 0) << qm.error();
        qm.export_home();
        ASSERT_EQ(qm.start("QM1", {"-t", "2"}), 0) << qm.error();
        ASSERT_EQ(mqsc_failed("DEFINE QLOCAL(SYSTEM.ADMIN.COMMAND.EVENT)\nDEFINE QLOCAL(REPLY.Q)\n"
                              "DEFINE QLOCAL(APP.Q)\n"),
                  0);
        char name[MQ_Q_MGR_NAME_LENGTH] = "QM1";
        MQLONG cc, rc;
        MQCONN(name, &h, &cc, &rc);
        ASSERT_EQ(rc, MQRC_NONE);
    }
    void TearDown() override
    {
        MQLONG cc, rc;
        // TearDown also runs when an assertion ended SetUp early, and then there may be no
        // connection to end. The disconnect comes before qm is destroyed, as members outlive
        // TearDown.
        if (h != MQHC_UNUSABLE_HCONN) MQDISC(&h, &cc, &rc);
    }
    // Sends one command and expects success, which is read from the last response. A failed ASSERT
    // leaves only this helper; the calling test carries on.
    void pcf(const PcfRequest& req)
    {
        std::vector<PcfResponse> out;
        ASSERT_EQ(pcf_exchange(h, req.build(), "REPLY.Q", &out), MQRC_NONE);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back().hdr.CompCode, MQCC_OK);
    }
    // Empties the event queue and returns its messages, parsed, in the order they were read.
    // Messages are removed for good, so a second call returns only what came since. The get does
    // not wait: an event must already be on its queue when take is called.
    std::vector<Event> take(const char* queue = "SYSTEM.ADMIN.COMMAND.EVENT")
    {
        std::vector<Event> out;
        MQOD od = {MQOD_DEFAULT};
        fill(od.ObjectName, sizeof od.ObjectName, queue);
        MQHOBJ o = MQHO_UNUSABLE_HOBJ;
        MQLONG cc, rc;
        MQOPEN(h, &od, MQOO_INPUT_SHARED, &o, &cc, &rc);
        EXPECT_EQ(rc, MQRC_NONE);
        for (;;) {
            // Descriptor and options are set anew each time. MQGET writes the message identifiers
            // into the descriptor, and the next get would then look for that same message instead
            // of the next one.
            MQMD md = {MQMD_DEFAULT};
            MQGMO gmo = {MQGMO_DEFAULT};
            gmo.Options = MQGMO_NO_SYNCPOINT;
            std::vector<uint8_t> buf(65536);
            MQLONG len = 0;
            MQGET(h, o, &md, &gmo, static_cast<MQLONG>(buf.size()), buf.data(), &len, &cc, &rc);
            if (rc != MQRC_NONE) break;
            EXPECT_EQ(std::string(md.Format, 8), std::string(MQFMT_EVENT, 8));
            // Cut to the length received, as parse takes the end of the vector for the end of the
            // message.
            buf.resize(static_cast<size_t>(len));
            out.push_back(parse(buf));
        }
        // The loop ends on any reason at all; this tells an emptied queue from a get that failed.
        EXPECT_EQ(rc, MQRC_NO_MSG_AVAILABLE);
        MQCLOSE(h, &o, MQCO_NONE, &cc, &rc);
        return out;
    }
};

PcfRequest change_descr(const char* descr)
{
    PcfRequest r;
    r.command = MQCMD_CHANGE_Q;
    r.string(MQCA_Q_NAME, "APP.Q").integer(MQIA_Q_TYPE, MQQT_LOCAL).string(MQCA_Q_DESC, descr);
    return r;
}

PcfRequest inquire_q()
{
    PcfRequest r;
    r.command = MQCMD_INQUIRE_Q;
    r.string(MQCA_Q_NAME, "APP.Q");
    return r;
}

TEST_F(CommandEvents, SucceededCommandsOfBothFrontEndsAreReportedAsCmdevAsks)
{
    // Disabled, as a new queue manager has it: nothing.
    ASSERT_EQ(mqsc_failed("ALTER QLOCAL(APP.Q) DESCR('quiet')\n"), 0);
    pcf(change_descr("quiet too"));
    // An empty queue here also means that the events collected later start with the first command
    // after this point.
    EXPECT_TRUE(take().empty());

    // The command that switches CMDEV on is itself reported, which gives the first row of the
    // table. The failed DEFINE has no row.
    EXPECT_EQ(mqsc_failed("ALTER QMGR CMDEV(ENABLED)\nALTER QLOCAL(APP.Q) DESCR('by mqsc')\n"
                          "DEFINE QLOCAL(APP.Q)\n"),
              1);  // the DEFINE fails: the queue exists
    pcf(change_descr("by pcf"));
    pcf(inquire_q());
    // This ALTER is still reported and is the last row. The PCF inquiry after it and the DISPLAY
    // below make no event.
    ASSERT_EQ(mqsc_failed("ALTER QMGR CMDEV(NODISPLAY)\n"), 0);
    pcf(inquire_q());
    // Switching to DISABLED is not reported, nor is the change after it, so the total stays at
    // five.
    ASSERT_EQ(mqsc_failed("DISPLAY QLOCAL(APP.Q)\nALTER QMGR CMDEV(DISABLED)\nALTER QLOCAL(APP.Q) DESCR('off')\n"), 0);

    std::vector<Event> ev = take();
    struct Want {
        MQLONG reason, origin, command;
        const char* descr;  // the CommandData's MQCA_Q_DESC
    } want[] = {
        {MQRC_COMMAND_MQSC, MQEVO_CONSOLE, MQCMD_CHANGE_Q_MGR, "<absent>"},
        {MQRC_COMMAND_MQSC, MQEVO_CONSOLE, MQCMD_CHANGE_Q, "by mqsc"},
        {MQRC_COMMAND_PCF, MQEVO_MSG, MQCMD_CHANGE_Q, "by pcf"},
        {MQRC_COMMAND_PCF, MQEVO_MSG, MQCMD_INQUIRE_Q, "<absent>"},
        {MQRC_COMMAND_MQSC, MQEVO_CONSOLE, MQCMD_CHANGE_Q_MGR, "<absent>"},
    };
    // Has to be fatal: the loop runs over ev and uses the same index in want.
    ASSERT_EQ(ev.size(), std::size(want));
    for (size_t i = 0; i < ev.size(); i++) {
        const Event& e = ev[i];
        ASSERT_EQ(e.malformed, 0) << i;
        EXPECT_EQ(e.hdr.Type, MQCFT_EVENT) << i;
        EXPECT_EQ(e.hdr.Command, MQCMD_COMMAND_EVENT) << i;
        EXPECT_EQ(e.hdr.CompCode, MQCC_WARNING) << i;
        EXPECT_EQ(e.hdr.Reason, want[i].reason) << i;
        EXPECT_EQ(e.hdr.Control, MQCFC_LAST) << i;
        EXPECT_EQ(e.hdr.ParameterCount, 2) << i;
        ASSERT_FALSE(e.items.empty());
        EXPECT_EQ(e.items[0].type, MQCFT_GROUP) << i;
        EXPECT_EQ(e.items[0].id, MQGACF_COMMAND_CONTEXT) << i;
        EXPECT_EQ(e.integer(MQIACF_EVENT_ORIGIN), want[i].origin) << i;
        EXPECT_EQ(e.integer(MQIACF_COMMAND), want[i].command) << i;
        EXPECT_NE(e.text(MQCACF_EVENT_USER_ID), "<absent>") << i;
        const Item* data = e.find(MQGACF_COMMAND_DATA);
        ASSERT_NE(data, nullptr) << i;
        EXPECT_EQ(data->type, MQCFT_GROUP) << i;
        EXPECT_EQ(data->depth, 0) << i;
        EXPECT_EQ(e.text(MQCA_Q_DESC), want[i].descr) << i;
        // The command message's context only for commands that came as messages.
        int fromMsg = want[i].origin == MQEVO_MSG;
        EXPECT_EQ(e.find(MQCACF_EVENT_APPL_NAME) != nullptr, fromMsg) << i;
        EXPECT_EQ(e.find(MQIACF_EVENT_APPL_TYPE) != nullptr, fromMsg) << i;
        EXPECT_EQ(e.find(MQBACF_EVENT_ACCOUNTING_TOKEN) != nullptr, fromMsg) << i;
        if (fromMsg) {
            EXPECT_EQ(e.text(MQCA_Q_NAME), "APP.Q") << i;
            EXPECT_EQ(e.integer(MQIACF_EVENT_APPL_TYPE), MQAT_UNIX) << i;
        }
    }
}

TEST_F(CommandEvents, ConfigurationEventsShowEachDefinitionBeforeAndAfter)
{
    ASSERT_EQ(mqsc_failed("DEFINE QLOCAL(SYSTEM.ADMIN.CONFIG.EVENT)\nDEFINE QLOCAL(CFG.Q) DESCR('one')\n"), 0);
    EXPECT_TRUE(take("SYSTEM.ADMIN.CONFIG.EVENT").empty()) << "CONFIGEV is disabled";
    ASSERT_EQ(mqsc_failed("ALTER QMGR CONFIGEV(ENABLED)\n"), 0);
    // Four commands, one failure. The REPLACE makes a pair of events that goes from 'one' to
    // 'two', which shows that 'ignored' was never stored.
    EXPECT_EQ(mqsc_failed("DEFINE QLOCAL(NEW.Q) DESCR('new') MAXDEPTH(7)\n"
                          "DEFINE QLOCAL(CFG.Q) DESCR('ignored')\n"  // fails: it exists
                          "DEFINE QLOCAL(CFG.Q) DESCR('two') REPLACE\n"
                          "DEFINE PROCESS(CFG.P) APPLICID('run')\n"),
              1);
    PcfRequest alter;
    alter.command = MQCMD_CHANGE_Q;
    alter.string(MQCA_Q_NAME, "CFG.Q").integer(MQIA_Q_TYPE, MQQT_LOCAL).string(MQCA_Q_DESC, "three");
    // Sent as a message, so its pair of rows has the origin MQEVO_MSG; the first of them still
    // shows 'two'.
    pcf(alter);
    // The first DELETE runs while events are on and makes the last row. The process is deleted
    // after the switch and leaves none.
    ASSERT_EQ(mqsc_failed("DELETE QLOCAL(NEW.Q)\nALTER QMGR CONFIGEV(DISABLED)\nDELETE PROCESS(CFG.P)\n"), 0);

    std::vector<Event> ev = take("SYSTEM.ADMIN.CONFIG.EVENT");
    // A change takes two rows with the same reason, the old definition first; create and delete
    // take one each.
    struct Want {
        MQLONG reason, objType;
        const char* name;
        const char* descr;
        MQLONG origin;
    } want[] = {
        {MQRC_CONFIG_CHANGE_OBJECT, MQOT_Q_MGR, "QM1", "<absent>", MQEVO_CONSOLE},  // ALTER QMGR: before
        {MQRC_CONFIG_CHANGE_OBJECT, MQOT_Q_MGR, "QM1", "<absent>", MQEVO_CONSOLE},  // and after
        {MQRC_CONFIG_CREATE_OBJECT, MQOT_Q, "NEW.Q", "new", MQEVO_CONSOLE},
        {MQRC_CONFIG_CHANGE_OBJECT, MQOT_Q, "CFG.Q", "one", MQEVO_CONSOLE},
        {MQRC_CONFIG_CHANGE_OBJECT, MQOT_Q, "CFG.Q", "two", MQEVO_CONSOLE},
        {MQRC_CONFIG_CREATE_OBJECT, MQOT_PROCESS, "CFG.P", "<absent>", MQEVO_CONSOLE},
        {MQRC_CONFIG_CHANGE_OBJECT, MQOT_Q, "CFG.Q", "two", MQEVO_MSG},
        {MQRC_CONFIG_CHANGE_OBJECT, MQOT_Q, "CFG.Q", "three", MQEVO_MSG},
        {MQRC_CONFIG_DELETE_OBJECT, MQOT_Q, "NEW.Q", "new", MQEVO_CONSOLE},
        // The command that switches CONFIGEV off makes none: the switch as it is after a
        // command decides.
    };
    ASSERT_EQ(ev.size(), std::size(want));
    static const MQLONG NAME_IDS[] = {MQCA_Q_NAME, MQCA_PROCESS_NAME, MQCA_Q_MGR_NAME};
    for (size_t i = 0; i < ev.size(); i++) {
        const Event& e = ev[i];
        ASSERT_EQ(e.malformed, 0) << i;
        EXPECT_EQ(e.hdr.Type, MQCFT_EVENT) << i;
        EXPECT_EQ(e.hdr.Command, MQCMD_CONFIG_EVENT) << i;
        EXPECT_EQ(e.hdr.CompCode, MQCC_WARNING) << i;
        EXPECT_EQ(e.hdr.Reason, want[i].reason) << i;
        EXPECT_EQ(e.integer(MQIACF_OBJECT_TYPE), want[i].objType) << i;
        EXPECT_EQ(e.integer(MQIACF_EVENT_ORIGIN), want[i].origin) << i;
        EXPECT_NE(e.text(MQCACF_EVENT_USER_ID), "<absent>") << i;
        EXPECT_EQ(e.text(MQCACF_EVENT_Q_MGR), want[i].origin == MQEVO_CONSOLE ? "QM1" : e.text(MQCACF_EVENT_Q_MGR)) << i;
        // Picks the identifier that carries the name for this kind of object: index 0 for a queue,
        // 1 for a process, 2 for the queue manager.
        MQLONG nameId = NAME_IDS[want[i].objType == MQOT_Q ? 0 : want[i].objType == MQOT_PROCESS ? 1 : 2];
        EXPECT_EQ(e.text(nameId), want[i].name) << i;
        // The name comes right after the object type, as IBM's event data orders them.
        const Item* type = e.find(MQIACF_OBJECT_TYPE);
        ASSERT_NE(type, nullptr) << i;
        // type points into items, so the subtraction gives its index. There must be an item after
        // it before type[1] is read.
        ASSERT_LT(static_cast<size_t>(type - e.items.data()) + 1, e.items.size()) << i;
        EXPECT_EQ(type[1].id, nameId) << i;
        EXPECT_EQ(e.text(MQCA_Q_DESC), want[i].descr) << i;
    }
    // Indexes 2 and 5 are the rows that create NEW.Q and CFG.P; attributes that only one kind of
    // object has are checked outside the loop.
    EXPECT_EQ(ev[2].integer(MQIA_MAX_Q_DEPTH), 7);
    EXPECT_EQ(ev[5].text(MQCA_APPL_ID), "run");
    // The queue manager's own: CONFIGEV as it was, then as it became.
    EXPECT_EQ(ev[0].integer(MQIA_CONFIGURATION_EVENT), MQEVR_DISABLED);
    EXPECT_EQ(ev[1].integer(MQIA_CONFIGURATION_EVENT), MQEVR_ENABLED);
}

}  // namespace

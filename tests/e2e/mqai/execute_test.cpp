// mqExecute, mqPutBag and mqGetBag against a real qmgrd, over local and client bindings. A
// responder thread of the test's own stands in for a command server: it gets the request,
// keeps it for the checks, and puts hand-built responses to the request's reply queue.
#include "qmgr/wire/ctl_request.h"
#include "tests/support/qm_fixture.h"

#include <cmqbc.h>
#include <cmqxc.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The user the client connections authenticate as (client authentication is on).
const char* const ADMIN_USER = "mqadmin";
const char* const ADMIN_PASSWORD = "Adm1n-Passw0rd";

// Sets the administrator's password on the running queue manager of a fixture.
void set_admin_password(QmFixture* f, const std::string& qmName)
{
    RunOptions o = f->run_options();
    o.input = std::string(ADMIN_PASSWORD) + "\n";
    RunResult r;
    // The first check covers running qmgrctl at all, the second its exit status. A failed ASSERT
    // returns from this helper alone, so the caller carries on after it.
    ASSERT_EQ(run_program(f->bin("qmgrctl"), {"passwd", qmName, ADMIN_USER, "--stdin"}, o, &r), 0);
    ASSERT_EQ(r.status, 0) << r.err;
}

// Shared by the whole suite: SetUpTestSuite fills both before the first test, and Conn reads
// g_port for its client form.
QmFixture* g_qm = nullptr;
int g_port = 0;

// Runs a script on QM1 through the control interface. The call itself and the script can fail
// separately, so both the return value and the failed output are checked, each with its own text
// as the message.
void mqsc(const std::string& script)
{
    std::string reply, err;
    int failed = 0;
    ASSERT_EQ(wire_ctl_mqsc("QM1", script, &reply, &failed, &err), 0) << err;
    ASSERT_EQ(failed, 0) << reply;
}

// One queue manager for the suite. Its own command server, if it has one, is set to manual
// start, so that nothing but the test's responder reads the command queue.
class MqaiExecute : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // MQ clients take a channel definition from MQSERVER, so a value left in the environment
        // could redirect the connections made here.
        unsetenv("MQSERVER");
        g_qm = new QmFixture();
        g_port = QmFixture::free_port();
        ASSERT_EQ(g_qm->create("QM1", 0, g_port), 0) << g_qm->error();
        ASSERT_EQ(g_qm->start(), 0) << g_qm->error();
        // mqsc() and Conn run in this process and name just QM1, with no directory, so the home is
        // exported before either is used.
        g_qm->export_home();
        mqsc("ALTER QMGR SCMDSERV(MANUAL)\nDEFINE QLOCAL(TEST.ADMIN.Q)\nDEFINE QLOCAL(TEST.REPLY.Q)\n"
             "DEFINE QLOCAL(TEST.BAG.Q)\n");
        // SCMDSERV is read when a queue manager starts, so the ALTER above needs this restart to
        // take effect. The queue definitions survive it. The password is set last because that
        // needs the queue manager running.
        ASSERT_GE(g_qm->stop(), 0);
        ASSERT_EQ(g_qm->start(), 0) << g_qm->error();
        set_admin_password(g_qm, "QM1");
    }
    static void TearDownTestSuite()
    {
        delete g_qm;
        g_qm = nullptr;
    }
};

// A connection to QM1 for the life of the object, over local bindings or, with client nonzero,
// over TCP to g_port. The outcome of MQCONNX stays in cc and rc, and nothing is asserted here, so
// users test rc first. The default connect options tie a handle to the thread that made it, which
// is why each thread below builds its own Conn.
struct Conn {
    MQHCONN h = MQHC_UNUSABLE_HCONN;
    MQLONG cc = 0, rc = 0;
    explicit Conn(int client = 0)
    {
        char name[MQ_Q_MGR_NAME_LENGTH] = {'Q', 'M', '1'};
        MQCD cd = {MQCD_CLIENT_CONN_DEFAULT};
        MQCNO cno = {MQCNO_DEFAULT};
        MQCSP csp = {MQCSP_DEFAULT};
        if (client) {
            std::string conname = "localhost(" + std::to_string(g_port) + ")";
            memcpy(cd.ChannelName, "SYSTEM.DEF.SVRCONN", 18);
            // Channel fields have a fixed length and need no terminator when the rest is already
            // zero, so only the text is copied. For port 41414 that is the 16 characters of
            // localhost(41414).
            memcpy(cd.ConnectionName, conname.data(), conname.size());
            // Administration over a client channel needs an authenticated user.
            cno.Version = MQCNO_VERSION_5;
            // SecurityParmsPtr exists from version 5 of this structure on, and with a lower
            // version it would be ignored. Both cd and csp are locals, which is enough because
            // MQCONNX uses them during the call.
            cno.ClientConnPtr = &cd;
            csp.AuthenticationType = MQCSP_AUTH_USER_ID_AND_PWD;
            csp.CSPUserIdPtr = const_cast<char*>(ADMIN_USER);
            csp.CSPUserIdLength = static_cast<MQLONG>(strlen(ADMIN_USER));
            csp.CSPPasswordPtr = const_cast<char*>(ADMIN_PASSWORD);
            csp.CSPPasswordLength = static_cast<MQLONG>(strlen(ADMIN_PASSWORD));
            cno.SecurityParmsPtr = &csp;
        }
        MQCONNX(name, &cno, &h, &cc, &rc);
    }
    ~Conn()
    {
        // A warning still leaves a usable connection, so anything but a failure is disconnected.
        // This relies on cc still holding the MQCONNX result: later calls on the handle use the
        // caller's own cc and rc.
        if (cc != MQCC_FAILED)
            MQDISC(&h, &cc, &rc);
    }
};

// Opens a queue and reports through rc alone, dropping the completion code. The caller must check
// rc before using the handle. Names are cut at 48 characters, and shorter ones keep the zero fill
// of the default descriptor.
MQHOBJ open_q(MQHCONN h, const char* name, MQLONG options, MQLONG* rc)
{
    MQOD od = {MQOD_DEFAULT};
    memcpy(od.ObjectName, name, strnlen(name, MQ_Q_NAME_LENGTH));
    MQHOBJ o = MQHO_UNUSABLE_HOBJ;
    MQLONG cc;
    MQOPEN(h, &od, options, &o, &cc, rc);
    return o;
}

// Inquires one integer attribute and no character ones. The result stays -1 when MQINQ fails to
// fill it, so a failure cannot pass for an empty queue.
MQLONG depth_of(MQHCONN h, const char* name)
{
    MQLONG rc;
    MQHOBJ o = open_q(h, name, MQOO_INQUIRE, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
    MQLONG sel = MQIA_CURRENT_Q_DEPTH, depth = -1, cc;
    MQINQ(h, o, 1, &sel, 1, &depth, 0, nullptr, &cc, &rc);
    MQCLOSE(h, &o, MQCO_NONE, &cc, &rc);
    return depth;
}

// PCF parameter structures as words.
void cfin(std::vector<MQLONG>* w, MQLONG sel, MQLONG v) { w->insert(w->end(), {MQCFT_INTEGER, 16, sel, v}); }
// The length field counts the padded text, the last header word the real one. "APP.A" has 5
// characters, padded to 8, so the structure is 28 bytes: five header words and two text words. The
// text goes in by memcpy, which keeps its byte order, and the padding is zero.
void cfst(std::vector<MQLONG>* w, MQLONG sel, const std::string& s)
{
    size_t padded = (s.size() + 3) / 4 * 4;
    w->insert(w->end(), {MQCFT_STRING, static_cast<MQLONG>(20 + padded), sel, 0, static_cast<MQLONG>(s.size())});
    std::vector<MQLONG> text(padded / 4, 0);
    memcpy(text.data(), s.data(), s.size());
    w->insert(w->end(), text.begin(), text.end());
}
// The fixed part is 16 bytes and each value adds 4, so {5, 6} gives a length of 24 and a count of
// 2.
void cfil(std::vector<MQLONG>* w, MQLONG sel, std::vector<MQLONG> v)
{
    w->insert(w->end(), {MQCFT_INTEGER_LIST, static_cast<MQLONG>(16 + 4 * v.size()), sel, static_cast<MQLONG>(v.size())});
    w->insert(w->end(), v.begin(), v.end());
}

// One response message as the responder is to send it. The count is set by hand and not derived
// from params, which lets a test announce more parameters than it sends. By default it is a
// successful last response without parameters.
struct Reply {
    MQLONG compCode = MQCC_OK;
    MQLONG reason = MQRC_NONE;
    MQLONG control = MQCFC_LAST;
    MQLONG count = 0;             // parameter structures in `params`
    std::vector<MQLONG> params;   // words; strings are given in their byte order already
    int bigEndian = 0;            // integers in the other byte order (MQENC_INTEGER_NORMAL)
};

// Serves `serve` requests from `queue`: records the last, and puts the replies to each (after
// release() when hold is set).
class Responder {
public:
    // Returns once the thread has tried to open the queue, so an mqExecute that follows finds a
    // reader there. The lock is taken before the thread starts and is given up inside the wait, so
    // the thread's notification cannot be missed.
    Responder(const char* queue, std::vector<Reply> replies, int hold = 0, int serve = 1)
        : queue_(queue), replies_(std::move(replies)), hold_(hold), serve_(serve)
    {
        std::unique_lock<std::mutex> l(mu_);
        t_ = std::thread([this] { run(); });
        cv_.wait(l, [this] { return ready_; });
    }
    ~Responder() { join(); }
    void release()
    {
        std::lock_guard<std::mutex> l(mu_);
        released_ = 1;
        cv_.notify_all();
    }
    // Releases before joining, because a held responder would otherwise wait for good. A second
    // call does nothing more, so the destructor may follow an explicit join. If no request ever
    // came, this blocks until the get's wait interval runs out.
    void join()
    {
        release();
        if (t_.joinable())
            t_.join();
    }
    // The thread writes these four results without the lock, so read them only after join(). With
    // several requests served, request and md describe the last one, while putRcs gathers the
    // reason of each put.
    std::vector<MQLONG> request;   // the request's words
    MQMD md = {MQMD_DEFAULT};
    MQLONG getRc = -1;
    std::vector<MQLONG> putRcs;

private:
    void run()
    {
        Conn c;
        MQLONG rc;
        // Shared input lets two responders read the same queue, as the test with many connections
        // does.
        MQHOBJ in = open_q(c.h, queue_, MQOO_INPUT_SHARED, &rc);
        {
            std::lock_guard<std::mutex> l(mu_);
            // Set even when the open failed, since the constructor would otherwise wait forever.
            // The failure is then left in getRc.
            ready_ = 1;   // the queue now has a reader
            cv_.notify_all();
        }
        if (rc != MQRC_NONE) {
            getRc = rc;
            return;
        }
        // Ends after serve_ requests or at the first failed get, whichever comes first.
        for (int n = 0; n < serve_ && serve_one(c.h, in); n++)
            ;
        MQLONG cc;
        MQCLOSE(c.h, &in, MQCO_NONE, &cc, &rc);
    }

    // Gets one request and answers it. Returns 1, or 0 when the get failed.
    int serve_one(MQHCONN h, MQHOBJ in)
    {
        MQLONG rc;
        // MQGET fills in the message and correlation identifiers and by default matches on them,
        // so a descriptor left from the previous request would keep the next one from being found.
        md = MQMD{MQMD_DEFAULT};
        std::vector<uint8_t> buf(65536);
        MQGMO gmo = {MQGMO_DEFAULT};
        gmo.Options = MQGMO_WAIT | MQGMO_NO_SYNCPOINT;
        gmo.WaitInterval = 60000;   // a safety net only: the test always sends a request
        MQLONG len = 0, cc;
        MQGET(h, in, &md, &gmo, static_cast<MQLONG>(buf.size()), buf.data(), &len, &cc, &getRc);
        if (getRc != MQRC_NONE)
            return 0;
        // PCF is made of 4-byte words, so the request is kept as words for direct comparison. The
        // inquiry in these tests is 36 + 28 + 20 = 84 bytes, or 21 words.
        request.resize(static_cast<size_t>(len) / 4);
        memcpy(request.data(), buf.data(), request.size() * 4);
        // The wait tests released_ before sleeping, so a release() that came earlier is not lost.
        if (hold_) {
            std::unique_lock<std::mutex> l(mu_);
            cv_.wait(l, [this] { return released_ != 0; });
        }
        for (size_t i = 0; i < replies_.size(); i++) {
            const Reply& r = replies_[i];
            // The nine words of a PCF header, 36 bytes. The command is echoed from the fourth word
            // of the request, or is 0 if the request is shorter. Sequence numbers start at 1, so
            // the second reply carries 2.
            std::vector<MQLONG> w = {MQCFT_RESPONSE, 36, 1, request.size() > 3 ? request[3] : 0,
                                     static_cast<MQLONG>(i + 1), r.control, r.compCode, r.reason, r.count};
            w.insert(w.end(), r.params.begin(), r.params.end());
            // Header and parameters are swapped alike, word by word, which suits integers. The one
            // reply that sets this flag carries an integer parameter and no string.
            if (r.bigEndian)
                for (MQLONG& v : w)
                    v = static_cast<MQLONG>(__builtin_bswap32(static_cast<uint32_t>(v)));
            MQOD od = {MQOD_DEFAULT};
            memcpy(od.ObjectName, md.ReplyToQ, MQ_Q_NAME_LENGTH);
            MQMD rmd = {MQMD_DEFAULT};
            memcpy(rmd.Format, MQFMT_ADMIN, MQ_FORMAT_LENGTH);
            rmd.MsgType = MQMT_REPLY;
            // Swapping the words is not enough: the descriptor has to announce the byte order, or
            // the receiver would read them as native.
            rmd.Encoding = r.bigEndian ? (MQENC_INTEGER_NORMAL | MQENC_DECIMAL_NORMAL | MQENC_FLOAT_IEEE_NORMAL)
                                       : MQENC_NATIVE;
            // By MQ convention a reply carries the request's message identifier as its correlation
            // identifier, so the requester can tell its own replies apart.
            memcpy(rmd.CorrelId, md.MsgId, sizeof rmd.CorrelId);
            MQPMO pmo = {MQPMO_DEFAULT};
            pmo.Options = MQPMO_NO_SYNCPOINT;
            // Opens the reply queue, puts and closes in one call. If the requester's queue no
            // longer exists the reason lands in putRcs, which the late reply test relies on.
            MQPUT1(h, &od, &rmd, &pmo, static_cast<MQLONG>(w.size() * 4), w.data(), &cc, &rc);
            putRcs.push_back(rc);
        }
        return 1;
    }

    // Only the pointer is kept, so the name must outlive the thread. The callers pass string
    // literals.
    const char* queue_;
    std::vector<Reply> replies_;
    int hold_;
    int serve_;
    std::mutex mu_;
    std::condition_variable cv_;
    int ready_ = 0, released_ = 0;
    std::thread t_;
};

// The command, response and options bags that an mqExecute call takes, deleted together at the end
// of the scope.
struct Bags {
    MQHBAG admin = MQHB_UNUSABLE_HBAG, resp = MQHB_UNUSABLE_HBAG, opts = MQHB_UNUSABLE_HBAG;
    Bags()
    {
        MQLONG cc, rc;
        mqCreateBag(MQCBO_ADMIN_BAG, &admin, &cc, &rc);
        mqCreateBag(MQCBO_ADMIN_BAG, &resp, &cc, &rc);
        mqCreateBag(MQCBO_ADMIN_BAG, &opts, &cc, &rc);
    }
    ~Bags()
    {
        MQLONG cc, rc;
        mqDeleteBag(&admin, &cc, &rc);
        mqDeleteBag(&resp, &cc, &rc);
        mqDeleteBag(&opts, &cc, &rc);
    }
};

// admprobe's reading of a string: the length first, then the text.
std::string bag_string(MQHBAG b, MQLONG sel, MQLONG* rcOut = nullptr)
{
    // With no buffer to fill, truncation is the expected answer and len receives the string's
    // length. Any other reason, such as a missing selector, gives an empty result, and rcOut tells
    // the cases apart.
    MQLONG cc, rc, len = -1;
    mqInquireString(b, sel, MQIND_NONE, 0, nullptr, &len, nullptr, &cc, &rc);
    if (rcOut != nullptr)
        *rcOut = rc;
    if (rc != MQRC_STRING_TRUNCATED)
        return "";
    std::vector<char> buf(static_cast<size_t>(len) + 1);
    // The extra byte leaves room for the terminator that mqTrim writes after removing trailing
    // blanks. For a length of 5 the buffer has 6.
    mqInquireString(b, sel, MQIND_NONE, len + 1, buf.data(), &len, nullptr, &cc, &rc);
    mqTrim(len + 1, buf.data(), buf.data(), &cc, &rc);
    return buf.data();
}

// Folds a failure into the value so that one comparison checks either. A missing selector, reason
// 2309, comes back as -3309. Without an index the selector must occur once in the bag.
MQLONG bag_int(MQHBAG b, MQLONG sel, MQLONG index = MQIND_NONE)
{
    MQLONG cc, rc, v = -999;
    mqInquireInteger(b, sel, index, &v, &cc, &rc);
    return rc == MQRC_NONE ? v : -1000 - rc;
}

// Gives the nested bag of one response, counted from 0. The handle belongs to resp and dies when
// resp is cleared or deleted.
MQHBAG response(MQHBAG resp, MQLONG index)
{
    MQLONG cc, rc;
    MQHBAG h = MQHB_UNUSABLE_HBAG;
    mqInquireBag(resp, MQHA_BAG_HANDLE, index, &h, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
    return h;
}

// An inquiry of queues answered with two objects; the request is checked as sent.
// adminQ: the caller's administration queue, opened here (null: the command queue by default).
void inquire_two_queues(int client, const char* adminQName, const char* serve)
{
    Conn c(client);
    ASSERT_EQ(c.rc, MQRC_NONE);
    MQHOBJ adminQ = MQHO_NONE;
    if (adminQName != nullptr) {
        MQLONG orc;
        adminQ = open_q(c.h, adminQName, MQOO_OUTPUT, &orc);
        ASSERT_EQ(orc, MQRC_NONE);
    }
    Reply first, second;
    // This reply says that more follow, so mqExecute has to go on reading. The second keeps the
    // default MQCFC_LAST, which ends the collection.
    first.control = MQCFC_NOT_LAST;
    first.count = 2;
    cfst(&first.params, MQCA_Q_NAME, "APP.A");
    cfin(&first.params, MQIA_CURRENT_Q_DEPTH, 3);
    second.count = 3;
    cfst(&second.params, MQCA_Q_NAME, "APP.B");
    cfin(&second.params, MQIA_CURRENT_Q_DEPTH, 0);
    cfil(&second.params, MQIACF_Q_TIME_INDICATOR, {5, 6});
    Responder r(serve, {first, second});
    Bags b;
    MQLONG cc, rc;
    mqAddString(b.admin, MQCA_Q_NAME, MQBL_NULL_TERMINATED, const_cast<char*>("APP.*"), &cc, &rc);
    mqAddInquiry(b.admin, MQIACF_ALL, &cc, &rc);
    mqAddInteger(b.opts, MQIACF_WAIT_INTERVAL, 20000, &cc, &rc);
    mqExecute(c.h, MQCMD_INQUIRE_Q, b.opts, b.admin, b.resp, adminQ, MQHO_NONE, &cc, &rc);
    // The responder's record of the request may be read only from here on.
    r.join();
    ASSERT_EQ(rc, MQRC_NONE);
    EXPECT_EQ(cc, MQCC_OK);

    // The request: an administration request whose replies come to a temporary queue.
    EXPECT_EQ(std::string(r.md.Format, 8), MQFMT_ADMIN);
    EXPECT_EQ(r.md.MsgType, MQMT_REQUEST);
    EXPECT_EQ(std::string(r.md.ReplyToQ, 11), "MQAI.REPLY.");
    // The expected request, word for word. The inquiry added to the command bag has to arrive as a
    // list of queue attributes with the single entry MQIACF_ALL, so the header announces two
    // parameters.
    std::vector<MQLONG> expect = {MQCFT_COMMAND, 36, 1, MQCMD_INQUIRE_Q, 1, MQCFC_LAST, 0, 0, 2};
    cfst(&expect, MQCA_Q_NAME, "APP.*");
    cfil(&expect, MQIACF_Q_ATTRS, {MQIACF_ALL});
    EXPECT_EQ(r.request, expect);

    MQLONG n = -1;
    mqCountItems(b.resp, MQHA_BAG_HANDLE, &n, &cc, &rc);
    ASSERT_EQ(n, 2);
    MQHBAG one = response(b.resp, 0), two = response(b.resp, 1);
    EXPECT_EQ(bag_int(one, MQIASY_COMP_CODE), MQCC_OK);
    EXPECT_EQ(bag_int(one, MQIASY_REASON), MQRC_NONE);
    EXPECT_EQ(bag_int(one, MQIASY_TYPE), MQCFT_RESPONSE);
    EXPECT_EQ(bag_int(one, MQIASY_COMMAND), MQCMD_INQUIRE_Q);
    EXPECT_EQ(bag_int(one, MQIASY_CONTROL), MQCFC_NOT_LAST);
    EXPECT_EQ(bag_int(two, MQIASY_MSG_SEQ_NUMBER), 2);
    EXPECT_EQ(bag_string(one, MQCA_Q_NAME), "APP.A");
    EXPECT_EQ(bag_string(two, MQCA_Q_NAME), "APP.B");
    EXPECT_EQ(bag_int(one, MQIA_CURRENT_Q_DEPTH), 3);
    // Indexes start at 0, so index 1 of {5, 6} is 6 and index 2 is past the end. The first
    // response has no such list at all, which yields a different reason.
    EXPECT_EQ(bag_int(two, MQIACF_Q_TIME_INDICATOR, 1), 6);
    EXPECT_EQ(bag_int(two, MQIACF_Q_TIME_INDICATOR, 2), -1000 - MQRC_INDEX_NOT_PRESENT);
    EXPECT_EQ(bag_int(one, MQIACF_Q_TIME_INDICATOR, 0), -1000 - MQRC_SELECTOR_NOT_PRESENT);

    // The responses belong to the response bag; the temporary queue is gone.
    mqDeleteBag(&one, &cc, &rc);
    EXPECT_EQ(rc, MQRC_SYSTEM_BAG_NOT_DELETABLE);
    mqAddInteger(one, MQIA_CURRENT_Q_DEPTH, 1, &cc, &rc);
    EXPECT_EQ(rc, MQRC_SYSTEM_BAG_NOT_ALTERABLE);
    // Clearing the outer bag deletes the response bags inside it, so the handle in one is no
    // longer valid.
    mqClearBag(b.resp, &cc, &rc);
    EXPECT_EQ(bag_int(one, MQIASY_COMP_CODE), -1000 - MQRC_HBAG_ERROR);
    char replyQ[MQ_Q_NAME_LENGTH + 1] = {0};
    // The field may fill all 48 characters, and the extra zero byte keeps the copy terminated.
    memcpy(replyQ, r.md.ReplyToQ, MQ_Q_NAME_LENGTH);
    open_q(c.h, replyQ, MQOO_INQUIRE, &rc);
    EXPECT_EQ(rc, MQRC_UNKNOWN_OBJECT_NAME);
}

TEST_F(MqaiExecute, InquiryThroughTheCommandQueue)
{
    inquire_two_queues(0, nullptr, "SYSTEM.ADMIN.COMMAND.QUEUE");
}

TEST_F(MqaiExecute, InquiryOverAClientConnection)
{
    inquire_two_queues(1, nullptr, "SYSTEM.ADMIN.COMMAND.QUEUE");
}

TEST_F(MqaiExecute, InquiryThroughTheCallersAdminQueue)
{
    inquire_two_queues(0, "TEST.ADMIN.Q", "TEST.ADMIN.Q");
}

TEST_F(MqaiExecute, NoCommandServerIsNotAvailableAndSendsNothing)
{
    for (int client = 0; client <= 1; client++) {
        Conn c(client);
        ASSERT_EQ(c.rc, MQRC_NONE);
        Bags b;
        MQLONG cc, rc;
        mqExecute(c.h, MQCMD_PING_Q_MGR, MQHB_NONE, b.admin, b.resp, MQHO_NONE, MQHO_NONE, &cc, &rc);
        EXPECT_EQ(cc, MQCC_FAILED);
        EXPECT_EQ(rc, MQRC_CMD_SERVER_NOT_AVAILABLE);
        // An empty command queue shows that no request was left behind, where a later test's
        // responder would pick it up.
        EXPECT_EQ(depth_of(c.h, "SYSTEM.ADMIN.COMMAND.QUEUE"), 0);
        MQLONG n = -1;
        mqCountItems(b.resp, MQHA_BAG_HANDLE, &n, &cc, &rc);
        EXPECT_EQ(n, 0);
    }
}

TEST_F(MqaiExecute, AFailedResponseFailsTheCommandAndEveryResponseIsKept)
{
    Conn c;
    Reply bad, good;
    bad.compCode = MQCC_FAILED;
    bad.reason = MQRCCF_CHANNEL_NOT_FOUND;
    bad.control = MQCFC_NOT_LAST;
    bad.count = 1;
    bad.bigEndian = 1;   // responses in the other byte order are read as well
    cfin(&bad.params, MQIACF_PARAMETER_ID, MQCACH_CHANNEL_NAME);
    good.count = 0;
    Responder r("SYSTEM.ADMIN.COMMAND.QUEUE", {bad, good});
    Bags b;
    MQLONG cc, rc;
    mqAddString(b.admin, MQCACH_CHANNEL_NAME, MQBL_NULL_TERMINATED, const_cast<char*>("NO.SUCH"), &cc, &rc);
    mqExecute(c.h, MQCMD_START_CHANNEL, MQHB_NONE, b.admin, b.resp, MQHO_NONE, MQHO_NONE, &cc, &rc);
    r.join();
    EXPECT_EQ(cc, MQCC_FAILED);
    // The call reports a general failure. The channel's own reason is found in the response bag,
    // checked below.
    EXPECT_EQ(rc, MQRCCF_COMMAND_FAILED);
    MQLONG n = -1;
    mqCountItems(b.resp, MQHA_BAG_HANDLE, &n, &cc, &rc);
    ASSERT_EQ(n, 2);
    MQHBAG one = response(b.resp, 0);
    EXPECT_EQ(bag_int(one, MQIASY_COMP_CODE), MQCC_FAILED);
    EXPECT_EQ(bag_int(one, MQIASY_REASON), MQRCCF_CHANNEL_NOT_FOUND);
    EXPECT_EQ(bag_int(one, MQIACF_PARAMETER_ID), MQCACH_CHANNEL_NAME);
    EXPECT_EQ(bag_int(response(b.resp, 1), MQIASY_COMP_CODE), MQCC_OK);
}

TEST_F(MqaiExecute, AMalformedReplyIsAConversionError)
{
    Conn c;
    Reply lying;
    lying.count = 3;   // three parameters announced, one sent
    cfin(&lying.params, MQIA_CURRENT_Q_DEPTH, 1);
    Responder r("SYSTEM.ADMIN.COMMAND.QUEUE", {lying});
    Bags b;
    MQLONG cc, rc, n = -1;
    mqExecute(c.h, MQCMD_PING_Q_MGR, MQHB_NONE, b.admin, b.resp, MQHO_NONE, MQHO_NONE, &cc, &rc);
    r.join();
    EXPECT_EQ(cc, MQCC_FAILED);
    EXPECT_EQ(rc, MQRC_BAG_CONVERSION_ERROR);
    mqCountItems(b.resp, MQHA_BAG_HANDLE, &n, &cc, &rc);
    // A reply that cannot be parsed leaves no partly filled response bag.
    EXPECT_EQ(n, 0);
}

TEST_F(MqaiExecute, ALateReplyIsNoMessageAvailable)
{
    Conn c;
    Reply late;
    // The hold keeps the reply back until join() below, so it is certain to come after the 200 ms
    // wait has ended.
    Responder r("SYSTEM.ADMIN.COMMAND.QUEUE", {late}, 1);
    Bags b;
    MQLONG cc, rc;
    mqAddInteger(b.opts, MQIACF_WAIT_INTERVAL, 200, &cc, &rc);
    mqExecute(c.h, MQCMD_PING_Q_MGR, b.opts, b.admin, b.resp, MQHO_NONE, MQHO_NONE, &cc, &rc);
    EXPECT_EQ(cc, MQCC_FAILED);
    EXPECT_EQ(rc, MQRC_NO_MSG_AVAILABLE);
    // The reply comes after the call gave up: its temporary queue is gone.
    r.join();
    ASSERT_EQ(r.putRcs.size(), 1u);
    EXPECT_EQ(r.putRcs[0], MQRC_UNKNOWN_OBJECT_NAME);
}

TEST_F(MqaiExecute, RepliesToTheCallersQueue)
{
    Conn c;
    MQLONG cc, rc;
    MQHOBJ replyQ = open_q(c.h, "TEST.REPLY.Q", MQOO_INPUT_EXCLUSIVE | MQOO_INQUIRE, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    Reply ok;
    Responder r("SYSTEM.ADMIN.COMMAND.QUEUE", {ok});
    Bags b;
    mqExecute(c.h, MQCMD_PING_Q_MGR, MQHB_NONE, b.admin, b.resp, MQHO_NONE, replyQ, &cc, &rc);
    r.join();
    EXPECT_EQ(rc, MQRC_NONE);
    // The 13th character is a blank because the field is padded, which proves that the name ends
    // there and is not just a prefix.
    EXPECT_EQ(std::string(r.md.ReplyToQ, 13), "TEST.REPLY.Q ");
    MQCLOSE(c.h, &replyQ, MQCO_NONE, &cc, &rc);
}

TEST_F(MqaiExecute, MisuseIsRefusedBeforeAnythingIsSent)
{
    Conn c;
    Bags b;
    MQHBAG user, opts2;
    MQLONG cc, rc;
    mqCreateBag(MQCBO_USER_BAG, &user, &cc, &rc);
    mqCreateBag(MQCBO_USER_BAG, &opts2, &cc, &rc);
    mqAddInteger(opts2, MQIA_CURRENT_Q_DEPTH, 1, &cc, &rc);
    MQHBAG negWait;
    mqCreateBag(MQCBO_USER_BAG, &negWait, &cc, &rc);
    mqAddInteger(negWait, MQIACF_WAIT_INTERVAL, -5, &cc, &rc);
    MQHBAG inquiry;
    mqCreateBag(MQCBO_ADMIN_BAG, &inquiry, &cc, &rc);
    mqAddInquiry(inquiry, MQIACF_ALL, &cc, &rc);
    // No responder runs during this test, so a call that got as far as looking for a command
    // server would fail with MQRC_CMD_SERVER_NOT_AVAILABLE. The other reasons expected here show
    // that the checks come before that.
    struct {
        const char* what;
        MQLONG command;
        MQHBAG opts, admin, resp;
        MQLONG rc;
    } cases[] = {
        {"user bag as the command", MQCMD_PING_Q_MGR, MQHB_NONE, user, b.resp, MQRC_COMMAND_TYPE_ERROR},
        {"unknown option", MQCMD_PING_Q_MGR, opts2, b.admin, b.resp, MQRC_OPTIONS_ERROR},
        {"negative wait", MQCMD_PING_Q_MGR, negWait, b.admin, b.resp, MQRC_WAIT_INTERVAL_ERROR},
        {"inquiry on a command that is none", MQCMD_PING_Q_MGR, MQHB_NONE, inquiry, b.resp,
         MQRC_INQUIRY_COMMAND_ERROR},
        {"missing required parameter", MQCMD_CLEAR_Q, MQHB_NONE, b.admin, b.resp, MQRC_PARAMETER_MISSING},
        {"bad response bag", MQCMD_PING_Q_MGR, MQHB_NONE, b.admin, 987654, MQRC_HBAG_ERROR},
        {"response bag is the command bag", MQCMD_PING_Q_MGR, MQHB_NONE, b.admin, b.admin, MQRC_HBAG_ERROR},
    };
    for (const auto& t : cases) {
        mqExecute(c.h, t.command, t.opts, t.admin, t.resp, MQHO_NONE, MQHO_NONE, &cc, &rc);
        EXPECT_EQ(rc, t.rc) << t.what;
        EXPECT_EQ(cc, MQCC_FAILED) << t.what;
    }
    mqDeleteBag(&user, &cc, &rc);
    mqDeleteBag(&opts2, &cc, &rc);
    mqDeleteBag(&negWait, &cc, &rc);
    mqDeleteBag(&inquiry, &cc, &rc);
}

TEST_F(MqaiExecute, PutBagAndGetBagInEitherByteOrder)
{
    Conn c;
    MQLONG cc, rc;
    MQHOBJ q = open_q(c.h, "TEST.BAG.Q", MQOO_OUTPUT | MQOO_INPUT_EXCLUSIVE, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    MQHBAG out, in;
    // The list form lets the two values of one selector travel as a single integer list. Reading
    // index 1 after the get must give 12 in any case.
    mqCreateBag(MQCBO_USER_BAG | MQCBO_LIST_FORM_ALLOWED, &out, &cc, &rc);
    mqCreateBag(MQCBO_USER_BAG, &in, &cc, &rc);
    mqAddString(out, MQCA_Q_NAME, MQBL_NULL_TERMINATED, const_cast<char*>("Q.ONE"), &cc, &rc);
    mqAddInteger(out, MQIA_CURRENT_Q_DEPTH, 11, &cc, &rc);
    mqAddInteger(out, MQIA_CURRENT_Q_DEPTH, 12, &cc, &rc);
    MQMD md = {MQMD_DEFAULT};
    MQPMO pmo = {MQPMO_DEFAULT};
    mqPutBag(c.h, q, &md, &pmo, out, &cc, &rc);
    EXPECT_EQ(rc, MQRC_FORMAT_NOT_SUPPORTED);   // a bag travels as PCF only
    memcpy(md.Format, MQFMT_PCF, MQ_FORMAT_LENGTH);
    mqPutBag(c.h, q, &md, &pmo, out, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);

    // A message built by hand in the other byte order.
    std::vector<MQLONG> w = {MQCFT_USER, 36, 1, 0, 1, MQCFC_LAST, 0, 0, 2};
    // The four bytes differ, so a missed conversion shows: unswapped it would read as 0x04030201.
    cfin(&w, MQIA_CURRENT_Q_DEPTH, 0x01020304);
    cfil(&w, MQIA_MAX_Q_DEPTH, {7, 8});
    for (MQLONG& v : w)
        v = static_cast<MQLONG>(__builtin_bswap32(static_cast<uint32_t>(v)));
    // Two copies, because the get without conversion uses up the first and the get with conversion
    // needs another.
    for (int i = 0; i < 2; i++) {
        MQMD big = {MQMD_DEFAULT};
        memcpy(big.Format, MQFMT_ADMIN, MQ_FORMAT_LENGTH);
        big.Encoding = MQENC_INTEGER_NORMAL;
        MQPUT(c.h, q, &big, &pmo, static_cast<MQLONG>(w.size() * 4), w.data(), &cc, &rc);
        ASSERT_EQ(rc, MQRC_NONE);
    }

    MQMD gmd = {MQMD_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    mqGetBag(c.h, q, &gmd, &gmo, in, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    EXPECT_EQ(bag_string(in, MQCA_Q_NAME), "Q.ONE");
    EXPECT_EQ(bag_int(in, MQIA_CURRENT_Q_DEPTH, 1), 12);
    // The other byte order only with conversion asked for; the message is gone either way.
    MQMD gmd2 = {MQMD_DEFAULT};
    mqGetBag(c.h, q, &gmd2, &gmo, in, &cc, &rc);
    EXPECT_EQ(rc, MQRC_ENCODING_NOT_SUPPORTED);
    EXPECT_EQ(bag_string(in, MQCA_Q_NAME), "Q.ONE");   // untouched
    gmo.Options |= MQGMO_CONVERT;
    // The refused get still removed a message and may have filled in its identifiers. A fresh
    // descriptor lets the next get match any message.
    gmd2 = MQMD{MQMD_DEFAULT};
    mqGetBag(c.h, q, &gmd2, &gmo, in, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    EXPECT_EQ(gmd2.Encoding, MQENC_NATIVE);
    EXPECT_EQ(bag_int(in, MQIA_CURRENT_Q_DEPTH), 0x01020304);
    EXPECT_EQ(bag_int(in, MQIA_MAX_Q_DEPTH, 1), 8);
    EXPECT_EQ(bag_int(in, MQCA_Q_NAME), -1000 - MQRC_SELECTOR_NOT_PRESENT);   // cleared first

    // Nothing more: the get's own reason.
    MQMD gmd3 = {MQMD_DEFAULT};
    // The default get does not wait, so this returns at once. It also shows that the queue is left
    // empty for the C program test, which uses it too.
    mqGetBag(c.h, q, &gmd3, &gmo, in, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NO_MSG_AVAILABLE);
    mqDeleteBag(&out, &cc, &rc);
    mqDeleteBag(&in, &cc, &rc);
    MQCLOSE(c.h, &q, MQCO_NONE, &cc, &rc);
}

TEST_F(MqaiExecute, ManyConnectionsAtOnce)
{
    // Each call's replies reach its own temporary queue, whoever serves its request.
    constexpr int THREADS = 4, CALLS = 50;
    Reply ok;
    ok.count = 1;
    cfin(&ok.params, MQIA_CURRENT_Q_DEPTH, 1);
    // Four threads with 50 calls make 200 requests, 100 for each responder. The numbers must add
    // up, since a responder that is short of requests ends only when its get times out.
    Responder r1("SYSTEM.ADMIN.COMMAND.QUEUE", {ok}, 0, THREADS * CALLS / 2);
    Responder r2("SYSTEM.ADMIN.COMMAND.QUEUE", {ok}, 0, THREADS * CALLS / 2);
    // Each thread writes its own element, so no lock is needed.
    std::vector<int> good(THREADS, 0);
    std::vector<std::thread> ts;
    for (int t = 0; t < THREADS; t++)
        ts.emplace_back([t, &good] {
            // Threads 0 and 2 use local bindings, 1 and 3 client connections. A thread that cannot
            // connect leaves its count at 0 and fails the check at the end.
            Conn c(t % 2);
            if (c.rc != MQRC_NONE)
                return;
            Bags b;
            for (int i = 0; i < CALLS; i++) {
                MQLONG cc, rc, n = 0;
                mqAddString(b.admin, MQCA_Q_NAME, MQBL_NULL_TERMINATED, const_cast<char*>("Q"), &cc, &rc);
                mqExecute(c.h, MQCMD_CLEAR_Q, MQHB_NONE, b.admin, b.resp, MQHO_NONE, MQHO_NONE, &cc, &rc);
                mqCountItems(b.resp, MQHA_BAG_HANDLE, &n, &cc, &rc);
                // Exactly one response per call shows that no other thread's reply ended up here.
                if (rc == MQRC_NONE && n == 1 && bag_int(response(b.resp, 0), MQIA_CURRENT_Q_DEPTH) == 1)
                    good[t]++;
                // Without this the next round would add a second queue name to the same command
                // bag.
                mqClearBag(b.admin, &cc, &rc);
                mqClearBag(b.resp, &cc, &rc);
            }
        });
    for (std::thread& t : ts)
        t.join();
    r1.join();
    r2.join();
    for (int t = 0; t < THREADS; t++)
        EXPECT_EQ(good[t], CALLS) << "thread " << t;
}

#ifndef MQ_MQAI_C_APP
#define MQ_MQAI_C_APP ""
#endif
#ifndef MQ_COMPAT_LIB_DIR
#define MQ_COMPAT_LIB_DIR ""
#endif

TEST_F(MqaiExecute, CProgramThroughIbmLibraryName)
{
    RunOptions opts = g_qm->run_options();
    // Lets the dynamic linker find the library under the name the program was linked against.
    opts.env.push_back(std::string("LD_LIBRARY_PATH=") + MQ_COMPAT_LIB_DIR);
    RunResult r;
    ASSERT_EQ(run_program(MQ_MQAI_C_APP, {"QM1", "TEST.BAG.Q"}, opts, &r), 0);
    // The output has to match in full. No responder is running, so mqExecute is expected to fail
    // with 2322, MQRC_CMD_SERVER_NOT_AVAILABLE, and to leave no response, while the bag still
    // makes its way through the queue.
    EXPECT_EQ(r.out,
              "MQCONN cc=0 rc=0\n"
              "mqCreateBag cc=0 rc=0\n"
              "mqAddString cc=0 rc=0\n"
              "mqAddInquiry cc=0 rc=0\n"
              "mqExecute cc=2 rc=2322\n"
              "mqCountItems cc=0 rc=0 count=0\n"
              "MQOPEN cc=0 rc=0\n"
              "mqPutBag cc=0 rc=0\n"
              "mqGetBag cc=0 rc=0\n"
              "read back: \"through a queue\" 42\n"
              "mqDeleteBag cc=0 rc=0\n"
              "MQDISC cc=0 rc=0\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

}  // namespace

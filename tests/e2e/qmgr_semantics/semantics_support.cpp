// The shared pieces of the MQI semantics tests: fixture, connections and call helpers.
#include "semantics_support.h"

#include "qmgr/wire/ctl_request.h"

#include <cstring>

// Wraps the MQI calls these tests repeat, so that a test can work with C++ strings and reason
// codes. A test's queue manager must be started by the fixture before MQSC scripts or connections
// can reach QM1. The open, put and get helpers come in layers: the text and by-name forms fill in
// default structures, then pass them to a general form that makes the MQI call. Most failures come
// back as reason codes for the test to judge, while setup steps report theirs through gtest. An
// ASSERT here leaves only the helper, so the calling test runs on after a failed script.
void sem_mqsc(const std::string& script)
{
    std::string reply, err;
    int failed = 0;
    ASSERT_EQ(wire_ctl_mqsc("QM1", script, &reply, &failed, &err), 0) << err;
    ASSERT_EQ(failed, 0) << reply;
}

// Pads with nulls, so "QM1" in a 48-byte field is 3 characters and 45 nulls. Text of n bytes or
// more is cut to n and leaves no terminator.
void sem_field(char* dst, size_t n, const std::string& text)
{
    memset(dst, 0, n);
    memcpy(dst, text.data(), text.size() < n ? text.size() : n);
}

std::string sem_text(const char* p, size_t n)
{
    // The field may fill all n bytes without a null, so the scan is bounded by n.
    std::string s(p, strnlen(p, n));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

int sem_all_zero(const void* p, size_t n)
{
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; i++)
        if (b[i] != 0)
            return 0;
    return 1;
}

SemConn::SemConn(int shared)
{
    char name[MQ_Q_MGR_NAME_LENGTH] = "QM1";
    MQCNO cno = {MQCNO_DEFAULT};
    cno.Options = shared ? MQCNO_HANDLE_SHARE_BLOCK : MQCNO_NONE;
    MQCONNX(name, &cno, &h, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE) << "MQCONNX";
}

SemConn::~SemConn()
{
    // A connect that ended with a warning still gave a handle to release; only a failed one is
    // skipped.
    if (h != MQHC_UNUSABLE_HCONN && cc != MQCC_FAILED) {
        MQLONG c, r;
        MQDISC(&h, &c, &r);
    }
}

MQHOBJ sem_open(MQHCONN h, MQOD* od, MQLONG options, SemResult* res)
{
    MQHOBJ o = MQHO_UNUSABLE_HOBJ;
    MQOPEN(h, od, options, &o, &res->cc, &res->rc);
    return o;
}

MQHOBJ sem_open_q(MQHCONN h, const std::string& name, MQLONG options, MQLONG* rc, MQLONG objType)
{
    MQOD od = {MQOD_DEFAULT};
    od.ObjectType = objType;
    sem_field(od.ObjectName, sizeof od.ObjectName, name);
    SemResult res;
    MQHOBJ o = sem_open(h, &od, options, &res);
    // A caller that passes rc expects to check it, perhaps for a deliberate failure; otherwise a
    // failed open is reported here and the unusable handle is still returned.
    if (rc != nullptr)
        *rc = res.rc;
    else
        EXPECT_EQ(res.rc, MQRC_NONE) << "MQOPEN " << name;
    return o;
}

MQLONG sem_close(MQHCONN h, MQHOBJ* o, MQLONG options)
{
    MQLONG cc, rc;
    MQCLOSE(h, o, options, &cc, &rc);
    return rc;
}

MQLONG sem_put(MQHCONN h, MQHOBJ o, const std::string& data, MQMD* md, MQPMO* pmo, MQLONG* cc)
{
    MQLONG c, rc;
    MQPUT(h, o, md, pmo, static_cast<MQLONG>(data.size()), const_cast<char*>(data.data()), &c, &rc);
    if (cc != nullptr)
        *cc = c;
    return rc;
}

MQLONG sem_put_text(MQHCONN h, MQHOBJ o, const std::string& text, MQLONG pmoOptions, MQMD* mdOut)
{
    MQMD md = {MQMD_DEFAULT};
    md.Version = MQMD_VERSION_2;
    memcpy(md.Format, MQFMT_STRING, MQ_FORMAT_LENGTH);
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = pmoOptions;
    MQLONG rc = sem_put(h, o, text, &md, &pmo);
    if (mdOut != nullptr)
        *mdOut = md;
    return rc;
}

MQLONG sem_get(MQHCONN h, MQHOBJ o, MQMD* md, MQGMO* gmo, MQLONG bufLen, std::string* data, MQLONG* dataLen,
               MQLONG* cc)
{
    // The extra byte keeps the buffer non-empty when bufLen is 0.
    std::vector<char> buf(static_cast<size_t>(bufLen) + 1);
    MQLONG len = 0, c, rc;
    MQGET(h, o, md, gmo, bufLen, buf.data(), &len, &c, &rc);
    if (data != nullptr) {
        data->clear();
        // len is the whole message's length, which can exceed the buffer: 10 bytes read with
        // bufLen 4 yield 4 bytes of data, while dataLen still reports 10.
        if (c != MQCC_FAILED || rc == MQRC_TRUNCATED_MSG_FAILED)
            data->assign(buf.data(), static_cast<size_t>(len < bufLen ? len : bufLen));
    }
    if (dataLen != nullptr)
        *dataLen = len;
    if (cc != nullptr)
        *cc = c;
    return rc;
}

MQLONG sem_get_text(MQHCONN h, MQHOBJ o, std::string* text, MQLONG gmoOptions, MQMD* mdOut)
{
    MQMD md = {MQMD_DEFAULT};
    md.Version = MQMD_VERSION_2;
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Version = MQGMO_VERSION_2;
    gmo.Options = gmoOptions;
    MQLONG rc = sem_get(h, o, &md, &gmo, 65536, text);
    if (mdOut != nullptr)
        *mdOut = md;
    return rc;
}

MQLONG sem_inq_int(MQHCONN h, MQHOBJ o, MQLONG selector, MQLONG* value)
{
    MQLONG cc, rc;
    MQINQ(h, o, 1, &selector, 1, value, 0, nullptr, &cc, &rc);
    return rc;
}

MQLONG sem_depth(const std::string& queue)
{
    SemConn c;
    MQLONG rc;
    // Passing rc makes a queue that can't be opened return -1 instead of failing the test.
    MQHOBJ o = sem_open_q(c.h, queue, MQOO_INQUIRE, &rc);
    if (rc != MQRC_NONE)
        return -1;
    MQLONG depth = -1;
    sem_inq_int(c.h, o, MQIA_CURRENT_Q_DEPTH, &depth);
    sem_close(c.h, &o);
    return depth;
}

void SemTest::SetUp()
{
    start_qm({.qmgrdArgs = {"-t", "2"}});
}

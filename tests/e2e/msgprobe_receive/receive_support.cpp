// Shared pieces of the two-queue and attribute end-to-end tests.
#include "tests/e2e/msgprobe_receive/receive_support.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <thread>

#include "common/text_utils.h"

// Defines extra queues and moves messages directly through the MQI. put returns the id read back
// from its descriptor, while get has a worker thread connect, fetch one message and disconnect.
// drain repeats get until nothing is found.
std::string id_bytes(const MQBYTE *id, size_t length)
{
    return std::string(reinterpret_cast<const char *>(id), length);
}

void ReceiveTest::SetUp()
{
    PutGetTest::SetUp();
    // A fatal failure in the base SetUp only returns from that call; without this check the
    // definitions could run against a queue manager that never started.
    if (HasFatalFailure())
        return;
    mqsc("DEFINE QLOCAL(A)\nDEFINE QLOCAL(B)\nDEFINE QLOCAL(R1)\nDEFINE QLOCAL(REQ)\n"
         "DEFINE QLOCAL(REPLY)\nDEFINE QMODEL(RMODEL)\n");
}

std::string ReceiveTest::put(const std::string &queue, const std::string &data,
                             const PutFields &fields)
{
    MQMD md = {MQMD_DEFAULT};
    std::memcpy(md.Format, fields.format, MQ_FORMAT_LENGTH);
    md.MsgType = fields.msgType;
    md.Report = fields.report;
    strncpy2(md.ReplyToQ, fields.replyToQ.c_str(), MQ_Q_NAME_LENGTH);
    strncpy2(md.ReplyToQMgr, fields.replyToQMgr.c_str(), MQ_Q_MGR_NAME_LENGTH);
    // Longer ids are cut to 24 bytes; shorter ones keep the default's zeros behind them, so the 14
    // bytes of REQUEST-CORREL are followed by 10.
    std::memcpy(md.CorrelId, fields.correlId.data(),
                fields.correlId.size() < sizeof md.CorrelId ? fields.correlId.size()
                                                            : sizeof md.CorrelId);
    put_md(queue, data, &md);
    return id_bytes(md.MsgId);
}

namespace {

void get_body(const QmFixture *qm, const std::string &queue, int browse, GotMessage *got)
{
    MQHCONN hconn = qm_connect(qm);
    ASSERT_NE(hconn, MQHC_UNUSABLE_HCONN);
    MQOD od = {MQOD_DEFAULT};
    strncpy2(od.ObjectName, queue.c_str(), MQ_Q_NAME_LENGTH);
    MQHOBJ hobj = MQHO_UNUSABLE_HOBJ;
    MQLONG cc = 0, rc = 0;
    MQOPEN(hconn, &od, browse ? MQOO_BROWSE : MQOO_INPUT_SHARED, &hobj, &cc, &rc);
    ASSERT_EQ(cc, MQCC_OK) << "MQOPEN " << rc;
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Options = MQGMO_NO_WAIT | (browse ? MQGMO_BROWSE_FIRST : 0);
    std::vector<char> buffer(65536);
    MQLONG length = 0;
    MQGET(hconn, hobj, &got->md, &gmo, static_cast<MQLONG>(buffer.size()), buffer.data(), &length,
          &cc, &rc);
    // A message over 65536 bytes completes with a warning, not MQCC_OK, so it fails the check
    // below and found stays 0.
    if (cc == MQCC_OK) {
        got->found = 1;
        got->data.assign(buffer.data(), static_cast<size_t>(length));
    } else {
        EXPECT_EQ(rc, MQRC_NO_MSG_AVAILABLE);
    }
    MQCLOSE(hconn, &hobj, MQCO_NONE, &cc, &rc);
    MQDISC(&hconn, &cc, &rc);
}

} // namespace

GotMessage ReceiveTest::get(const std::string &queue, int browse)
{
    GotMessage got;
    std::thread worker(get_body, &qm, queue, browse, &got);
    // The thread writes to the local got through a pointer, so it must finish before the return.
    worker.join();
    return got;
}

std::vector<std::string> ReceiveTest::drain(const std::string &queue)
{
    std::vector<std::string> all;
    for (GotMessage m = get(queue); m.found; m = get(queue))
        all.push_back(m.data);
    return all;
}

std::string ReceiveTest::make_dir(const std::string &name)
{
    std::string path = qm.home() + "/" + name;
    mkdir(path.c_str(), 0700);
    return path;
}

void ReceiveTest::write_file(const std::string &path, const std::string &content)
{
    // The stream closes on return, so a msgprobe started afterwards sees the flushed content.
    std::ofstream out(path, std::ios::binary);
    out << content;
}

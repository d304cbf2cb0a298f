// Shared pieces of the driver's end-to-end tests.
#include "tests/e2e/msgprobe_driver/driver_support.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <thread>

#include <cmqc.h>

#include "common/text_utils.h"

// Creates and starts queue manager QM1 for each test, runs msgprobe and qmgrctl against it, and
// reaches its queues directly through the MQI. SetUp has to succeed first, because the other
// fixture methods work on the queue manager it starts. The direct helpers join their worker thread
// before returning, so a test can rely on the put or the depth being finished. The free functions
// bring output into a form that compares equal from run to run.
std::string mask_run(const std::string &text)
{
    // The optional minus lets tid=-12 and tid=7 both become tid=<TID>.
    return mask_regex(mask_elapsed(mask_log_stamps(text)), R"(tid=-?\d+)", "tid=<TID>");
}

std::vector<std::string> sorted_lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the newline, so "b\na\n" gives a and b with no empty line at the end.
    // Duplicates are kept, so comparisons also count repeated lines.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string repeat(const std::string &text, int count)
{
    std::string out;
    for (int i = 0; i < count; i++)
        out += text;
    return out;
}

void DriverTest::SetUp()
{
    port = QmFixture::free_port();
    ASSERT_EQ(qm.create("QM1", 1, port), 0) << qm.error();
    ASSERT_EQ(qm.start(), 0) << qm.error();
    mqsc("DEFINE QLOCAL(Q1)\nDEFINE QLOCAL(Q2)\n");
}

RunResult DriverTest::msgprobe(const std::vector<std::string> &args)
{
    RunResult r;
    // ASSERT_EQ needs a void function, hence EXPECT_EQ. The program's own exit status is left in
    // r.status for the caller to check.
    EXPECT_EQ(run_program(qm.bin("msgprobe"), args, qm.run_options(), &r), 0) << r.err;
    return r;
}

void DriverTest::mqsc(const std::string &commands)
{
    RunOptions opts = qm.run_options();
    opts.input = commands;
    RunResult r;
    ASSERT_EQ(run_program(qm.bin("qmgrctl"), {"mqsc", "QM1"}, opts, &r), 0) << r.err;
    ASSERT_EQ(r.status, 0) << r.out << r.err;
}

// The body of put_direct, run on a thread of its own so that its connection is not the test
// thread's (one thread holds one non-shared connection).
static void put_direct_body(QmFixture *qm, const std::string &queue, const std::string &data,
                            const char *format)
{
    qm->export_home();
    MQHCONN hconn = MQHC_UNUSABLE_HCONN;
    MQLONG cc = 0, rc = 0;
    char qmName[MQ_Q_MGR_NAME_LENGTH] = "QM1";
    MQCONN(qmName, &hconn, &cc, &rc);
    // On failure this leaves only the thread's function; put_direct still returns normally to the
    // test, with the failure recorded.
    ASSERT_NE(cc, MQCC_FAILED) << "MQCONN " << rc;
    MQOD od = {MQOD_DEFAULT};
    strncpy2(od.ObjectName, queue.c_str(), MQ_Q_NAME_LENGTH);
    MQMD md = {MQMD_DEFAULT};
    // Copies exactly eight bytes without looking for a terminator, so format must be blank-padded
    // to that length, as "MQSTR   " is.
    memcpy(md.Format, format, MQ_FORMAT_LENGTH);
    MQPMO pmo = {MQPMO_DEFAULT};
    MQPUT1(hconn, &od, &md, &pmo, static_cast<MQLONG>(data.size()),
           const_cast<char *>(data.data()), &cc, &rc);
    EXPECT_EQ(cc, MQCC_OK) << "MQPUT1 " << rc;
    MQDISC(&hconn, &cc, &rc);
}

void DriverTest::put_direct(const std::string &queue, const std::string &data, const char *format)
{
    std::thread worker(put_direct_body, &qm, queue, data, format);
    worker.join();
}

// The body of depth, on a thread of its own as for put_direct. Stores the depth or -1.
static void depth_body(QmFixture *qm, const std::string &queue, int *result)
{
    qm->export_home();
    MQHCONN hconn = MQHC_UNUSABLE_HCONN;
    MQLONG cc = 0, rc = 0;
    char qmName[MQ_Q_MGR_NAME_LENGTH] = "QM1";
    MQCONN(qmName, &hconn, &cc, &rc);
    if (cc == MQCC_FAILED) {
        *result = -1;
        return;
    }
    MQOD od = {MQOD_DEFAULT};
    strncpy2(od.ObjectName, queue.c_str(), MQ_Q_NAME_LENGTH);
    MQHOBJ hobj = MQHO_UNUSABLE_HOBJ;
    MQOPEN(hconn, &od, MQOO_INQUIRE, &hobj, &cc, &rc);
    MQLONG selector = MQIA_CURRENT_Q_DEPTH;
    MQLONG value = -1;
    if (cc != MQCC_FAILED) {
        MQINQ(hconn, hobj, 1, &selector, 1, &value, 0, nullptr, &cc, &rc);
        // Has to be tested before MQCLOSE, which overwrites cc. A failed inquiry thus gives -1,
        // distinct from 0 for an empty queue.
        if (cc != MQCC_OK)
            value = -1;
        MQCLOSE(hconn, &hobj, MQCO_NONE, &cc, &rc);
    }
    MQDISC(&hconn, &cc, &rc);
    *result = value;
}

int DriverTest::depth(const std::string &queue)
{
    int value = -1;
    std::thread worker(depth_body, &qm, queue, &value);
    worker.join();
    return value;
}

// A C program written for IBM MQ runs unchanged against the stand-in through the library built
// under IBM's name, whether it links libmqm_r.so or loads it with dlopen at run time.
#include "tests/support/qm_fixture.h"

#include <gtest/gtest.h>

#ifndef MQ_COMPAT_APP
#define MQ_COMPAT_APP ""
#endif
#ifndef MQ_COMPAT_LIB_DIR
#define MQ_COMPAT_LIB_DIR ""
#endif

TEST(CompatLibrary, ProgramWrittenForIbmMqPutsAndGets)
{
    QmFixture qm;
    ASSERT_EQ(qm.create("QM1"), 0) << qm.error();
    ASSERT_EQ(qm.start(), 0) << qm.error();
    const std::string expected =
        "MQCONN cc=0 rc=0\n"
        "MQOPEN cc=0 rc=0\n"
        "MQPUT cc=0 rc=0\n"
        "MQGET cc=0 rc=0 data=written for IBM MQ\n"
        "MQCLOSE cc=0 rc=0 hobj=-1\n"
        "MQDISC cc=0 rc=0 hconn=-1\n";
    for (const char* mode : {"linked", "dlopen"}) {
        RunOptions opts = qm.run_options();
        opts.env.push_back(std::string("LD_LIBRARY_PATH=") + MQ_COMPAT_LIB_DIR);
        RunResult r;
        ASSERT_EQ(run_program(MQ_COMPAT_APP, {mode, "QM1", "SYSTEM.DEFAULT.LOCAL.QUEUE"}, opts, &r),
                  0);
        EXPECT_EQ(r.out, expected) << mode;
        EXPECT_EQ(r.err, "") << mode;
        EXPECT_EQ(r.status, 0) << mode;
    }
}

TEST(CompatLibrary, UnknownQueueManagerAnswersNameError)
{
    QmFixture qm;
    RunOptions opts = qm.run_options();
    opts.env.push_back(std::string("LD_LIBRARY_PATH=") + MQ_COMPAT_LIB_DIR);
    RunResult r;
    ASSERT_EQ(run_program(MQ_COMPAT_APP, {"dlopen", "NOSUCH", "Q"}, opts, &r), 0);
    EXPECT_EQ(r.out, "MQCONN cc=2 rc=2058\n");
    EXPECT_EQ(r.status, 2);
}

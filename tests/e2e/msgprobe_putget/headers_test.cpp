// What travels beside or in front of the body: an MQRFH2 built from -nd and shown by the
// verbose browse, removed again by -rh; message properties set with -smp and listed from a
// message handle; and a transmission-queue message browsed with its headers and got without.
#include <string>
#include <vector>

#include "tests/e2e/msgprobe_putget/putget_support.h"

namespace {

using HeaderTest = PutGetTest;

const char NO_MSG[] = "no message available : Q1 CompCd=02 ReasonCd=2033\n";

std::string get_line(int n, const std::string &shown, int length)
{
    return "[TIMESTAMP] " + std::to_string(n) + ": message length: " + std::to_string(length) +
           " get message : " + shown + "\n";
}

TEST_F(HeaderTest, Rfh2FromNameValueDataIsShownAndRemoved)
{
    RunResult put = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "body", "-nd", "a,bcdefgh", "-cc",
                              "1208", "MQFMT_RF_HEADER_2"});
    // The put line shows the body only; the header goes in front of it.
    EXPECT_EQ(mask_putget(put.out),
              "[TIMESTAMP] 1: message length: 4 put message: body\n" + ELAPSED);
    EXPECT_EQ(put.err, "");
    EXPECT_EQ(put.status, 0);

    RunResult browse = msgprobe({"-qm", "QM1", "-q", "Q1", "-brv"});
    EXPECT_EQ(mask_putget(browse.out),
              "message number: 1\n" + md_display("MQHRF2  ") +
                  "*StrucId[RFH ] Version[2] StrucLength[56] Encoding[546] CodedCharSetId[-2] "
                  "Format[        ] Flags[0] NameValueCCSID[1208]\n"
                  "NameValueLength[4] NameValueData[a   ]\n"
                  "NameValueLength[8] NameValueData[bcdefgh ]\n"
                  "data length: 4\n" + dump_line("body") + "\n" + ELAPSED);
    EXPECT_EQ(browse.err, "");
    EXPECT_EQ(browse.status, 0);

    RunResult whole = msgprobe({"-qm", "QM1", "-q", "Q1", "-br", "-hex", "-ds", "8"});
    EXPECT_NE(whole.out.find("data length: 60\n"), std::string::npos) << whole.out;

    RunResult removed = msgprobe({"-qm", "QM1", "-q", "Q1", "-rh"});
    EXPECT_EQ(mask_putget(removed.out), get_line(1, "body", 4) + ELAPSED);
    EXPECT_EQ(removed.err, "");
    EXPECT_EQ(removed.status, 0);
}

TEST_F(HeaderTest, GroupBehindAnRfh2KeepsTheHeaderWithTheFirstMessage)
{
    // StrucLength 44 is the byte ",": the header itself is never cut at the delimiter.
    RunResult put = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "a,b", "-dl", ",", "-nd", "x",
                              "-rf", "MQFMT_STRING", "-cc", "1208", "MQFMT_RF_HEADER_2",
                              "MQPMO_LOGICAL_ORDER"});
    EXPECT_EQ(put.err, "");
    EXPECT_EQ(put.status, 0);
    EXPECT_EQ(depth("Q1"), 2);

    RunResult first = msgprobe({"-qm", "QM1", "-q", "Q1", "MQGMO_LOGICAL_ORDER", "-dp"});
    const std::string text = mask_putget(first.out);
    EXPECT_NE(text.find("CodedCharSetId[1208] Format[MQHRF2  ]"), std::string::npos) << text;
    EXPECT_NE(text.find("MsgFlags[8]"), std::string::npos) << text;
    EXPECT_NE(text.find("data length: 45\n"), std::string::npos) << text;
    // The second one describes its data by the header's own Format and CCSID. (A new handle
    // in logical order would wait for the start of a group, so it is got by position.)
    RunResult second = msgprobe({"-qm", "QM1", "-q", "Q1", "-dp"});
    const std::string next = mask_putget(second.out);
    EXPECT_NE(next.find("CodedCharSetId[-2] Format[MQSTR   ]"), std::string::npos) << next;
    EXPECT_NE(next.find("MsgFlags[16]"), std::string::npos) << next;
    EXPECT_NE(next.find("data length: 1\n" + dump_line("b")), std::string::npos) << next;
}

TEST_F(HeaderTest, RemovingFromAPlainMessageSaysInvalidStrucId)
{
    const std::string text(40, 'p');
    put_texts({text, "short"});
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-rh", "-r", "-ds", "all"});
    EXPECT_EQ(mask_putget(r.out),
              "invalid StrucId\n" + get_line(1, text, 40) + get_line(2, "short", 5) + ELAPSED);
    EXPECT_EQ(r.err, NO_MSG);
    EXPECT_EQ(r.status, 2);
}

TEST_F(HeaderTest, RemovedHeaderTellsTheVerboseWalkWhatFollows)
{
    // The descriptor still says MQHRF2; the body behind the removed header is walked by that
    // header's Format (blank: the dump), never as another MQRFH2.
    const std::string body(40, 'p');
    RunResult put = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", body, "-nd", "a", "-cc", "1208",
                              "MQFMT_RF_HEADER_2"});
    ASSERT_EQ(put.status, 0) << put.err;
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-brv", "-rh", "-ds", "all"});
    const std::string dump = "data length: 40\n"
                             "00000000:  7070 7070 7070 7070 7070 7070 7070 7070 'pppppppppppppppp'\n"
                             "00000010:  7070 7070 7070 7070 7070 7070 7070 7070 'pppppppppppppppp'\n"
                             "00000020:  7070 7070 7070 7070                     'pppppppp        '\n";
    EXPECT_EQ(mask_putget(r.out), "message number: 1\n" + md_display("MQHRF2  ") + dump + "\n" +
                                      ELAPSED);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(HeaderTest, RawOutputCarriesOnlyMessageBytes)
{
    // The "invalid StrucId" of -rh and the API trace are informational lines: under -raw they
    // go to standard error with the others.
    const std::string text(40, 'p');
    put_texts({text});
    RunResult r = msgprobe({"-qm", "QM1", "-q", "Q1", "-rh", "-raw", "-tr"});
    EXPECT_EQ(r.out, text);
    const std::string err = mask_putget(r.err);
    EXPECT_NE(err.find("invalid StrucId\n"), std::string::npos) << err;
    EXPECT_NE(err.find("] MQGET start hcon:"), std::string::npos) << err;
    EXPECT_NE(err.find("] MQDISC stop hcon:"), std::string::npos) << err;
    EXPECT_EQ(r.status, 0);
}

TEST_F(HeaderTest, PropertiesAreSetAndListedFromTheHandle)
{
    RunResult put = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "hi", "-cc", "1208", "-smp",
                              "MQTYPE_STRING:color:red,MQTYPE_INT32:size:7,MQTYPE_NULL:flag"});
    EXPECT_EQ(mask_putget(put.out), "[TIMESTAMP] 1: message length: 2 put message: hi\n" + ELAPSED);
    EXPECT_EQ(put.err, "");
    EXPECT_EQ(put.status, 0);
    put_texts({"bare"});

    RunResult browse =
        msgprobe({"-qm", "QM1", "-q", "Q1", "-brv", "-r", "MQGMO_PROPERTIES_IN_HANDLE"});
    // Version-4 get options: the number line carries the MsgToken.
    EXPECT_EQ(mask_putget(browse.out),
              "message number: 1 MsgToken[0x<TOKEN>]\n" + md_display("        ") +
                  "****Message properties****\n\n"
                  "  color : 'red' \n"
                  "  size : 7\n"
                  "  flag : NULL\n"
                  "\n"
                  "data length: 2\n" + dump_line("hi") + "\n" +
                  "message number: 2 MsgToken[0x<TOKEN>]\n" + md_display("        ") +
                  "****Message properties****\n\n"
                  "\n  None\n"
                  "\n"
                  "data length: 4\n" + dump_line("bare") + "\n" + ELAPSED);
    // Every listing ends at the property that is not there: the normal end, no failure line.
    EXPECT_EQ(browse.err, std::string(NO_MSG));
    EXPECT_EQ(browse.status, 2);
}

TEST_F(HeaderTest, LongPropertyNamesAndValuesAreFetchedWhole)
{
    const std::string name(300, 'n');
    const std::string value(40000, 'v');
    RunResult put = msgprobe(
        {"-qm", "QM1", "-q", "Q1", "-m", "big", "-smp", "MQTYPE_STRING:" + name + ":" + value});
    ASSERT_EQ(put.status, 0) << put.err;
    RunResult browse = msgprobe({"-qm", "QM1", "-q", "Q1", "-brv", "MQGMO_PROPERTIES_IN_HANDLE"});
    EXPECT_NE(browse.out.find("\n  " + name + " : '" + value + "' \n\n"), std::string::npos);
    // Growing the buffers and the end of the listing are normal steps, not failures.
    EXPECT_EQ(browse.err, "");
    EXPECT_EQ(browse.status, 0);
}

TEST_F(HeaderTest, MalformedPropertiesPutNothing)
{
    struct Case {
        const char *smp;
        const char *err;
    } cases[] = {
        {"MQTYPE_INT32:size", "invalid MQSETMP parameter type=64 string=MQTYPE_INT32\n"},
        {"MQTYPE_BYTE_STRING:b:0G", "invalid hexadecimal message 0G\n"},
        {"MQTYPE_COLOUR:a:b", "invalid MQSETMP parameter MQTYPE_COLOUR:a:b\n"},
    };
    for (const Case &c : cases) {
        RunResult put = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "x", "-smp", c.smp});
        EXPECT_EQ(mask_putget(put.out), ELAPSED) << c.smp;
        EXPECT_EQ(put.err, c.err) << c.smp;
        EXPECT_EQ(put.status, 1) << c.smp;
        EXPECT_EQ(depth("Q1"), 0) << c.smp;
    }
}

TEST_F(HeaderTest, TransmissionQueueMessageIsBrowsedWithItsHeaders)
{
    RunResult put = msgprobe({"-qm", "QM1", "-q", "RQ", "-m", "remote", "-cc", "1208", "-pr", "0",
                              "MQPER_NOT_PERSISTENT"});
    ASSERT_EQ(put.status, 0) << put.err;

    RunResult browse = msgprobe({"-qm", "QM1", "-q", "XQ", "-brv"});
    const std::string text = mask_putget(browse.out);
    const std::string md = md_display("MQXMIT  ");
    ASSERT_EQ(text.substr(0, 18 + md.size()), "message number: 1\n" + md) << text;
    const std::string rest = text.substr(18 + md.size());
    const std::string xqh = "*StrucId[XQH ] Version[1] RemoteQName[TQ" + std::string(46, ' ') +
                            "] RemoteQMgrName[QM2" + std::string(45, ' ') + "]\n\n";
    ASSERT_EQ(rest.substr(0, xqh.size()), xqh) << text;
    // The MQMD inside the header describes the message body.
    const std::string inner = rest.substr(xqh.size());
    EXPECT_EQ(inner.substr(0, 26), "*StrucId[MD  ] Version[1] ") << text;
    EXPECT_NE(inner.find("Format[        ] Priority[0] Persistence[0]"), std::string::npos)
        << text;
    const std::string tail = "data length: 6\n" + dump_line("remote") + "\n" + ELAPSED;
    ASSERT_GE(inner.size(), tail.size());
    EXPECT_EQ(inner.substr(inner.size() - tail.size()), tail) << text;
    EXPECT_EQ(browse.err, "");
    EXPECT_EQ(browse.status, 0);

    RunResult got = msgprobe({"-qm", "QM1", "-q", "XQ"});
    EXPECT_EQ(mask_putget(got.out), "Cut Xmit Queue Header and message body MQMD\n" +
                                        std::string("[TIMESTAMP] 1: message length: 6 get message : remote\n") +
                                        ELAPSED);
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.status, 0);
}

} // namespace

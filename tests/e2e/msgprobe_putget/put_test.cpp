// Putting messages from the command line: counts, the -ac counter, -l cuts and padding,
// hexadecimal bodies, display sizes, refused settings, the interval option, units of work,
// groups at a delimiter and application segments.
#include <string>
#include <vector>

#include "tests/e2e/msgprobe_putget/putget_support.h"

namespace {

using PutTest = PutGetTest;

// One put run and the plain get of everything it left on Q1.
struct PutCase {
    // Streamed into each expectation of the loop, so that a failure names the row it came from.
    const char *name;
    std::vector<std::string> args;  // after -qm QM1 -q Q1
    std::string out;                // the put run's standard output, masked
    std::string err;
    // The put run's exit status: 0 when it put its messages, 1 in the rows where a setting or a
    // hexadecimal body is refused.
    int status;
    // Empty for a refused put: the get run then finds nothing and prints only the elapsed line,
    // which the loop appends itself.
    std::string got;  // the masked standard output of "-r" afterwards (without the elapsed line)
};

// Holds the already masked timestamp, so the result matches only output that has gone through
// mask_putget. The number stays a parameter because one put can print several lines under the same
// number.
std::string line(int n, const std::string &rest)
{
    return "[TIMESTAMP] " + std::to_string(n) + ": " + rest + "\n";
}

// The length is passed separately because it is the message's own, not that of the shown text: a
// 200-byte body cut for display has 128 characters shown and length 200.
std::string put_line(int n, const std::string &shown, int length)
{
    return line(n, "message length: " + std::to_string(length) + " put message: " + shown);
}

// Unlike the put line, this one has a space before the colon.
std::string get_line(int n, const std::string &shown, int length)
{
    return line(n, "message length: " + std::to_string(length) + " get message : " + shown);
}

// Expected on standard error after each -r run here: such a run goes on until the queue is empty,
// so this line and status 2 are its normal end.
const char NO_MSG[] = "no message available : Q1 CompCd=02 ReasonCd=2033\n";

// Each row is checked from both sides: what the put run prints, and what a separate get run then
// finds on the queue. The two may differ, since -ds on the put changes only what is displayed, not
// what is stored.
TEST_F(PutTest, PutsTheCommandLineMessageAsTheOptionsSay)
{
    const std::string longText(200, 'x');
    // The -ac prefix "00000001: " takes 10 bytes, so "abc" becomes 13, and -l cuts after the
    // prefix is added: -l 5 leaves "00000". A lone valid digit at the end of -mx is dropped (41424
    // gives two bytes), but an invalid one is refused (41Z), unless -l ends the body before it.
    // Most refused rows still print the elapsed line; the negative -as row expects no standard
    // output at all.
    const PutCase cases[] = {
        {"two messages", {"-m", "hello", "-n", "2"},
         put_line(1, "hello", 5) + put_line(2, "hello", 5) + ELAPSED, "", 0,
         get_line(1, "hello", 5) + get_line(2, "hello", 5)},
        {"one message without -n", {"-m", "hello"}, put_line(1, "hello", 5) + ELAPSED, "", 0,
         get_line(1, "hello", 5)},
        {"counter", {"-m", "abc", "-n", "3", "-ac"},
         put_line(1, "00000001: abc", 13) + put_line(2, "00000002: abc", 13) +
             put_line(3, "00000003: abc", 13) + ELAPSED,
         "", 0,
         get_line(1, "00000001: abc", 13) + get_line(2, "00000002: abc", 13) +
             get_line(3, "00000003: abc", 13)},
        {"counter cut by -l", {"-m", "abc", "-ac", "-l", "5"}, put_line(1, "00000", 5) + ELAPSED,
         "", 0, get_line(1, "00000", 5)},
        {"cut to -l", {"-m", "abcdef", "-l", "3"}, put_line(1, "abc", 3) + ELAPSED, "", 0,
         get_line(1, "abc", 3)},
        {"padded to -l", {"-m", "abc", "-l", "6"}, put_line(1, "abc...", 6) + ELAPSED, "", 0,
         get_line(1, "abc...", 6)},
        {"empty with -l 0", {"-m", "abc", "-l", "0"}, put_line(1, "", 0) + ELAPSED, "", 0,
         get_line(1, "", 0)},
        {"hexadecimal", {"-mx", "414243"}, put_line(1, "0x414243", 3) + ELAPSED, "", 0,
         get_line(1, "ABC", 3)},
        {"odd hexadecimal digit ignored", {"-mx", "41424"}, put_line(1, "0x4142", 2) + ELAPSED,
         "", 0, get_line(1, "AB", 2)},
        {"bad hexadecimal", {"-mx", "41G2"}, ELAPSED, "invalid hexadecimal message 41G2\n", 1,
         ""},
        {"no whole byte", {"-mx", "Z"}, ELAPSED, "invalid hexadecimal message Z\n", 1, ""},
        {"one digit is no byte", {"-mx", "4"}, ELAPSED, "invalid hexadecimal message 4\n", 1, ""},
        {"stray last character", {"-mx", "41Z"}, ELAPSED, "invalid hexadecimal message 41Z\n",
         1, ""},
        {"bad digit beyond -l not looked at", {"-mx", "41ZZ", "-l", "1"},
         put_line(1, "0x41", 1) + ELAPSED, "", 0, get_line(1, "A", 1)},
        {"display size", {"-m", longText}, put_line(1, std::string(128, 'x'), 200) + ELAPSED, "",
         0, get_line(1, std::string(128, 'x'), 200)},
        {"display size 4", {"-m", "0123456789", "-ds", "4"}, put_line(1, "0123", 10) + ELAPSED,
         "", 0, get_line(1, "0123456789", 10)},
        {"display size all", {"-m", longText, "-ds", "all"}, put_line(1, longText, 200) + ELAPSED,
         "", 0, get_line(1, std::string(128, 'x'), 200)},
        {"interval", {"-m", "t", "-n", "3", "-i", "5"},
         put_line(1, "t", 1) + put_line(2, "t", 1) + put_line(3, "t", 1) + ELAPSED, "", 0,
         get_line(1, "t", 1) + get_line(2, "t", 1) + get_line(3, "t", 1)},
        {"both -m and -mx refused", {"-m", "a", "-mx", "41"}, ELAPSED,
         "Invalid combination was specified(-m, -mx)\n", 1, ""},
        {"negative -l refused", {"-m", "a", "-l", "-5"}, ELAPSED,
         "Invalid number was specified(-l)\n", 1, ""},
        {"negative -as refused by the parser", {"-m", "a", "-as", "-5"}, "",
         "Invalid number was specified(-as)\n", 1, ""},
    };
    for (const PutCase &c : cases) {
        std::vector<std::string> args = {"-qm", "QM1", "-q", "Q1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult put = msgprobe(args);
        EXPECT_EQ(mask_putget(put.out), c.out) << c.name;
        EXPECT_EQ(put.err, c.err) << c.name;
        EXPECT_EQ(put.status, c.status) << c.name;
        // Drains Q1, so the next row starts from an empty queue. No -ds is given here, so the
        // default cut of 128 applies: the row put with "-ds 4" comes back with its ten digits, and
        // the one put with "-ds all" shows 128 of its 200 bytes.
        RunResult got = msgprobe({"-qm", "QM1", "-q", "Q1", "-r"});
        EXPECT_EQ(mask_putget(got.out), c.got + ELAPSED) << c.name;
        EXPECT_EQ(got.err, NO_MSG) << c.name;
        EXPECT_EQ(got.status, 2) << c.name;
    }
}

TEST_F(PutTest, DisplaySizeCutsAMultibyteCharacterOfThePutLine)
{
    // "a", then a two-byte and a three-byte character: 6 bytes. The put line shows only the
    // bytes within -ds, so a character that the cut splits shows as "."; the get line of the
    // same size completes it from the message it received.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC";
    // With -ds 2 the cut falls after the first byte of the two-byte character: the put line shows
    // "a." and the get line the whole character. With 4 it falls one byte into the three-byte
    // character. With 3 it falls between characters, so both lines agree.
    struct Case {
        const char *ds;
        std::string put;
        std::string get;
    } cases[] = {
        {"2", "a.", "a\xC3\xA9"},
        {"3", "a\xC3\xA9", "a\xC3\xA9"},
        {"4", "a\xC3\xA9.", "a\xC3\xA9\xE2\x82\xAC"},
        {"all", text, text},
    };
    for (const Case &c : cases) {
        // C.utf8 is needed for the bytes above 0x7F to be taken as characters. The length in the
        // line stays 6 whatever -ds says.
        RunResult put = msgprobe_in("C.utf8", {"-qm", "QM1", "-q", "Q1", "-m", text, "-ds", c.ds});
        EXPECT_EQ(mask_putget(put.out), put_line(1, c.put, 6) + ELAPSED) << c.ds;
        EXPECT_EQ(put.err, "") << c.ds;
        EXPECT_EQ(put.status, 0) << c.ds;
        // Gets just the one message without -r, which empties the queue for the next case and ends
        // with status 0.
        RunResult got = msgprobe_in("C.utf8", {"-qm", "QM1", "-q", "Q1", "-ds", c.ds});
        EXPECT_EQ(mask_putget(got.out), get_line(1, c.get, 6) + ELAPSED) << c.ds;
        EXPECT_EQ(got.status, 0) << c.ds;
    }
    // The -ac number is shown in the copy as well, also when the display size cuts it.
    RunResult counted = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "x", "-ac", "-n", "2", "-ds", "5"});
    EXPECT_EQ(mask_putget(counted.out),
              put_line(1, "00000", 11) + put_line(2, "00000", 11) + ELAPSED);
    // Reading back with "-ds all" shows that the cut to "00000" was only in the display: both
    // messages hold the full 11 bytes, 10 of counter and 1 of body.
    RunResult both = msgprobe({"-qm", "QM1", "-q", "Q1", "-r", "-ds", "all"});
    EXPECT_EQ(mask_putget(both.out),
              get_line(1, "00000001: x", 11) + get_line(2, "00000002: x", 11) + ELAPSED);
}

// The two runs share the queue on purpose: the two committed messages are the baseline against
// which the back-out is measured.
TEST_F(PutTest, SyncpointCommitsAndBackOutDiscards)
{
    RunResult commit = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "x", "-n", "2", "MQPMO_SYNCPOINT"});
    EXPECT_EQ(mask_putget(commit.out), put_line(1, "x", 1) + put_line(2, "x", 1) +
                                           "MQCMIT success : CompCd=00 ReasonCd=00\n" + ELAPSED);
    EXPECT_EQ(commit.err, "");
    EXPECT_EQ(commit.status, 0);
    EXPECT_EQ(depth("Q1"), 2);

    RunResult back =
        msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "y", "-n", "3", "MQPMO_SYNCPOINT", "-b"});
    // Put lines are printed as the puts happen, before the unit of work ends, so the three "y"
    // lines appear even though those messages are then discarded.
    EXPECT_EQ(mask_putget(back.out), put_line(1, "y", 1) + put_line(2, "y", 1) +
                                         put_line(3, "y", 1) +
                                         "MQBACK success : CompCd=00 ReasonCd=00\n" + ELAPSED);
    EXPECT_EQ(back.err, "");
    EXPECT_EQ(back.status, 0);
    // Still the two "x" messages; 5 would mean that the back-out had kept the "y" ones.
    EXPECT_EQ(depth("Q1"), 2);
}

TEST_F(PutTest, DelimiterPutsOneGroupInLogicalOrder)
{
    // The body ends with the delimiter, and that must not produce an empty fourth message:
    // "a,b,c," gives exactly three.
    RunResult put =
        msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "a,b,c,", "-dl", ",", "-cc", "1208",
                  "MQPMO_LOGICAL_ORDER"});
    // The leading number stays 1 because it counts command-line messages; the pieces are counted
    // by the logical message number. The first line shows the undivided body with its delimiters,
    // 6 bytes.
    EXPECT_EQ(mask_putget(put.out),
              put_line(1, "a,b,c,", 6) + line(1, "logical message: 1 length: 1 put message: a") +
                  line(1, "logical message: 2 length: 1 put message: b") +
                  line(1, "logical message: 3 length: 1 put message: c") + ELAPSED);
    EXPECT_EQ(put.err, "");
    EXPECT_EQ(put.status, 0);
    EXPECT_EQ(depth("Q1"), 3);

    // The descriptors tell the group: in group (8) twice, then last in group (16).
    RunResult got = msgprobe({"-qm", "QM1", "-q", "Q1", "-dp", "-r", "MQGMO_LOGICAL_ORDER"});
    std::string expected;
    const char *bodies[] = {"a", "b", "c"};
    const int flags[] = {8, 8, 16};
    for (int i = 0; i < 3; i++) {
        // The 1208 repeats the -cc value of the put, and the last argument rises from 1 to 3 with
        // the position in the group.
        expected += "message number: " + std::to_string(i + 1) + "\n" +
                    md_display("        ", 1208, flags[i], 0, i + 1) + "data length: 1\n" +
                    dump_line(bodies[i]) + "\n";
    }
    EXPECT_EQ(mask_putget(got.out), expected + ELAPSED);
    EXPECT_EQ(got.err, NO_MSG);
    EXPECT_EQ(got.status, 2);
}

TEST_F(PutTest, RefusedDelimitersPutNothing)
{
    // The lengths 17 and 0 are refused as they stand. In "0x0D0" three digits follow the prefix,
    // and the reported length of 1 counts only the whole byte among them.
    struct Case {
        const char *delimiter;
        const char *err;
    } cases[] = {
        {"0123456789abcdefg", "Delimiter lenght error: length = 17\n"},
        {"", "Delimiter lenght error: length = 0\n"},
        {"0x0D0", "Delimiter string includes invalid character or odd length: length = 1\n"},
    };
    for (const Case &c : cases) {
        RunResult put = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "a,b", "-dl", c.delimiter});
        // The line for the whole message is printed before the delimiter is checked, so it appears
        // although nothing is put.
        EXPECT_EQ(mask_putget(put.out), put_line(1, "a,b", 3) + ELAPSED) << c.delimiter;
        EXPECT_EQ(put.err, c.err) << c.delimiter;
        EXPECT_EQ(put.status, 1) << c.delimiter;
        // Nothing drains the queue between these cases, so a message left by one would also make
        // the later ones fail.
        EXPECT_EQ(depth("Q1"), 0) << c.delimiter;
    }
}

TEST_F(PutTest, SegmentsComeBackWholeOrOneByOneInLogicalOrder)
{
    // Ten bytes cut at 4 give segments of 4, 4 and 2. The whole message and its single logical
    // message are each announced before the segments.
    const std::string putLines =
        put_line(1, "0123456789", 10) +
        line(1, "logical message: 1 length: 10 put message: 0123456789") +
        line(1, "segment: 1 length: 4 put message: 0123") +
        line(1, "segment: 2 length: 4 put message: 4567") +
        line(1, "segment: 3 length: 2 put message: 89") + ELAPSED;
    // Kept in a variable because the same put runs twice: the first get takes the whole message
    // away, and the second needs a fresh set of segments.
    const std::vector<std::string> put = {"-qm", "QM1", "-q", "Q1", "-m", "0123456789",
                                          "-as", "4", "MQPMO_LOGICAL_ORDER"};
    RunResult first = msgprobe(put);
    EXPECT_EQ(mask_putget(first.out), putLines);
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(first.status, 0);

    // A version-1 descriptor gets the segment fields in an MQMDE, which the get cuts off.
    RunResult whole = msgprobe({"-qm", "QM1", "-q", "Q1", "MQGMO_COMPLETE_MSG"});
    EXPECT_EQ(mask_putget(whole.out),
              "Cut MQMDE Header\n" + get_line(1, "0123456789", 10) + ELAPSED);
    EXPECT_EQ(whole.err, "");
    EXPECT_EQ(whole.status, 0);

    RunResult second = msgprobe(put);
    EXPECT_EQ(mask_putget(second.out), putLines);
    RunResult pieces = msgprobe({"-qm", "QM1", "-q", "Q1", "-r", "MQGMO_LOGICAL_ORDER"});
    // Each segment brings its own MQMDE, hence one cut line before each get line. The lengths 4, 4
    // and 2 are those of the data without that header.
    EXPECT_EQ(mask_putget(pieces.out),
              "Cut MQMDE Header\n" + get_line(1, "0123", 4) + "Cut MQMDE Header\n" +
                  get_line(2, "4567", 4) + "Cut MQMDE Header\n" + get_line(3, "89", 2) + ELAPSED);
    EXPECT_EQ(pieces.err, NO_MSG);
    EXPECT_EQ(pieces.status, 2);
}

// Without logical order the queue manager does not work out the segment fields itself, so each
// descriptor has to carry the group identifier, offset and flags. The dump is searched for those
// fields instead of being compared whole.
TEST_F(PutTest, SegmentsWithoutLogicalOrderCarryTheirOffsets)
{
    RunResult put = msgprobe({"-qm", "QM1", "-q", "Q1", "-m", "0123456789", "-as", "4",
                              "-gi", "0x47524F5550"});
    EXPECT_EQ(put.err, "");
    EXPECT_EQ(put.status, 0);
    RunResult got = msgprobe({"-qm", "QM1", "-q", "Q1", "-dp", "-r"});
    const std::string text = mask_putget(got.out);
    // Offsets advance by the segment size, 0, 4, 8. Flag 2 marks a segment and 4 the last one,
    // which holds the remaining two bytes.
    EXPECT_NE(text.find("Offset[0] MsgFlags[2]"), std::string::npos) << text;
    EXPECT_NE(text.find("Offset[4] MsgFlags[2]"), std::string::npos) << text;
    EXPECT_NE(text.find("Offset[8] MsgFlags[4]"), std::string::npos) << text;
    EXPECT_EQ(got.status, 2);
}

} // namespace

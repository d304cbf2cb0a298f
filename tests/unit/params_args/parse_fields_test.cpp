// What the options store in the parameter blocks: program settings, MQ structure fields,
// field bits, the byte-string notations, version raising and the current-block switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "msgprobe/params/const_tables.h"
#include "tests/unit/params_args/parse_helper.h"

namespace {

// Table-driven checks of how option words end up in the two parameter blocks. A row pairs a piece
// of command line with a lambda of expectations; the loop in OptionsStoreTheirFields parses the
// row on fresh blocks, insists that parsing succeeded without printing, and only then hands the
// finished run to the lambda. Rows therefore share no parser input blocks, and their order in the
// table carries no meaning, while the order of words inside a row often does. Password handling
// and a malformed hexadecimal value have their own tests, because they look at raw memory, error
// output or a failing result.
struct FieldCase {
    // There is no quoting: split_words cuts at each blank, so a value containing a blank can't be
    // written in a row. Such a case needs parse_words.
    std::string line;  // words after "-qm QM -q Q", separated by blanks
    // Called while the run is still alive, which matters because several block members point into
    // its argument vector.
    std::function<void(const ParseRun &)> check;
};

// The explicit length keeps embedded null bytes and lets a field be compared that is filled to its
// last byte and has no terminator. Exactly n bytes are read, so n must not exceed the size of the
// field.
std::string bytes(const void *p, size_t n)
{
    return std::string(static_cast<const char *>(p), n);
}

// n bytes of zero.
std::string zeros(size_t n)
{
    return std::string(n, '\0');
}

const std::vector<FieldCase> &field_cases()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<FieldCase> cases = {
        {"", [](const ParseRun &r) {
             // With no extra words, these are the values left after -qm and -q alone. Later rows
             // rely on them as their starting point.
             EXPECT_EQ(r.primary.md.Version, MQMD_VERSION_1);
             EXPECT_EQ(r.primary.gmo.Options, MQGMO_NO_WAIT);
             // The two constants are the separate bits 1 and 2, so adding gives the same 3 as
             // ORing. Rows below write this default as a plain 3.
             EXPECT_EQ(r.primary.gmo.MatchOptions, MQMO_MATCH_MSG_ID + MQMO_MATCH_CORREL_ID);
             EXPECT_EQ(r.primary.maxMsgSize, 12000);
             EXPECT_EQ(r.primary.mdFieldsSet, 0u);
             EXPECT_EQ(r.primary.useConnX, 0);
         }},
        {"-ds all", [](const ParseRun &r) { EXPECT_EQ(r.primary.displaySize, -1); }},
        {"-ds 64 -sz 100 -l 7 -n 3 -i 250 -wp 9", [](const ParseRun &r) {
             // The six numbers all differ, so a value stored in the wrong member shows up.
             EXPECT_EQ(r.primary.displaySize, 64);
             EXPECT_EQ(r.primary.maxMsgSize, 100);
             EXPECT_EQ(r.primary.msgLength, 7);
             EXPECT_EQ(r.primary.msgCount, 3);
             EXPECT_EQ(r.primary.intervalMs, 250);
             EXPECT_EQ(r.primary.waitMs, 9);
         }},
        {"-n 2 -n 5", [](const ParseRun &r) { EXPECT_EQ(r.primary.msgCount, 5); }},
        {"-n 3 -nt 2 -ni 4 -c 3 -cr -1 -as 100", [](const ParseRun &r) {
             EXPECT_EQ(r.primary.msgCount, 3);
             EXPECT_EQ(r.primary.threadCount, 2);
             EXPECT_EQ(r.primary.connThreadCount, 4);
             EXPECT_EQ(r.primary.connLoopCount, 3);
             // The word -1 begins with a dash but is still taken as the value of -cr, not as
             // another option.
             EXPECT_EQ(r.primary.connRetry, -1);
             EXPECT_EQ(r.primary.segmentSize, 100);
         }},
        {"-r -b -im -tr -sd -ca -ac -y -nm -rh -ff", [](const ParseRun &r) {
             const ArgParam &p = r.primary;
             // Stands for ten flags of 1 each. A new switch added to this row needs its member in
             // the sum and the total raised with it.
             EXPECT_EQ(p.getRepeat + p.forceBackout + p.inheritMd + p.apiTrace + p.skipDisc +
                           p.continueOnFail + p.appendCounter + p.yieldAfterCall + p.removeRfh +
                           p.flushEach,
                       10);
             EXPECT_EQ(p.interactive, 0);
         }},
        {"-raw", [](const ParseRun &r) { EXPECT_EQ(r.primary.outputStyle, 1); }},
        {"-hex", [](const ParseRun &r) { EXPECT_EQ(r.primary.outputStyle, 2); }},
        {"-br", [](const ParseRun &r) {
             EXPECT_EQ(r.primary.browseMode, 1);
             // Browsing raises the descriptor from version 1 to 2. The rows with MQMD_VERSION_1
             // show that an explicit constant wins, whether it comes before or after the option.
             EXPECT_EQ(r.primary.md.Version, MQMD_VERSION_2);
         }},
        {"-brv", [](const ParseRun &r) { EXPECT_EQ(r.primary.browseMode, 2); }},
        {"-dpv", [](const ParseRun &r) {
             EXPECT_EQ(r.primary.dumpMode, 2);
             EXPECT_EQ(r.primary.md.Version, MQMD_VERSION_2);
         }},
        {"MQMD_VERSION_1 -br", [](const ParseRun &r) { EXPECT_EQ(r.primary.md.Version, 1); }},
        {"MQMD_VERSION_1 -dp", [](const ParseRun &r) { EXPECT_EQ(r.primary.md.Version, 1); }},
        {"-br MQMD_VERSION_1", [](const ParseRun &r) { EXPECT_EQ(r.primary.md.Version, 1); }},
        {"-s MQINQMP", [](const ParseRun &r) { EXPECT_STREQ(r.primary.stopBefore, "MQINQMP"); }},
        {"-s PUT_RESUMETRANSACTION", [](const ParseRun &r) {
             EXPECT_STREQ(r.primary.stopBefore, "PUT_RESUMETRANSACTION");
         }},
        {"-p PROC -nl NL -sf start -ext .txt -smp MQTYPE_STRING:a:b -set MQIA_INHIBIT_PUT:1 -mr M -or O", [](const ParseRun &r) {
             EXPECT_STREQ(r.primary.processName, "PROC");
             EXPECT_STREQ(r.primary.namelistName, "NL");
             EXPECT_STREQ(r.primary.syncStartFile, "start");
             EXPECT_STREQ(r.primary.fileExtension, ".txt");
             // The specification is kept as one text, colons included; storing it does not split
             // it into type, name and value.
             EXPECT_STREQ(r.primary.setMpSpec, "MQTYPE_STRING:a:b");
             EXPECT_STREQ(r.primary.putMsgRecSpec, "M");
             EXPECT_STREQ(r.primary.objectRecSpec, "O");
         }},
        // Match options: -mc ORs; the first MQMO_ constant of the line clears first.
        {"-mc", [](const ParseRun &r) {
             EXPECT_EQ(r.primary.matchCorrelId, 1);
             // ORing bit 2 into the default 3 changes nothing, so matchCorrelId is what shows that
             // the option was seen.
             EXPECT_EQ(r.primary.gmo.MatchOptions, MQMO_MATCH_MSG_ID | MQMO_MATCH_CORREL_ID);
         }},
        {"MQMO_MATCH_CORREL_ID", [](const ParseRun &r) { EXPECT_EQ(r.primary.gmo.MatchOptions, 2); }},
        {"MQMO_MATCH_CORREL_ID MQMO_MATCH_MSG_ID", [](const ParseRun &r) {
             // The first constant clears 3 to 0 and sets 2; the second only adds 1, giving 3. If
             // each constant cleared, 1 would remain.
             EXPECT_EQ(r.primary.gmo.MatchOptions, 3);
         }},
        {"-mc MQMO_MATCH_GROUP_ID", [](const ParseRun &r) {
             // Clearing also discards what -mc contributed: 3 stays 3 after -mc, then becomes 0,
             // then 4.
             EXPECT_EQ(r.primary.gmo.MatchOptions, MQMO_MATCH_GROUP_ID);
         }},
        {"MQMO_MATCH_GROUP_ID -mc", [](const ParseRun &r) {
             // The same words in the other order keep both bits: the constant leaves 4, and -mc
             // then ORs in 2, giving 6.
             EXPECT_EQ(r.primary.gmo.MatchOptions, MQMO_MATCH_GROUP_ID | MQMO_MATCH_CORREL_ID);
         }},
        {"MQMO_MATCH_CORREL_ID -ss MQMO_MATCH_GROUP_ID", [](const ParseRun &r) {
             EXPECT_EQ(r.primary.gmo.MatchOptions, MQMO_MATCH_CORREL_ID);
             // Clearing happens once for the line, not once for each block. The first constant
             // used it up on the primary block, so the secondary keeps its default 3 and gains 4,
             // making 7.
             EXPECT_EQ(r.secondary.gmo.MatchOptions, 3 | MQMO_MATCH_GROUP_ID);
         }},
        {"-ss MQMO_MATCH_GROUP_ID -sp MQMO_MATCH_OFFSET", [](const ParseRun &r) {
             EXPECT_EQ(r.secondary.gmo.MatchOptions, MQMO_MATCH_GROUP_ID);
             // Here the secondary block receives the first constant and is cleared, while the
             // primary keeps its default: 3 | 16 = 19.
             EXPECT_EQ(r.primary.gmo.MatchOptions, 3 | MQMO_MATCH_OFFSET);
         }},
        // Client channel.
        {"-x host(1414)", [](const ParseRun &r) {
             // The text has 10 characters, so 13 bytes also cover the three zeros behind it.
             EXPECT_EQ(bytes(r.primary.cd.ConnectionName, 13), std::string("host(1414)") + zeros(3));
             // MQCNO carries the reference to a channel definition only from version 2 on, so a
             // client connection needs at least that. A version constant on the line overrides it,
             // before or after -x.
             EXPECT_EQ(r.primary.cno.Version, MQCNO_VERSION_2);
             EXPECT_EQ(r.primary.useConnX, 1);
         }},
        {"-x " + repeat(264, 'h'), [](const ParseRun &r) {
             // At 264 characters the field is full and has no terminator, so a string comparison
             // would run past it.
             EXPECT_EQ(bytes(r.primary.cd.ConnectionName, 264), repeat(264, 'h'));
         }},
        {"MQCNO_VERSION_4 -x h(1)", [](const ParseRun &r) { EXPECT_EQ(r.primary.cno.Version, 4); }},
        {"-x h(1) MQCNO_VERSION_3", [](const ParseRun &r) { EXPECT_EQ(r.primary.cno.Version, 3); }},
        {"-la 10.0.0.1", [](const ParseRun &r) {
             // LocalAddress belongs to MQCD from version 7 on, hence the raise. As with the other
             // structures, an explicit version constant wins in either order.
             EXPECT_EQ(r.primary.cd.Version, MQCD_VERSION_7);
             EXPECT_EQ(r.primary.useConnX, 1);
             EXPECT_STREQ(r.primary.cd.LocalAddress, "10.0.0.1");
         }},
        {"MQCD_VERSION_9 -la a", [](const ParseRun &r) { EXPECT_EQ(r.primary.cd.Version, 9); }},
        {"-la a MQCD_VERSION_4", [](const ParseRun &r) { EXPECT_EQ(r.primary.cd.Version, 4); }},
        {"-ch SYSTEM.DEF.SVRCONN -cl " + repeat(64, 'l') + " -cs " + repeat(32, 'c'), [](const ParseRun &r) {
             EXPECT_STREQ(r.primary.cd.ChannelName, "SYSTEM.DEF.SVRCONN");
             // The label and the cipher name below fill their fields completely, so both are
             // compared by length.
             EXPECT_EQ(bytes(r.primary.cd.CertificateLabel, 64), repeat(64, 'l'));
             EXPECT_EQ(bytes(r.primary.cd.SSLCipherSpec, 32), repeat(32, 'c'));
             EXPECT_EQ(r.primary.cd.Version, 6);
             EXPECT_EQ(r.primary.useConnX, 1);
         }},
        // Message descriptor: values and field bits.
        {"-ex 100 -ec 0x111 -cc 1208 -pr 4 -ms 3 -of 10 -ol 99", [](const ParseRun &r) {
             const MQMD &md = r.primary.md;
             EXPECT_EQ(md.Expiry, 100);
             EXPECT_EQ(md.Encoding, 0x111);
             EXPECT_EQ(md.CodedCharSetId, 1208);
             EXPECT_EQ(md.Priority, 4);
             EXPECT_EQ(md.MsgSeqNumber, 3);
             EXPECT_EQ(md.Offset, 10);
             EXPECT_EQ(md.OriginalLength, 99);
             // A bit's number is the zero-based position of the field in MQMD: StrucId is 0,
             // Expiry 4, Encoding 6 and OriginalLength 28. Seven options give seven bits; bit 27,
             // MsgFlags, stays clear because no word sets it.
             EXPECT_EQ(r.primary.mdFieldsSet, (1u << 4) | (1u << 6) | (1u << 7) | (1u << 9) |
                                                  (1u << 25) | (1u << 26) | (1u << 28));
         }},
        {"-rq ABC", [](const ParseRun &r) {
             // All 48 bytes are compared, three letters and 45 zeros, so leftovers anywhere in the
             // field would be noticed.
             EXPECT_EQ(bytes(r.primary.md.ReplyToQ, 48), "ABC" + zeros(45));
             EXPECT_EQ(r.primary.mdFieldsSet, 1u << 14);
         }},
        {"-rm M -ui u -ap " + repeat(32, 'p') + " -pn n -pd 20250301 -pt 13020700 -ao abcd", [](const ParseRun &r) {
             const MQMD &md = r.primary.md;
             EXPECT_EQ(md.ReplyToQMgr[0], 'M');
             EXPECT_EQ(md.UserIdentifier[0], 'u');
             EXPECT_EQ(bytes(md.ApplIdentityData, 32), repeat(32, 'p'));
             EXPECT_EQ(md.PutApplName[0], 'n');
             EXPECT_EQ(bytes(md.PutDate, 8), "20250301");
             EXPECT_EQ(bytes(md.PutTime, 8), "13020700");
             EXPECT_EQ(bytes(md.ApplOriginData, 4), "abcd");
             // Bits 17 and 19 are missing from the run 15 to 23 because AccountingToken and
             // PutApplType are not given here.
             EXPECT_EQ(r.primary.mdFieldsSet, (1u << 15) | (1u << 16) | (1u << 18) | (1u << 20) |
                                                  (1u << 21) | (1u << 22) | (1u << 23));
         }},
        // Byte fields: text up to the field length, hexadecimal notation up to twice that.
        {"-mi " + repeat(24, 'm'), [](const ParseRun &r) {
             // Text is stored byte for byte, and 24 characters are exactly the field length.
             EXPECT_EQ(bytes(r.primary.md.MsgId, 24), repeat(24, 'm'));
             EXPECT_EQ(r.primary.mdFieldsSet, 1u << 11);
         }},
        {"-mi 0x" + repeat(48, 'f'), [](const ParseRun &r) {
             // Two digits make one byte, so 48 digits after the prefix fill the 24 bytes.
             EXPECT_EQ(bytes(r.primary.md.MsgId, 24), repeat(24, '\xff'));
         }},
        {"-mi 0x0aB1", [](const ParseRun &r) {
             // Digits may be in either case and are stored from the left: 0a and B1 become the
             // first two bytes, and the other 22 stay zero.
             EXPECT_EQ(bytes(r.primary.md.MsgId, 24), std::string("\x0a\xb1", 2) + zeros(22));
         }},
        {"-mi abc MQMI_NONE", [](const ParseRun &r) { EXPECT_EQ(bytes(r.primary.md.MsgId, 24), zeros(24)); }},
        {"-ci " + repeat(5, 'c') + " -ci 0x0102", [](const ParseRun &r) {
             // The second value is shorter and in the other notation. The three zeros prove that
             // none of the five earlier letters remain behind its two bytes.
             EXPECT_EQ(bytes(r.primary.md.CorrelId, 5), std::string("\x01\x02", 2) + zeros(3));
             // Giving the option twice still leaves just its one bit set.
             EXPECT_EQ(r.primary.mdFieldsSet, 1u << 12);
         }},
        {"-gi 0x" + repeat(48, '1'), [](const ParseRun &r) {
             EXPECT_EQ(bytes(r.primary.md.GroupId, 24), repeat(24, '\x11'));
             EXPECT_EQ(r.primary.mdFieldsSet, 1u << 24);
         }},
        {"-at " + repeat(32, 't'), [](const ParseRun &r) {
             EXPECT_EQ(bytes(r.primary.md.AccountingToken, 32), repeat(32, 't'));
             EXPECT_EQ(r.primary.mdFieldsSet, 1u << 17);
         }},
        {"-at 0x" + repeat(64, '7'), [](const ParseRun &r) {
             EXPECT_EQ(bytes(r.primary.md.AccountingToken, 32), repeat(32, '\x77'));
         }},
        {"-mt 0x" + repeat(32, 'A'), [](const ParseRun &r) {
             EXPECT_EQ(bytes(r.primary.gmo.MsgToken, 16), repeat(16, '\xaa'));
             // MsgToken is part of the get options, not of the descriptor, so it has no bit in
             // mdFieldsSet.
             EXPECT_EQ(r.primary.mdFieldsSet, 0u);
         }},
        {"-mt 0x", [](const ParseRun &r) { EXPECT_EQ(bytes(r.primary.gmo.MsgToken, 16), zeros(16)); }},
        // RFH2 header.
        {"-rf MQFMT_STRING", [](const ParseRun &r) {
             // The constant's name is replaced by its value, which is padded with blanks to the 8
             // bytes of the field.
             EXPECT_EQ(bytes(r.primary.rfh2.Format, 8), "MQSTR   ");
             EXPECT_EQ(r.primary.useRfh2, 1);
         }},
        {"-re 0x222", [](const ParseRun &r) {
             // 0x222 is 2 * 256 + 2 * 16 + 2 = 546, so the prefix selects base 16.
             EXPECT_EQ(r.primary.rfh2.Encoding, 546);
             EXPECT_EQ(r.primary.useRfh2, 1);
         }},
        {"-re MQENC_INTEGER_NORMAL:MQENC_FLOAT_IEEE_NORMAL", [](const ParseRun &r) {
             // A colon joins several constants into one value: 1 + 256 = 257.
             EXPECT_EQ(r.primary.rfh2.Encoding, 257);
         }},
        {"-rc MQCCSI_EMBEDDED", [](const ParseRun &r) { EXPECT_EQ(r.primary.rfh2.CodedCharSetId, -1); }},
        {"-rc letters", [](const ParseRun &r) {
             // A word that is neither a number nor a known constant is stored as 0 without any
             // message, and the header is still switched on.
             EXPECT_EQ(r.primary.rfh2.CodedCharSetId, 0);
             EXPECT_EQ(r.primary.useRfh2, 1);
         }},
        {"-nc 819 -fg 3 -nd a,b", [](const ParseRun &r) {
             EXPECT_EQ(r.primary.rfh2.NameValueCCSID, 819);
             EXPECT_EQ(r.primary.rfh2.Flags, 3);
             EXPECT_STREQ(r.primary.nameValueData, "a,b");
             EXPECT_EQ(r.primary.useRfh2, 1);
             // Header options concern the message only, so they don't ask for MQCONNX as the
             // channel and security options do.
             EXPECT_EQ(r.primary.useConnX, 0);
         }},
        // Security and TLS structures refer to or copy the texts.
        {"-cu " + repeat(12, 'u'), [](const ParseRun &r) {
             // MQCSP passes the user name as pointer and length, so the length must count the
             // characters exactly.
             EXPECT_EQ(r.primary.csp.CSPUserIdLength, 12);
             EXPECT_EQ(bytes(r.primary.csp.CSPUserIdPtr, 12), repeat(12, 'u'));
             EXPECT_EQ(r.primary.useConnX, 1);
         }},
        {"-er CN=peer", [](const ParseRun &r) {
             // CN=peer has 7 characters; the terminator is not counted.
             EXPECT_EQ(r.primary.cd.SSLPeerNameLength, 7);
             EXPECT_STREQ(static_cast<const char *>(r.primary.cd.SSLPeerNamePtr), "CN=peer");
         }},
        {"-kr " + repeat(256, 'k'), [](const ParseRun &r) {
             EXPECT_EQ(bytes(r.primary.sco.KeyRepository, 256), repeat(256, 'k'));
             EXPECT_EQ(r.primary.useConnX, 1);
         }},
        {"-kr /var/key", [](const ParseRun &r) {
             EXPECT_EQ(bytes(r.primary.sco.KeyRepository, 12), "/var/key" + zeros(4));
         }},
        {"-ru http://a,http://b", [](const ParseRun &r) {
             EXPECT_STREQ(r.primary.ocspUrlSpec, "http://a,http://b");
             // One record is announced although the text lists two URLs; the list itself is kept
             // whole in ocspUrlSpec.
             EXPECT_EQ(r.primary.sco.AuthInfoRecCount, 1);
             EXPECT_EQ(r.primary.useConnX, 1);
         }},
        // Object descriptor fields are cut without a message.
        {"-om " + repeat(60, 'o') + " -au " + repeat(20, 'u') + " -dq " + repeat(50, 'd'), [](const ParseRun &r) {
             // 60, 20 and 50 characters are cut to 48, 12 and 48. The loop's check for empty error
             // output proves that the cutting is silent, unlike an overlong password, which fails
             // the parse.
             EXPECT_EQ(bytes(r.primary.od.ObjectQMgrName, 48), repeat(48, 'o'));
             EXPECT_EQ(bytes(r.primary.od.AlternateUserId, 12), repeat(12, 'u'));
             EXPECT_EQ(bytes(r.primary.od.DynamicQName, 48), repeat(48, 'd'));
         }},
        {"-dq DQ*", [](const ParseRun &r) { EXPECT_EQ(bytes(r.primary.od.DynamicQName, 48), "DQ*" + zeros(45)); }},
        // Get, property and callback options.
        {"-wi 5000", [](const ParseRun &r) { EXPECT_EQ(r.primary.gmo.WaitInterval, 5000); }},
        {"-pe 0x111 -pc MQCCSI_INHERIT", [](const ParseRun &r) {
             EXPECT_EQ(r.primary.impo.RequestedEncoding, 0x111);
             // MQCCSI_INHERIT is -2, so names with negative values must come through with their
             // sign.
             EXPECT_EQ(r.primary.impo.RequestedCCSID, -2);
         }},
        {"-op MQOP_REGISTER -op MQOP_SUSPEND", [](const ParseRun &r) {
             // Repeating -op accumulates bits, whereas repeating an option such as -n replaces the
             // value.
             EXPECT_EQ(r.primary.cbOperation, MQOP_REGISTER | MQOP_SUSPEND);
         }},
        {"-cf EventHandler", [](const ParseRun &r) {
             // The name given on the command line is resolved to the address of the function
             // linked into the program.
             EXPECT_EQ(r.primary.cbd.CallbackFunction, reinterpret_cast<MQPTR>(&EventHandler));
         }},
        // The current block.
        {"-ss -rq R", [](const ParseRun &r) {
             EXPECT_EQ(bytes(r.secondary.md.ReplyToQ, 2), "R" + zeros(1));
             // After -ss, fields and their bits go to the secondary block alone; the primary must
             // look as if the option had never been given.
             EXPECT_EQ(r.primary.md.ReplyToQ[0], '\0');
             EXPECT_EQ(r.primary.mdFieldsSet, 0u);
             EXPECT_EQ(r.secondary.mdFieldsSet, 1u << 14);
         }},
        {"-ss -n 4 -sp -n 2 -ss -b", [](const ParseRun &r) {
             // Switching back with the second -ss continues the same block rather than resetting
             // it: the 4 stored earlier is still there when -b is added.
             EXPECT_EQ(r.secondary.msgCount, 4);
             EXPECT_EQ(r.primary.msgCount, 2);
             EXPECT_EQ(r.secondary.forceBackout, 1);
             EXPECT_EQ(r.primary.forceBackout, 0);
         }},
        {"-ss MQGMO_WAIT MQGMO_SYNCPOINT MQGMO_CONVERT", [](const ParseRun &r) {
             // The bits are 1, 2 and 0x4000, so the result is 0x4003.
             EXPECT_EQ(r.secondary.gmo.Options, MQGMO_WAIT | MQGMO_SYNCPOINT | MQGMO_CONVERT);
             EXPECT_EQ(r.primary.gmo.Options, MQGMO_NO_WAIT);
         }},
        // Structure versions raised by what the settings need, unless given as a constant.
        {"-smp MQTYPE_STRING:p:v", [](const ParseRun &r) { EXPECT_EQ(r.primary.pmo.Version, MQPMO_VERSION_3); }},
        {"MQPMO_VERSION_2 -smp MQTYPE_STRING:p:v", [](const ParseRun &r) { EXPECT_EQ(r.primary.pmo.Version, 2); }},
        {"-smp MQTYPE_STRING:p:v MQPMO_VERSION_1", [](const ParseRun &r) { EXPECT_EQ(r.primary.pmo.Version, 1); }},
        {"-ss -smp MQTYPE_STRING:p:v", [](const ParseRun &r) {
             EXPECT_EQ(r.secondary.pmo.Version, MQPMO_VERSION_3);
             // Only the block that received -smp is raised; the other stays at version 1.
             EXPECT_EQ(r.primary.pmo.Version, MQPMO_VERSION_1);
         }},
        {"-ss MQPMO_VERSION_1 -sp -smp MQTYPE_STRING:p:v", [](const ParseRun &r) {
             // An explicit version holds only for the block it was given in. The constant here
             // pins the secondary block, so the primary is still raised to 3. This differs from
             // the match options, where clearing is tracked for the whole line.
             EXPECT_EQ(r.primary.pmo.Version, MQPMO_VERSION_3);
         }},
        {"MQGMO_PROPERTIES_IN_HANDLE", [](const ParseRun &r) { EXPECT_EQ(r.primary.gmo.Version, MQGMO_VERSION_4); }},
        {"MQGMO_VERSION_2 MQGMO_PROPERTIES_IN_HANDLE", [](const ParseRun &r) { EXPECT_EQ(r.primary.gmo.Version, 2); }},
        {"MQGMO_PROPERTIES_IN_HANDLE MQGMO_CURRENT_VERSION", [](const ParseRun &r) {
             EXPECT_EQ(r.primary.gmo.Version, MQGMO_CURRENT_VERSION);
         }},
        {"MQGMO_PROPERTIES_FORCE_MQRFH2", [](const ParseRun &r) { EXPECT_EQ(r.primary.gmo.Version, 1); }},
        {"-dl ,", [](const ParseRun &r) { EXPECT_EQ(r.primary.md.Version, MQMD_VERSION_2); }},
        {"-as 1000", [](const ParseRun &r) { EXPECT_EQ(r.primary.md.Version, MQMD_VERSION_2); }},
        {"MQMD_VERSION_1 -dl ,", [](const ParseRun &r) { EXPECT_EQ(r.primary.md.Version, 1); }},
        {"-as 10 MQMD_VERSION_1", [](const ParseRun &r) { EXPECT_EQ(r.primary.md.Version, 1); }},
        // A later occurrence replaces the whole field: nothing of a longer earlier value stays,
        // the rest is as the field starts in the template.
        {"-rq LONGQUEUENAME -rq SHORT -rm QMGRLONGNAME -rm QM", [](const ParseRun &r) {
             EXPECT_EQ(bytes(r.primary.md.ReplyToQ, 48), "SHORT" + zeros(43));
             EXPECT_EQ(bytes(r.primary.md.ReplyToQMgr, 48), "QM" + zeros(46));
         }},
        {"-mi 0x0102030405 -mi 0xAA -ci CORRELATION -ci XY -gi 0x0A0B -gi G", [](const ParseRun &r) {
             // The earlier value had five bytes and the new one has one, so bytes 2 to 5 must have
             // gone back to zero.
             EXPECT_EQ(bytes(r.primary.md.MsgId, 24), "\xAA" + zeros(23));
             EXPECT_EQ(bytes(r.primary.md.CorrelId, 24), "XY" + zeros(22));
             EXPECT_EQ(bytes(r.primary.md.GroupId, 24), "G" + zeros(23));
         }},
        {"-mt 0x0102030405060708 -mt 0xFF", [](const ParseRun &r) {
             EXPECT_EQ(bytes(r.primary.gmo.MsgToken, 16), "\xFF" + zeros(15));
         }},
        {"-ch LONGCHANNELNAME -ch CH -x host.example.com(1414) -x h(1)", [](const ParseRun &r) {
             // The expected tail is read from the template instead of being assumed zero: 2
             // letters plus 18 template bytes make 20, and 4 plus 260 make 264 below. The offset
             // into the template must equal the length of the new text.
             EXPECT_EQ(bytes(r.primary.cd.ChannelName, 20),
                       "CH" + bytes(ARGPARAM_TEMPLATE.cd.ChannelName + 2, 18));
             EXPECT_EQ(bytes(r.primary.cd.ConnectionName, 264),
                       "h(1)" + bytes(ARGPARAM_TEMPLATE.cd.ConnectionName + 4, 260));
         }},
        {"-ss -ui LONGUSERID -ui U", [](const ParseRun &r) {
             // The same replacement has to work in the secondary block: one letter, then 11 zeros.
             EXPECT_EQ(bytes(r.secondary.md.UserIdentifier, 12), "U" + zeros(11));
         }},
    };
    return cases;
}

// An ASSERT leaves the whole test, so a row that prints something or fails to parse also keeps the
// rows after it from running. The EXPECTs inside the lambdas let the loop go on.
TEST(ParseFields, OptionsStoreTheirFields)
{
    for (const FieldCase &c : field_cases()) {
        // Rows built with repeat can exceed 250 characters, so the label in a failure message is
        // cut at 80.
        SCOPED_TRACE(c.line.size() > 80 ? c.line.substr(0, 80) + "..." : c.line);
        // For the empty row this line ends in a blank, which split_words drops without producing
        // an empty argument.
        auto run = parse_line("-qm QM -q Q " + c.line);
        ASSERT_EQ(run->err, "");
        ASSERT_EQ(run->out, "");
        // Only failure is ruled out; whether the result is single or paired is not checked here.
        ASSERT_NE(run->result.code, PARSE_FAILED);
        c.check(*run);
    }
}

// Returns 1 when the n bytes at needle occur anywhere in the block.
int block_contains(const ArgParam &block, const char *needle, size_t n)
{
    // Looks at the raw bytes of the object, padding included. Pointers are not followed, so a text
    // merely referred to from the block is not found.
    const char *start = reinterpret_cast<const char *>(&block);
    const char *end = start + sizeof block;
    return std::search(start, end, needle, needle + n) != end ? 1 : 0;
}

// Proves the point from two sides: the stored pointer is the argument's own address, and a search
// through both blocks finds no copy of the characters.
TEST(ParseFields, PasswordIsReferredToNeverCopied)
{
    const std::string password = "s3cr3t-Pa55word";
    auto run = parse_words({"-qm", "QM", "-q", "Q", "-cp", password});
    ASSERT_EQ(run->result.code, PARSE_SINGLE);
    EXPECT_EQ(run->out, "");
    EXPECT_EQ(run->err, "");
    // Index 6 counts the program name as 0, then -qm, QM, -q, Q and -cp. Adding words ahead of the
    // password moves it.
    EXPECT_EQ(run->primary.csp.CSPPasswordPtr, static_cast<MQPTR>(run->argv[6]));
    EXPECT_EQ(run->primary.csp.CSPPasswordLength, (MQLONG)password.size());
    EXPECT_EQ(run->primary.useConnX, 1);
    EXPECT_EQ(block_contains(run->primary, password.data(), password.size()), 0);
    EXPECT_EQ(block_contains(run->secondary, password.data(), password.size()), 0);
}

TEST(ParseFields, PasswordTooLongIsNotEchoed)
{
    const std::string password = repeat(257, 'P');
    auto run = parse_words({"-qm", "QM", "-q", "Q", "-cp", password});
    EXPECT_EQ(run->result.code, PARSE_FAILED);
    // Searching for four letters instead of the full password also catches a message that quotes
    // only a shortened part of it.
    EXPECT_EQ(run->err.find("PPPP"), std::string::npos);
    EXPECT_EQ(run->primary.csp.CSPPasswordPtr, nullptr);
}

// The first four digits are valid and the fault comes only after them, so the bit must depend on
// the whole value being accepted, not on its beginning.
TEST(ParseFields, FaultyHexSetsNoFieldBit)
{
    auto run = parse_line("-qm QM -q Q -mi 0x0102zz");
    EXPECT_EQ(run->result.code, PARSE_FAILED);
    EXPECT_EQ(run->primary.mdFieldsSet, 0u);
}

} // namespace

// Data conversion on MQGET with MQGMO_CONVERT: text put in one coded character set and got in
// another, the warnings IBM gives when conversion cannot be done or makes the message too long
// for the buffer, and the built-in headers converted across byte orders (MQCIH and MQIIH with
// the data behind them, which is in their own character set and encoding); and MQXCNVC, the
// character conversion applications and exits call, with its options and reasons.
#include "tests/e2e/qmgr_semantics/semantics_support.h"

#include <cmqcfc.h>
#include <cmqxc.h>
#include <cstring>
#include <iconv.h>

namespace {

// Fixture for these tests. SemTest starts a queue manager for each test, so CNV.Q is empty at the
// start of each one and the depth checks below can expect exact numbers.
class Convert : public SemTest {
protected:
    void SetUp() override
    {
        // The base SetUp has to come first: it starts the queue manager that the MQSC on the next
        // line runs against.
        SemTest::SetUp();
        sem_mqsc("DEFINE QLOCAL(CNV.Q)\n");
    }
};

// The test's own encoding of UTF-8 text in another character set, by iconv name.
std::string encode(const std::string& utf8, const char* to)
{
    // iconv_open takes the target set first and the source set second.
    iconv_t cd = iconv_open(to, "UTF-8");
    EXPECT_NE(cd, (iconv_t)-1) << to;
    if (cd == (iconv_t)-1) return "";
    // Four output bytes for each input byte, plus 8, leave room for the sets used here. "abc" gets
    // 20 bytes and needs 6 in UTF-16LE.
    std::string out(utf8.size() * 4 + 8, '\0');
    // iconv wants a non-const char** and moves the pointer forward as it reads; the input bytes
    // themselves are not changed.
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size(), outLeft = out.size();
    char* o = out.data();
    // EXPECT instead of ASSERT, since ASSERT cannot be used in a function that returns a value.
    // After a failure the caller gets whatever was converted up to that point.
    EXPECT_NE(iconv(cd, &in, &inLeft, &o, &outLeft), (size_t)-1) << to;
    iconv_close(cd);
    // iconv lowers outLeft by what it wrote, so the difference is the length of the result.
    // "Hello" to IBM500 starts with 28 bytes, ends with 23 left and keeps 5.
    out.resize(out.size() - outLeft);
    return out;
}

// Pairs the CCSID given to the queue manager with the iconv name that produces the bytes expected
// for it. Two CCSIDs may share a name: 932 and 943 are both checked against IBM-943.
struct CodePage {
    MQLONG ccsid;
    const char* iconvName;
};

// Puts the bytes untouched; ccsid, encoding and format merely describe them in the descriptor, so
// a test can label bytes wrongly on purpose. The format must have 8 readable characters,
// blank-padded as the MQFMT_ constants are, because 8 are copied whatever its length.
MQLONG put_in(MQHCONN h, MQHOBJ o, const std::string& bytes, MQLONG ccsid, const char* format = MQFMT_STRING,
              MQLONG encoding = MQENC_NATIVE)
{
    MQMD md = {MQMD_DEFAULT};
    md.CodedCharSetId = ccsid;
    md.Encoding = encoding;
    memcpy(md.Format, format, 8);
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Options = MQPMO_NO_SYNCPOINT;
    return sem_put(h, o, bytes, &md, &pmo);
}

// Gets converting to ccsid/encoding into a buffer of bufLen bytes.
MQLONG get_as(MQHCONN h, MQHOBJ o, MQLONG ccsid, MQLONG bufLen, std::string* data, MQMD* md, MQLONG* cc,
              MQLONG* dataLen = nullptr, MQLONG extra = 0, MQLONG encoding = MQENC_NATIVE)
{
    *md = {MQMD_DEFAULT};
    // On input these two fields ask for the target set and byte order; on return they describe the
    // data delivered. The reset above also clears MsgId and CorrelId, which an earlier get filled
    // in and which the next get would otherwise try to match.
    md->CodedCharSetId = ccsid;
    md->Encoding = encoding;
    MQGMO gmo = {MQGMO_DEFAULT};
    // No wait option is set, so a get from an empty queue returns at once instead of hanging the
    // test.
    gmo.Options = MQGMO_NO_SYNCPOINT | MQGMO_CONVERT | extra;
    return sem_get(h, o, md, &gmo, bufLen, data, dataLen, cc);
}

// Each ordered pair within a group is tried, a set with itself included: 9 x 9 Latin pairs and 6 x
// 6 Japanese ones, 117 messages in all. The two groups are kept apart because a text has to exist
// in both sets of a pair.
TEST_F(Convert, TextRoundTripsBetweenEveryPairOfCodePages)
{
    // CCSID 1200 is expected as UTF-16LE because put and get both use MQENC_NATIVE and the tests
    // assume a little-endian machine. Naming the byte order also keeps iconv from adding a byte
    // order mark.
    const CodePage latin[] = {{1208, "UTF-8"},   {819, "ISO-8859-1"}, {1252, "CP1252"},  {37, "IBM037"},
                              {500, "IBM500"},   {1047, "IBM1047"},   {437, "IBM437"},   {850, "IBM850"},
                              {1200, "UTF-16LE"}};
    const CodePage japanese[] = {{1208, "UTF-8"}, {932, "IBM-943"}, {943, "IBM-943"},
                                 {954, "EUC-JP"}, {5050, "EUC-JP"}, {1200, "UTF-16LE"}};
    // The Latin text holds brackets and a caret because code pages 37, 500 and 1047 place some of
    // them differently, so mixing up two EBCDIC pages shows. Its literal is split before the "e",
    // which would otherwise be read as part of the hex escape.
    struct Group {
        std::string text;
        const CodePage* pages;
        size_t n;
    } groups[] = {
        {"Gr\xC3\xBC\xC3\x9F" "e, caf\xC3\xA9 [x] {y} ^~ #1", latin, sizeof latin / sizeof latin[0]},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88 ABC",
         japanese, sizeof japanese / sizeof japanese[0]},
    };
    SemConn c;
    MQHOBJ o = sem_open_q(c.h, "CNV.Q", MQOO_OUTPUT | MQOO_INPUT_SHARED);
    for (const Group& g : groups) {
        for (size_t i = 0; i < g.n; i++) {
            for (size_t j = 0; j < g.n; j++) {
                const CodePage& from = g.pages[i];
                const CodePage& to = g.pages[j];
                SCOPED_TRACE(std::to_string(from.ccsid) + " -> " + std::to_string(to.ccsid));
                // ASSERT, because each round must leave the queue empty: a message left behind
                // would be fetched by the next pair and make that one fail too.
                ASSERT_EQ(put_in(c.h, o, encode(g.text, from.iconvName), from.ccsid), MQRC_NONE);
                std::string data;
                MQMD md;
                MQLONG cc;
                ASSERT_EQ(get_as(c.h, o, to.ccsid, 1000, &data, &md, &cc), MQRC_NONE);
                EXPECT_EQ(cc, MQCC_OK);
                // The expected bytes are encoded straight from the UTF-8 text to the target set,
                // not from the bytes that were put.
                EXPECT_EQ(data, encode(g.text, to.iconvName));
                EXPECT_EQ(md.CodedCharSetId, to.ccsid);
            }
        }
    }
    // The EBCDIC letters are IBM's: "Hello" in code page 37.
    ASSERT_EQ(put_in(c.h, o, "Hello", 819), MQRC_NONE);
    std::string data;
    MQMD md;
    MQLONG cc;
    ASSERT_EQ(get_as(c.h, o, 37, 100, &data, &md, &cc), MQRC_NONE);
    // Bytes written out by hand, so this check does not depend on encode() and iconv.
    EXPECT_EQ(data, "\xC8\x85\x93\x93\x96");
    sem_close(c.h, &o);
}

// A conversion that cannot be done is a warning, not a failure: the message is still removed from
// the queue, with its bytes and its descriptor as they were put.
TEST_F(Convert, WhatCannotBeConvertedComesAsItIsWithIbmsWarning)
{
    // Byte 0x80 is the euro sign in 1252 and has no place in 819. The last two cases show that the
    // format matters only when there is something to convert: 819 to 819 succeeds even without a
    // known format.
    struct Case {
        const char* what;
        std::string bytes;
        MQLONG ccsid;
        const char* format;
        MQLONG target;
        MQLONG rc;
    } cases[] = {
        {"a character the target set lacks", "price \x80 5", 1252, MQFMT_STRING, 819, MQRC_NOT_CONVERTED},
        {"bytes that are not text of the source set", "\xFF\xFE\xC3", 1208, MQFMT_STRING, 819, MQRC_NOT_CONVERTED},
        {"an unknown source character set", "abc", 4711, MQFMT_STRING, 819, MQRC_SOURCE_CCSID_ERROR},
        {"an unknown target character set", "abc", 819, MQFMT_STRING, 4711, MQRC_TARGET_CCSID_ERROR},
        {"no format", "abc", 819, MQFMT_NONE, 37, MQRC_FORMAT_ERROR},
        {"a format of the application's own", "abc", 819, "MYFMT   ", 37, MQRC_FORMAT_ERROR},
        {"no format, nothing to convert", "abc", 819, MQFMT_NONE, 819, MQRC_NONE},
        {"own format, nothing to convert", "abc", 819, "MYFMT   ", 819, MQRC_NONE},
    };
    SemConn c;
    MQHOBJ o = sem_open_q(c.h, "CNV.Q", MQOO_OUTPUT | MQOO_INPUT_SHARED);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_EQ(put_in(c.h, o, k.bytes, k.ccsid, k.format), MQRC_NONE);
        std::string data;
        MQMD md;
        MQLONG cc;
        EXPECT_EQ(get_as(c.h, o, k.target, 100, &data, &md, &cc), k.rc);
        // Each reason in the table other than MQRC_NONE comes with MQCC_WARNING, so the table
        // needs no column for the completion code.
        EXPECT_EQ(cc, k.rc == MQRC_NONE ? MQCC_OK : MQCC_WARNING);
        EXPECT_EQ(data, k.bytes);
        EXPECT_EQ(md.CodedCharSetId, k.ccsid) << "the descriptor describes the data as returned";
    }
    EXPECT_EQ(sem_depth("CNV.Q"), 0) << "each message was taken";
    sem_close(c.h, &o);
}

// Runs one 3-byte message against buffers that hold it before conversion but not after (3 bytes),
// with and without accepting truncation, and against one that is too small from the start (2
// bytes).
TEST_F(Convert, AMessageThatGrowsPastTheBuffer)
{
    SemConn c;
    MQHOBJ o = sem_open_q(c.h, "CNV.Q", MQOO_OUTPUT | MQOO_INPUT_SHARED);
    const std::string latin1 = "\xC4\xD6\xDC";  // three letters, six bytes in UTF-8
    std::string data;
    MQMD md;
    MQLONG cc, len;
    // It fitted before conversion: taken, returned as it was.
    ASSERT_EQ(put_in(c.h, o, latin1, 819), MQRC_NONE);
    // The 3 bytes fit the buffer, but their 6 bytes of UTF-8 do not, so the unconverted text comes
    // back and the descriptor still says 819.
    EXPECT_EQ(get_as(c.h, o, 1208, 3, &data, &md, &cc, &len), MQRC_CONVERTED_MSG_TOO_BIG);
    EXPECT_EQ(cc, MQCC_WARNING);
    EXPECT_EQ(data, latin1);
    EXPECT_EQ(md.CodedCharSetId, 819);
    EXPECT_EQ(sem_depth("CNV.Q"), 0);
    // Accepting truncation: the converted data, cut at the buffer.
    ASSERT_EQ(put_in(c.h, o, latin1, 819), MQRC_NONE);
    EXPECT_EQ(get_as(c.h, o, 1208, 3, &data, &md, &cc, &len, MQGMO_ACCEPT_TRUNCATED_MSG),
              MQRC_TRUNCATED_MSG_ACCEPTED);
    // The length reported is that of the whole converted message, not of the part that was
    // returned.
    EXPECT_EQ(len, 6);
    // The cut is by bytes, not characters: C3 84 is the first letter and the last C3 is half of
    // the second. The length is given so that exactly three bytes are compared.
    EXPECT_EQ(data, std::string("\xC3\x84\xC3", 3));
    EXPECT_EQ(md.CodedCharSetId, 1208);
    // Too long even before conversion: left on the queue.
    ASSERT_EQ(put_in(c.h, o, latin1, 819), MQRC_NONE);
    // Without MQGMO_ACCEPT_TRUNCATED_MSG a buffer of 2 for 3 bytes fails the get, which is why the
    // depth is 1 afterwards and not 0 as above.
    EXPECT_EQ(get_as(c.h, o, 1208, 2, &data, &md, &cc, &len), MQRC_TRUNCATED_MSG_FAILED);
    EXPECT_EQ(sem_depth("CNV.Q"), 1);
    sem_close(c.h, &o);
}

// Gives the value whose bytes in memory are v in big-endian order. The swap is unconditional, so
// it holds on a little-endian machine: be(500) is stored as 00 00 01 F4.
uint32_t be(MQLONG v)
{
    return __builtin_bswap32(static_cast<uint32_t>(v));
}

// Fills a fixed field with blank-padded EBCDIC. The text must not be longer than n, or the padding
// length wraps around to a huge number, and it must take one byte per character, since n bytes are
// copied from the result.
void ebcdic(char* field, size_t n, const std::string& text)
{
    // Padding comes before encoding, so the blanks turn into EBCDIC blanks (0x40) as well.
    std::string padded = text + std::string(n - text.size(), ' ');
    memcpy(field, encode(padded, "IBM500").data(), n);
}

// Each header describes what follows it: the MQMD the MQDLH, the MQDLH the MQRFH2, the MQRFH2 the
// text. The conversion has to walk this chain and rewrite the Encoding and CodedCharSetId at each
// step, or the next part would be described wrongly.
TEST_F(Convert, HeadersAreConvertedAcrossByteOrdersAndCharacterSets)
{
    // A dead letter as a big-endian EBCDIC queue manager writes it: MQDLH, then an MQRFH2
    // with one folder, then text.
    MQDLH dlh = {MQDLH_DEFAULT};
    ebcdic(dlh.StrucId, 4, "DLH");
    dlh.Version = be(MQDLH_VERSION_1);
    dlh.Reason = be(MQRC_Q_FULL);
    ebcdic(dlh.DestQName, 48, "APP.QUEUE");
    ebcdic(dlh.DestQMgrName, 48, "ZOSQM");
    dlh.Encoding = be(MQENC_INTEGER_NORMAL);
    dlh.CodedCharSetId = be(500);
    ebcdic(dlh.Format, 8, "MQHRF2");
    dlh.PutApplType = be(MQAT_QMGR);
    ebcdic(dlh.PutApplName, 28, "ZOSQM");
    ebcdic(dlh.PutDate, 8, "20260101");
    ebcdic(dlh.PutTime, 8, "12000000");
    // The folder text is 19 characters; 5 blanks bring it to a multiple of 4, as the length of an
    // MQRFH2 folder has to be.
    const std::string folder = "<usr><a>1</a></usr>     ";  // 24 bytes, in NameValueCCSID 1208
    MQRFH2 rfh = {MQRFH2_DEFAULT};
    ebcdic(rfh.StrucId, 4, "RFH");
    rfh.Version = be(MQRFH_VERSION_2);
    // The fixed part, the 4-byte folder length and the folder: 36 + 4 + 24 = 64.
    rfh.StrucLength = be(MQRFH_STRUC_LENGTH_FIXED_2 + 4 + 24);
    rfh.Encoding = be(MQENC_INTEGER_NORMAL);
    rfh.CodedCharSetId = be(500);
    ebcdic(rfh.Format, 8, "MQSTR");
    rfh.Flags = 0;
    rfh.NameValueCCSID = be(1208);
    std::string msg(reinterpret_cast<const char*>(&dlh), sizeof dlh);
    msg.append(reinterpret_cast<const char*>(&rfh), MQRFH_STRUC_LENGTH_FIXED_2);
    // The folder length is an integer in the header's byte order, so it must be swapped like the
    // fields, though the folder behind it is not touched.
    uint32_t nvLen = be(24);
    msg.append(reinterpret_cast<const char*>(&nvLen), 4);
    msg += folder;
    msg += encode("payload text", "IBM500");

    SemConn c;
    MQHOBJ o = sem_open_q(c.h, "CNV.Q", MQOO_OUTPUT | MQOO_INPUT_SHARED);
    ASSERT_EQ(put_in(c.h, o, msg, 500, MQFMT_DEAD_LETTER_HEADER, MQENC_INTEGER_NORMAL), MQRC_NONE);
    std::string data;
    MQMD md;
    MQLONG cc;
    ASSERT_EQ(get_as(c.h, o, 819, 2000, &data, &md, &cc), MQRC_NONE);
    EXPECT_EQ(md.Encoding, MQENC_NATIVE);
    EXPECT_EQ(md.CodedCharSetId, 819);
    // Both sets use one byte per character here, so conversion must keep the size. ASSERT, since
    // the copies below read at fixed offsets and would run past a shorter result.
    ASSERT_EQ(data.size(), msg.size());
    MQDLH got;
    memcpy(&got, data.data(), sizeof got);
    EXPECT_EQ(std::string(got.StrucId, 4), "DLH ");
    EXPECT_EQ(got.Version, MQDLH_VERSION_1);
    EXPECT_EQ(got.Reason, MQRC_Q_FULL);
    EXPECT_EQ(sem_text(got.DestQName, 48), "APP.QUEUE");
    EXPECT_EQ(sem_text(got.DestQMgrName, 48), "ZOSQM");
    EXPECT_EQ(std::string(got.Format, 8), "MQHRF2  ");
    EXPECT_EQ(got.Encoding, MQENC_NATIVE) << "it describes the converted MQRFH2";
    EXPECT_EQ(got.CodedCharSetId, 819);
    EXPECT_EQ(got.PutApplType, MQAT_QMGR);
    EXPECT_EQ(sem_text(got.PutDate, 8), "20260101");
    MQRFH2 r;
    memcpy(&r, data.data() + sizeof got, MQRFH_STRUC_LENGTH_FIXED_2);
    EXPECT_EQ(std::string(r.StrucId, 4), "RFH ");
    EXPECT_EQ(r.StrucLength, MQRFH_STRUC_LENGTH_FIXED_2 + 28);
    EXPECT_EQ(r.Encoding, MQENC_NATIVE);
    EXPECT_EQ(r.CodedCharSetId, 819);
    EXPECT_EQ(r.NameValueCCSID, 1208);
    MQLONG nv;
    memcpy(&nv, data.data() + sizeof got + MQRFH_STRUC_LENGTH_FIXED_2, 4);
    EXPECT_EQ(nv, 24);
    // The folder is described by NameValueCCSID, not by the character set of the header, so a
    // request for 819 does not change it.
    EXPECT_EQ(data.substr(sizeof got + MQRFH_STRUC_LENGTH_FIXED_2 + 4, 24), folder) << "folders stay as they are";
    EXPECT_EQ(data.substr(data.size() - 12), "payload text");

    // Back again: big-endian EBCDIC, byte for byte what was put.
    ASSERT_EQ(put_in(c.h, o, data, 819, MQFMT_DEAD_LETTER_HEADER, MQENC_NATIVE), MQRC_NONE);
    // The nullptr and 0 are the defaults of dataLen and extra, written out to reach the encoding
    // argument.
    ASSERT_EQ(get_as(c.h, o, 500, 2000, &data, &md, &cc, nullptr, 0, MQENC_INTEGER_NORMAL), MQRC_NONE);
    EXPECT_EQ(data, msg);
    EXPECT_EQ(md.Encoding, MQENC_INTEGER_NORMAL);
    sem_close(c.h, &o);
}

// A field of a bridge header: an integer, text in the header's character set, or bytes that
// are no text.
struct HeaderField {
    int offset;
    char kind;  // 'i', 't' or 'b'
    // Used by 'i' alone. An integer takes 4 bytes, so its width stays 0 in the tables.
    MQLONG number;
    // A 'b' value may contain zero bytes, so its length comes from width and not from strlen.
    const char* text;  // 't': blank-padded to width; 'b': the bytes
    int width;
};

// The header as a big-endian EBCDIC (500) queue manager writes it, or as this machine and
// ISO-8859-1 show it.
std::string bridge_header(const std::vector<HeaderField>& fields, size_t length, int bigEbcdic)
{
    // Whatever no field covers stays zero in both forms of the header, so the comparisons also
    // show that conversion leaves those gaps zero.
    std::string b(length, '\0');
    for (const HeaderField& f : fields) {
        if (f.kind == 'i') {
            uint32_t v = bigEbcdic ? be(f.number) : static_cast<uint32_t>(f.number);
            memcpy(&b[f.offset], &v, 4);
        } else if (f.kind == 't') {
            // The text must not be longer than width, or the count of blanks wraps around. An
            // empty text gives a field of blanks, which differs from a gap of zeros.
            std::string padded = std::string(f.text) + std::string(f.width - strlen(f.text), ' ');
            std::string t = bigEbcdic ? encode(padded, "IBM500") : padded;
            memcpy(&b[f.offset], t.data(), f.width);
        } else {
            memcpy(&b[f.offset], f.text, f.width);
        }
    }
    return b;
}

// Builds each header twice from one field table, as the sender writes it and as this machine
// should see it, then converts one form into the other and back. Any byte treated as the wrong
// kind shows up in the whole-message comparison.
TEST_F(Convert, CicsAndImsHeadersAreConvertedWithTheDataBehindThem)
{
    // The third entry, at offset 8, is the StrucLength, equal to the 180 bytes built. The last
    // part of this test changes it by its index, so entries must not be inserted before it.
    const std::vector<HeaderField> cih = {
        {0, 't', 0, "CIH", 4},        {4, 'i', 2, nullptr, 0},       {8, 'i', 180, nullptr, 0},
        {20, 't', 0, "MQSTR", 8},     {28, 'i', 6, nullptr, 0},      {32, 'i', 4, nullptr, 0},
        {36, 'i', 2, nullptr, 0},     {40, 'i', 2033, nullptr, 0},   {44, 'i', 273, nullptr, 0},
        {48, 'i', 5000, nullptr, 0},  {52, 'i', 1, nullptr, 0},      {56, 'i', 32000, nullptr, 0},
        {72, 'i', -1, nullptr, 0},    {76, 'b', 0, "\x01\x02\x03\x04\x05\x06\x07\x08", 8},
        {84, 't', 0, "GET", 4},       {92, 't', 0, "PASSWORD", 8},   {108, 't', 0, "MQSTR", 8},
        {124, 't', 0, "TRN1", 4},     {148, 't', 0, "", 16},         {164, 'i', 7, nullptr, 0},
        {172, 'i', 3, nullptr, 0},
    };
    // The 16 raw bytes start with C1 C2, which are the letters AB in code page 500, and contain a
    // zero. Converting them as text would alter them, and measuring them with strlen would cut
    // them short.
    const std::vector<HeaderField> iih = {
        {0, 't', 0, "IIH", 4},          {4, 'i', 1, nullptr, 0},       {8, 'i', 84, nullptr, 0},
        {20, 't', 0, "MQSTR", 8},       {28, 'i', 16, nullptr, 0},     {32, 't', 0, "LTERM1", 8},
        {40, 't', 0, "MAP1", 8},        {48, 't', 0, "MQSTR", 8},      {56, 't', 0, "", 8},
        {64, 'b', 0, "\xC1\xC2\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\xFF", 16},
        {80, 't', 0, "C0C", 4},
    };
    struct Case {
        const char* what;
        const std::vector<HeaderField>* fields;
        size_t length;
        const char* format;
    } cases[] = {{"MQCIH version 2", &cih, 180, MQFMT_CICS}, {"MQIIH", &iih, 84, MQFMT_IMS}};
    SemConn c;
    MQHOBJ o = sem_open_q(c.h, "CNV.Q", MQOO_OUTPUT | MQOO_INPUT_SHARED);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The data behind the header is 12 characters in the same set as the header; the header
        // has no valid CodedCharSetId of its own for it here.
        std::string zos = bridge_header(*k.fields, k.length, 1) + encode("payload text", "IBM500");
        std::string here = bridge_header(*k.fields, k.length, 0) + "payload text";
        ASSERT_EQ(put_in(c.h, o, zos, 500, k.format, MQENC_INTEGER_NORMAL), MQRC_NONE);
        std::string data;
        MQMD md;
        MQLONG cc;
        ASSERT_EQ(get_as(c.h, o, 819, 2000, &data, &md, &cc), MQRC_NONE);
        EXPECT_EQ(md.Encoding, MQENC_NATIVE);
        EXPECT_EQ(md.CodedCharSetId, 819);
        // Every integer turned, every text field converted, the bytes and the reserved Encoding
        // and CodedCharSetId (zero) left alone, and the data behind converted with it.
        EXPECT_EQ(data, here);
        // And back to the queue manager that wrote it, byte for byte.
        ASSERT_EQ(put_in(c.h, o, data, 819, k.format, MQENC_NATIVE), MQRC_NONE);
        ASSERT_EQ(get_as(c.h, o, 500, 2000, &data, &md, &cc, nullptr, 0, MQENC_INTEGER_NORMAL), MQRC_NONE);
        EXPECT_EQ(data, zos);
        EXPECT_EQ(md.Encoding, MQENC_INTEGER_NORMAL);
        EXPECT_EQ(md.CodedCharSetId, 500);
        // Data behind the header that cannot be converted leaves header and data as they were:
        // the descriptor is all that describes them.
        // (The header alone would convert: its integers would turn.)
        std::string bad = here.substr(0, k.length) + "\xFF\xFE";
        // Labelled 1208 so that FF FE is invalid text while the header's plain ASCII fields remain
        // valid. The get asks for the other byte order, so a header converted on its own would
        // show swapped integers.
        ASSERT_EQ(put_in(c.h, o, bad, 1208, k.format, MQENC_NATIVE), MQRC_NONE);
        EXPECT_EQ(get_as(c.h, o, 819, 2000, &data, &md, &cc, nullptr, 0, MQENC_INTEGER_NORMAL), MQRC_NOT_CONVERTED);
        EXPECT_EQ(cc, MQCC_WARNING);
        EXPECT_EQ(data, bad);
        EXPECT_EQ(md.Encoding, MQENC_NATIVE);
        EXPECT_EQ(md.CodedCharSetId, 1208);
    }
    // A StrucLength that is neither version's is no MQCIH.
    std::vector<HeaderField> odd = cih;
    // Only the length field is wrong: the message still has all 180 bytes, so the refusal comes
    // from the value 170 and not from missing data.
    odd[2].number = 170;
    std::string msg = bridge_header(odd, 180, 1);
    ASSERT_EQ(put_in(c.h, o, msg, 500, MQFMT_CICS, MQENC_INTEGER_NORMAL), MQRC_NONE);
    std::string data;
    MQMD md;
    MQLONG cc;
    EXPECT_EQ(get_as(c.h, o, 819, 2000, &data, &md, &cc), MQRC_FORMAT_ERROR);
    EXPECT_EQ(data, msg);
    sem_close(c.h, &o);
}

// The message is 28 words: 9 for the header, 5 for the fixed part of the string, 4 for its text, 4
// for the integer and 6 for the list. The offsets used in the checks follow from this order.
TEST_F(Convert, PcfMessagesAreConvertedParameterByParameter)
{
    // A big-endian EBCDIC PCF message: a header, a string, an integer and an integer list.
    std::vector<MQLONG> w = {MQCFT_USER, MQCFH_STRUC_LENGTH, MQCFH_VERSION_1, MQCMD_INQUIRE_Q, 1, MQCFC_LAST, 0, 0, 3};
    const std::string name = "APP.QUEUE       ";  // 16 characters
    // The length is the 20-byte fixed part plus 16 bytes of text. The 500 is the string's own
    // CodedCharSetId, which conversion must replace with 819.
    std::vector<MQLONG> st = {MQCFT_STRING, 20 + 16, MQCA_Q_NAME, 500, 16};
    // Four different bytes, so a missed or doubled swap cannot go unnoticed as it would with 0.
    std::vector<MQLONG> in = {MQCFT_INTEGER, 16, MQIA_CURRENT_Q_DEPTH, 0x01020304};
    // 16 bytes of fixed part and two 4-byte values make 24.
    std::vector<MQLONG> il = {MQCFT_INTEGER_LIST, 24, MQIA_MAX_Q_DEPTH, 2, 7, 8};
    std::string msg;
    // Appends the words with their bytes swapped. Text must not pass through here; it is encoded
    // and appended separately between the calls, in message order.
    auto add = [&msg](const std::vector<MQLONG>& v) {
        for (MQLONG x : v) {
            uint32_t b = __builtin_bswap32(static_cast<uint32_t>(x));
            msg.append(reinterpret_cast<const char*>(&b), 4);
        }
    };
    add(w);
    add(st);
    msg += encode(name, "IBM500");
    add(in);
    add(il);
    SemConn c;
    MQHOBJ o = sem_open_q(c.h, "CNV.Q", MQOO_OUTPUT | MQOO_INPUT_SHARED);
    ASSERT_EQ(put_in(c.h, o, msg, 500, MQFMT_ADMIN, MQENC_INTEGER_NORMAL), MQRC_NONE);
    std::string data;
    MQMD md;
    MQLONG cc;
    ASSERT_EQ(get_as(c.h, o, 819, 1000, &data, &md, &cc), MQRC_NONE);
    EXPECT_EQ(md.Encoding, MQENC_NATIVE);
    EXPECT_EQ(md.CodedCharSetId, 819);
    // The word indexes below need all 28 words, so a wrong size ends the test here.
    ASSERT_EQ(data.size(), msg.size());
    std::vector<MQLONG> got(data.size() / 4);
    memcpy(got.data(), data.data(), got.size() * 4);
    EXPECT_EQ(std::vector<MQLONG>(got.begin(), got.begin() + 9), w);
    EXPECT_EQ(std::vector<MQLONG>(got.begin() + 9, got.begin() + 14),
              (std::vector<MQLONG>{MQCFT_STRING, 36, MQCA_Q_NAME, 819, 16}));
    // The text starts after 9 + 5 = 14 words, at byte 56, and fills words 14 to 17, so the integer
    // parameter begins at word 18.
    EXPECT_EQ(data.substr(14 * 4, 16), name);
    EXPECT_EQ(std::vector<MQLONG>(got.begin() + 18, got.end()),
              (std::vector<MQLONG>{MQCFT_INTEGER, 16, MQIA_CURRENT_Q_DEPTH, 0x01020304, MQCFT_INTEGER_LIST, 24,
                                   MQIA_MAX_Q_DEPTH, 2, 7, 8}));

    // A parameter whose length runs past the message: not consistent with its format.
    std::string bad = msg.substr(0, msg.size() - 4);
    // Four bytes are cut off the end, so the list still claims 24 bytes with 20 left. The message
    // must come back whole and unconverted, not with its first parameters already changed.
    ASSERT_EQ(put_in(c.h, o, bad, 500, MQFMT_ADMIN, MQENC_INTEGER_NORMAL), MQRC_NONE);
    EXPECT_EQ(get_as(c.h, o, 819, 1000, &data, &md, &cc), MQRC_FORMAT_ERROR);
    EXPECT_EQ(data, bad);
    EXPECT_EQ(md.Encoding, MQENC_INTEGER_NORMAL);
    sem_close(c.h, &o);
}

// No queue is involved: properties are set on a message handle and read back with MQINQMP, which
// converts the value only when MQIMPO_CONVERT_VALUE is given.
TEST_F(Convert, PropertyValuesComeInTheRequestedCodedCharacterSetAndEncoding)
{
    SemConn c;
    MQCMHO cmho = {MQCMHO_DEFAULT};
    MQHMSG hm = MQHM_NONE;
    MQLONG cc, rc;
    MQCRTMH(c.h, &cmho, &hm, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    // An ASSERT in a lambda leaves just the lambda, so a property that could not be set is
    // reported here and the test goes on to the inquiries.
    auto set = [&](const char* n, MQLONG type, const std::string& value) {
        MQSMPO smpo = {MQSMPO_DEFAULT};
        MQPD pd = {MQPD_DEFAULT};
        MQCHARV name = {MQCHARV_DEFAULT};
        name.VSPtr = const_cast<char*>(n);
        name.VSLength = static_cast<MQLONG>(strlen(n));
        MQSETMP(c.h, hm, &smpo, &name, &pd, type, static_cast<MQLONG>(value.size()), const_cast<char*>(value.data()),
                &cc, &rc);
        ASSERT_EQ(rc, MQRC_NONE) << n;
    };
    MQLONG num = 0x01020304;
    set("text", MQTYPE_STRING, "caf\xC3\xA9");
    set("euro", MQTYPE_STRING, "5 \xE2\x82\xAC");
    set("num", MQTYPE_INT32, std::string(reinterpret_cast<const char*>(&num), 4));
    // retCcsid and retEncoding describe the value as returned, not as requested: without the
    // convert option, or when the euro sign has no place in 819, it stays in 1208. The number is
    // stored as 04 03 02 01 and comes as 01 02 03 04 when big-endian is asked for.
    struct Case {
        const char* name;
        MQLONG options, ccsid, encoding;
        MQLONG rc;
        std::string value;
        MQLONG retCcsid, retEncoding;
    } cases[] = {
        {"text", MQIMPO_CONVERT_VALUE, 819, MQENC_NATIVE, MQRC_NONE, "caf\xE9", 819, MQENC_NATIVE},
        {"text", MQIMPO_CONVERT_VALUE, 37, MQENC_NATIVE, MQRC_NONE, "\x83\x81\x86\x51", 37, MQENC_NATIVE},
        {"text", MQIMPO_NONE, 819, MQENC_NATIVE, MQRC_NONE, "caf\xC3\xA9", 1208, MQENC_NATIVE},
        {"euro", MQIMPO_CONVERT_VALUE, 819, MQENC_NATIVE, MQRC_PROP_VALUE_NOT_CONVERTED, "5 \xE2\x82\xAC", 1208,
         MQENC_NATIVE},
        {"num", MQIMPO_CONVERT_VALUE, 1208, MQENC_INTEGER_NORMAL, MQRC_NONE, "\x01\x02\x03\x04", 1208,
         MQENC_INTEGER_NORMAL},
        {"num", MQIMPO_NONE, 1208, MQENC_INTEGER_NORMAL, MQRC_NONE, "\x04\x03\x02\x01", 1208, MQENC_NATIVE},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.name) + " to " + std::to_string(k.ccsid));
        MQIMPO impo = {MQIMPO_DEFAULT};
        impo.Options = k.options;
        impo.RequestedCCSID = k.ccsid;
        impo.RequestedEncoding = k.encoding;
        MQCHARV name = {MQCHARV_DEFAULT};
        name.VSPtr = const_cast<char*>(k.name);
        name.VSLength = static_cast<MQLONG>(strlen(k.name));
        MQPD pd = {MQPD_DEFAULT};
        // MQTYPE_AS_SET asks for the value in the type it was set with. The call writes the actual
        // type back, so the variable must start afresh for each case.
        MQLONG type = MQTYPE_AS_SET, len = 0;
        char buf[64];
        MQINQMP(c.h, hm, &impo, &name, &pd, &type, sizeof buf, buf, &len, &cc, &rc);
        EXPECT_EQ(rc, k.rc);
        EXPECT_EQ(cc, k.rc == MQRC_NONE ? MQCC_OK : MQCC_WARNING);
        // The value is not taken to be NUL-terminated; len alone marks its end.
        EXPECT_EQ(std::string(buf, static_cast<size_t>(len)), k.value);
        EXPECT_EQ(impo.ReturnedCCSID, k.retCcsid);
        EXPECT_EQ(impo.ReturnedEncoding, k.retEncoding);
    }
    MQDMHO dmho = {MQDMHO_DEFAULT};
    MQDLTMH(c.h, &hm, &dmho, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
}

TEST_F(Convert, CharacterConversionCallFollowsItsOptions)
{
    const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC";  // two characters, 6 bytes in UTF-8
    const MQLONG fill = MQDCC_FILL_TARGET_BUFFER, be16 = MQDCC_TARGET_ENC_NORMAL;
    // Without the fill option, output stops after the last whole character: 3 bytes for two 2-byte
    // characters yield 2. With it, the target is filled exactly, and trailing blanks or what
    // follows a null may be dropped to fit: "ab" and three blanks need 10 bytes of UTF-16 but are
    // accepted in 4.
    struct Case {
        const char* what;
        MQLONG options, from;
        std::string source;
        MQLONG to, targetLength;
        MQLONG cc, reason;
        std::string target;  // the DataLength bytes returned
    } cases[] = {
        {"single-byte to EBCDIC", 0, 819, "abc", 500, 10, MQCC_OK, MQRC_NONE, "\x81\x82\x83"},
        {"a two-byte character to one", 0, 1208, "\xC3\xA9", 819, 10, MQCC_OK, MQRC_NONE, "\xE9"},
        {"cut after the last whole character", 0, 1208, nihon, 932, 3, MQCC_WARNING, MQRC_CONVERTED_MSG_TOO_BIG,
         "\x93\xFA"},
        {"a character the target lacks becomes SUB", 0, 1252, "a\x80", 819, 10, MQCC_OK, MQRC_NONE, "a\x1A"},
        {"UTF-16 little-endian source", MQDCC_SOURCE_ENC_REVERSED, 1200, std::string("a\0b\0", 4), 819, 10, MQCC_OK,
         MQRC_NONE, "ab"},
        {"filled with blanks", fill, 819, "ab", 500, 5, MQCC_OK, MQRC_NONE, "\x81\x82\x40\x40\x40"},
        {"trailing blanks give way", fill | be16, 819, "ab   ", 1200, 4, MQCC_OK, MQRC_NONE,
         std::string("\0a\0b", 4)},
        {"what follows a null gives way", fill, 819, std::string("ab\0cdef", 7), 819, 4, MQCC_OK, MQRC_NONE,
         std::string("ab\0 ", 4)},
        {"too long even without its tail", fill | be16, 819, "abcdef", 1200, 4, MQCC_WARNING,
         MQRC_CONVERTED_MSG_TOO_BIG, std::string("\0a\0b", 4)},
        {"an odd length cannot be filled with UTF-16", fill, 819, "ab", 1200, 5, MQCC_FAILED,
         MQRC_TARGET_LENGTH_ERROR, ""},
        {"bytes that are no UTF-8", 0, 1208, "a\xFF", 819, 10, MQCC_FAILED, MQRC_DBCS_ERROR, ""},
        {"unknown source set", 0, 4711, "a", 819, 10, MQCC_FAILED, MQRC_SOURCE_CCSID_ERROR, ""},
        {"unknown target set", 0, 819, "a", 4711, 10, MQCC_FAILED, MQRC_TARGET_CCSID_ERROR, ""},
        {"unknown option", 0x1000, 819, "a", 819, 10, MQCC_FAILED, MQRC_OPTIONS_ERROR, ""},
        {"unknown source byte order", 3 * MQDCC_SOURCE_ENC_FACTOR, 819, "a", 819, 10, MQCC_FAILED,
         MQRC_SOURCE_INTEGER_ENC_ERROR, ""},
        {"unknown target byte order", 3 * MQDCC_TARGET_ENC_FACTOR, 819, "a", 819, 10, MQCC_FAILED,
         MQRC_TARGET_INTEGER_ENC_ERROR, ""},
        {"odd UTF-16 source", 0, 1200, "abc", 819, 10, MQCC_FAILED, MQRC_SOURCE_LENGTH_ERROR, ""},
        {"negative target length", 0, 819, "a", 819, -1, MQCC_FAILED, MQRC_TARGET_LENGTH_ERROR, ""},
    };
    SemConn c;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        char target[32];
        // The marker bytes show where writing stopped. The largest target length in the table is
        // 10, so there is a marker left after the result in this 32-byte buffer.
        memset(target, '#', sizeof target);
        // Values the call would not return, so an output it fails to set is caught by the checks.
        MQLONG len = -5, cc = -1, rc = -1;
        MQXCNVC(c.h, k.options, k.from, static_cast<MQLONG>(k.source.size()), const_cast<char*>(k.source.data()), k.to,
                k.targetLength, target, &len, &cc, &rc);
        EXPECT_EQ(cc, k.cc);
        EXPECT_EQ(rc, k.reason);
        // For a failed call just the completion code and reason are checked; the target and the
        // length are left out.
        if (k.cc != MQCC_FAILED) {
            ASSERT_GE(len, 0);
            EXPECT_EQ(std::string(target, static_cast<size_t>(len)), k.target);
            EXPECT_EQ(target[len], '#') << "nothing written past the string";
        }
    }
    // The source length and buffers are checked before anything is read or written.
    MQLONG len = 0, cc, rc;
    char t[4];
    // From here each call spoils one argument of an otherwise valid one, so the reason can be
    // traced to that argument: the source length, the source buffer, the target buffer, the length
    // pointer and the connection handle.
    MQXCNVC(c.h, 0, 819, -1, const_cast<char*>("a"), 819, 4, t, &len, &cc, &rc);
    EXPECT_EQ(rc, MQRC_SOURCE_LENGTH_ERROR);
    MQXCNVC(c.h, 0, 819, 1, nullptr, 819, 4, t, &len, &cc, &rc);
    EXPECT_EQ(rc, MQRC_SOURCE_BUFFER_ERROR);
    MQXCNVC(c.h, 0, 819, 1, const_cast<char*>("a"), 819, 4, nullptr, &len, &cc, &rc);
    EXPECT_EQ(rc, MQRC_TARGET_BUFFER_ERROR);
    MQXCNVC(c.h, 0, 819, 1, const_cast<char*>("a"), 819, 4, t, nullptr, &cc, &rc);
    EXPECT_EQ(rc, MQRC_DATA_LENGTH_ERROR);
    MQXCNVC(c.h + 77, 0, 819, 1, const_cast<char*>("a"), 819, 4, t, &len, &cc, &rc);
    EXPECT_EQ(rc, MQRC_HCONN_ERROR);
}

}  // namespace

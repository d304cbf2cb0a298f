// Bags as PCF bytes: what mqBagToBuffer writes (header from the system items, required
// parameters first, lists, inquiries as the command's attribute list, filters and groups),
// what mqBufferToBag reads back, and malformed buffers that must fail cleanly.
#include <cmqbc.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Converts bags to PCF bytes and back and compares the bytes as 32-bit words. The encoding tests
// fill a Bag, which creates its handle when constructed and deletes it when it goes out of scope,
// then get the bytes through to_buffer and check them with words and chars. The decoding tests
// pass such bytes, or messages built by hand with pcf, to mqBufferToBag and inquire what arrived.
// Header words and chars use the machine's own byte order, so both sides of a comparison are built
// the same way.
struct Bag {
    MQHBAG h = MQHB_UNUSABLE_HBAG;
    explicit Bag(MQLONG options)
    {
        MQLONG cc, rc;
        mqCreateBag(options, &h, &cc, &rc);
        EXPECT_EQ(rc, MQRC_NONE);
    }
    ~Bag()
    {
        MQLONG cc, rc;
        if (h != MQHB_UNUSABLE_HBAG)
            mqDeleteBag(&h, &cc, &rc);
    }
};

// The buffer as 32-bit words (every structure here is a multiple of 4 bytes).
std::vector<MQLONG> words(const std::vector<uint8_t>& b)
{
    // Copying avoids reading bytes through a pointer to a wider type. A size that is no multiple
    // of 4 would lose its last bytes here.
    std::vector<MQLONG> w(b.size() / 4);
    memcpy(w.data(), b.data(), w.size() * 4);
    return w;
}

// Four characters as the word they make in memory.
MQLONG chars(const char* s)
{
    // s must have four readable bytes, which is why short texts are written with their padding, as
    // in "*\0\0\0" or "AB  ".
    MQLONG v;
    memcpy(&v, s, 4);
    return v;
}

// Returns the reason of the conversion and fills out only when the bag could be encoded.
MQLONG to_buffer(MQHBAG b, std::vector<uint8_t>* out)
{
    MQLONG cc, rc, len = 0;
    // A zero-length buffer can't hold even the 36-byte header, so a bag that encodes well answers
    // MQRC_BUFFER_LENGTH_ERROR and gives the length it needs. Any other reason is a fault in the
    // bag's content and goes straight to the caller.
    mqBagToBuffer(MQHB_NONE, b, 0, nullptr, &len, &cc, &rc);
    if (rc != MQRC_BUFFER_LENGTH_ERROR)
        return rc;
    // The filler is not zero, so padding bytes the call forgets to write differ from the zeros or
    // blanks expected.
    out->assign(static_cast<size_t>(len), 0xEE);
    mqBagToBuffer(MQHB_NONE, b, len, out->data(), &len, &cc, &rc);
    return rc;
}

TEST(MqaiBuffer, AdminBagPutsRequiredParametersFirstAndInquiriesInOneList)
{
    // The items are added out of order on purpose: the queue name comes after an inquiry and the
    // queue type.
    Bag b(MQCBO_ADMIN_BAG);
    MQLONG cc, rc;
    mqSetInteger(b.h, MQIASY_COMMAND, MQIND_NONE, MQCMD_INQUIRE_Q, &cc, &rc);
    mqAddInquiry(b.h, MQIA_CURRENT_Q_DEPTH, &cc, &rc);
    mqAddInteger(b.h, MQIA_Q_TYPE, MQQT_LOCAL, &cc, &rc);
    mqAddString(b.h, MQCA_Q_NAME, MQBL_NULL_TERMINATED, const_cast<char*>("APP.*"), &cc, &rc);
    mqAddInquiry(b.h, MQCA_Q_DESC, &cc, &rc);
    std::vector<uint8_t> buf;
    ASSERT_EQ(to_buffer(b.h, &buf), MQRC_NONE);
    // The queue name moves to the front as a required parameter. Its structure is 20 fixed bytes
    // plus "APP.*" padded from 5 to 8, so 28. Both inquiries share one list of 16 + 2 * 4 = 24
    // bytes, placed before the queue type because the first inquiry was added before it. The
    // header thus counts 3 structures for 4 items.
    std::vector<MQLONG> expect = {
        MQCFT_COMMAND, 36, MQCFH_VERSION_1, MQCMD_INQUIRE_Q, 1, MQCFC_LAST, MQCC_OK, MQRC_NONE, 3,
        MQCFT_STRING, 28, MQCA_Q_NAME, MQCCSI_DEFAULT, 5, chars("APP."), chars("*\0\0\0"),
        MQCFT_INTEGER_LIST, 24, MQIACF_Q_ATTRS, 2, MQIA_CURRENT_Q_DEPTH, MQCA_Q_DESC,
        MQCFT_INTEGER, 16, MQIA_Q_TYPE, MQQT_LOCAL,
    };
    EXPECT_EQ(words(buf), expect);
}

TEST(MqaiBuffer, ListFormJoinsAdjacentValuesOfASelector)
{
    Bag b(MQCBO_USER_BAG | MQCBO_LIST_FORM_ALLOWED);
    MQLONG cc, rc;
    mqAddInteger(b.h, 10, 1, &cc, &rc);
    mqAddInteger(b.h, 10, 2, &cc, &rc);
    mqAddString(b.h, 20, MQBL_NULL_TERMINATED, const_cast<char*>("AB"), &cc, &rc);
    mqAddString(b.h, 20, MQBL_NULL_TERMINATED, const_cast<char*>("CDEF"), &cc, &rc);
    mqAddInteger(b.h, 10, 3, &cc, &rc);  // not adjacent: a structure of its own
    std::vector<uint8_t> buf;
    ASSERT_EQ(to_buffer(b.h, &buf), MQRC_NONE);
    // Strings in a list have one common length, that of the longest, so "AB" is padded with blanks
    // to 4: 24 fixed bytes + 2 * 4 = 32. The third value of selector 10 is cut off from the first
    // two by the strings and stays a single integer.
    std::vector<MQLONG> expect = {
        MQCFT_USER, 36, 1, MQCMD_NONE, 1, MQCFC_LAST, 0, 0, 3,
        MQCFT_INTEGER_LIST, 24, 10, 2, 1, 2,
        MQCFT_STRING_LIST, 32, 20, 0, 2, 4, chars("AB  "), chars("CDEF"),
        MQCFT_INTEGER, 16, 10, 3,
    };
    EXPECT_EQ(words(buf), expect);

    // Without the list option every value is a structure of its own.
    Bag plain(MQCBO_USER_BAG);
    mqAddInteger(plain.h, 10, 1, &cc, &rc);
    mqAddInteger(plain.h, 10, 2, &cc, &rc);
    ASSERT_EQ(to_buffer(plain.h, &buf), MQRC_NONE);
    // Nine header words and two integer structures of four words each; word 8 of the header is the
    // parameter count.
    EXPECT_EQ(words(buf).size(), 9u + 8u);
    EXPECT_EQ(words(buf)[8], 2);
}

TEST(MqaiBuffer, FiltersGroupsAndSixtyFourBitValues)
{
    Bag b(MQCBO_USER_BAG);
    Bag g(MQCBO_GROUP_BAG);
    MQLONG cc, rc;
    mqAddIntegerFilter(b.h, MQIA_CURRENT_Q_DEPTH, 5, MQCFOP_GREATER, &cc, &rc);
    mqAddStringFilter(b.h, MQCACF_APPL_TAG, MQBL_NULL_TERMINATED, const_cast<char*>("amq"), MQCFOP_LIKE, &cc, &rc);
    MQBYTE bytes[2] = {0xAB, 0xCD};
    mqAddByteStringFilter(b.h, MQBACF_CONNECTION_ID, 2, bytes, MQCFOP_EQUAL, &cc, &rc);
    mqAddInteger(g.h, MQIA_MSG_ENQ_COUNT, 4, &cc, &rc);
    mqAddBag(b.h, MQGACF_Q_STATISTICS_DATA, g.h, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    // Both halves differ from zero, so a value cut to 32 bits or with swapped halves is noticed.
    mqAddInteger64(b.h, MQIAMO64_PUT_BYTES, 0x100000002LL, &cc, &rc);
    std::vector<uint8_t> buf;
    ASSERT_EQ(to_buffer(b.h, &buf), MQRC_NONE);
    std::vector<MQLONG> w = words(buf);
    // The header counts 5: three filters, the group and the 64-bit value. The integer inside the
    // group is counted by the group's own 1 and not by the header. The 64-bit value appears as 2
    // then 1, its low half first, as on a little-endian machine.
    std::vector<MQLONG> expect = {
        MQCFT_USER, 36, MQCFH_VERSION_3, MQCMD_NONE, 1, MQCFC_LAST, 0, 0, 5,
        MQCFT_INTEGER_FILTER, 20, MQIA_CURRENT_Q_DEPTH, MQCFOP_GREATER, 5,
        MQCFT_STRING_FILTER, 28, MQCACF_APPL_TAG, MQCFOP_LIKE, 0, 3, chars("amq\0"),
        MQCFT_BYTE_STRING_FILTER, 24, MQBACF_CONNECTION_ID, MQCFOP_EQUAL, 2, chars("\xAB\xCD\0\0"),
        MQCFT_GROUP, 16, MQGACF_Q_STATISTICS_DATA, 1,
        MQCFT_INTEGER, 16, MQIA_MSG_ENQ_COUNT, 4,
        MQCFT_INTEGER64, 24, MQIAMO64_PUT_BYTES, 0, 2, 1,
    };
    EXPECT_EQ(w, expect);

    // And back: the same items, the group as a nested bag.
    Bag r(MQCBO_USER_BAG);
    // The target is a plain user bag; the conversion itself makes the nested bag for the group.
    mqBufferToBag(MQHB_NONE, static_cast<MQLONG>(buf.size()), buf.data(), r.h, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    MQLONG v = 0, op = 0, len = 0;
    mqInquireIntegerFilter(r.h, MQIA_CURRENT_Q_DEPTH, MQIND_NONE, &v, &op, &cc, &rc);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(op, MQCFOP_GREATER);
    char text[8];
    MQLONG ccsid = -1;
    mqInquireStringFilter(r.h, MQCACF_APPL_TAG, MQIND_NONE, sizeof text, text, &len, &ccsid, &op, &cc, &rc);
    EXPECT_EQ(std::string(text, static_cast<size_t>(len)), "amq");
    EXPECT_EQ(op, MQCFOP_LIKE);
    MQBYTE got[4];
    mqInquireByteStringFilter(r.h, MQBACF_CONNECTION_ID, MQIND_NONE, 4, got, &len, &op, &cc, &rc);
    EXPECT_EQ(len, 2);
    EXPECT_EQ(got[1], 0xCD);
    MQHBAG nested = MQHB_UNUSABLE_HBAG;
    mqInquireBag(r.h, MQGACF_Q_STATISTICS_DATA, MQIND_NONE, &nested, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    mqInquireInteger(nested, MQIA_MSG_ENQ_COUNT, MQIND_NONE, &v, &cc, &rc);
    EXPECT_EQ(v, 4);
    // A nested bag the MQAI made is part of its outer bag.
    mqAddInteger(nested, 1, 1, &cc, &rc);
    EXPECT_EQ(rc, MQRC_SYSTEM_BAG_NOT_ALTERABLE);
    mqDeleteBag(&nested, &cc, &rc);
    EXPECT_EQ(rc, MQRC_SYSTEM_BAG_NOT_DELETABLE);
    MQINT64 v64 = 0;
    mqInquireInteger64(r.h, MQIAMO64_PUT_BYTES, MQIND_NONE, &v64, &cc, &rc);
    EXPECT_EQ(v64, 0x100000002LL);
    // Clearing the outer bag deletes it.
    mqClearBag(r.h, &cc, &rc);
    // With the outer bag's items gone, the inner bag's handle must no longer work.
    mqInquireInteger(nested, MQIA_MSG_ENQ_COUNT, MQIND_NONE, &v, &cc, &rc);
    EXPECT_EQ(rc, MQRC_HBAG_ERROR);
}

TEST(MqaiBuffer, EncodingFailures)
{
    MQLONG cc, rc;
    std::vector<uint8_t> buf;
    {
        Bag b(MQCBO_ADMIN_BAG);  // an inquiry on a command that is no inquiry
        mqSetInteger(b.h, MQIASY_COMMAND, MQIND_NONE, MQCMD_CLEAR_Q, &cc, &rc);
        mqAddString(b.h, MQCA_Q_NAME, MQBL_NULL_TERMINATED, const_cast<char*>("Q"), &cc, &rc);
        mqAddInquiry(b.h, MQIACF_ALL, &cc, &rc);
        EXPECT_EQ(to_buffer(b.h, &buf), MQRC_INQUIRY_COMMAND_ERROR);
    }
    {
        Bag b(MQCBO_ADMIN_BAG);  // a required parameter missing
        mqSetInteger(b.h, MQIASY_COMMAND, MQIND_NONE, MQCMD_CHANGE_Q, &cc, &rc);
        mqAddString(b.h, MQCA_Q_NAME, MQBL_NULL_TERMINATED, const_cast<char*>("Q"), &cc, &rc);
        EXPECT_EQ(to_buffer(b.h, &buf), MQRC_PARAMETER_MISSING);
        mqAddInteger(b.h, MQIA_Q_TYPE, MQQT_LOCAL, &cc, &rc);
        // The same bag encodes once the queue type is there, so the failed attempt left its items
        // intact. Adding a second queue name then breaks it again, since a single value is
        // required.
        EXPECT_EQ(to_buffer(b.h, &buf), MQRC_NONE);
        mqAddString(b.h, MQCA_Q_NAME, MQBL_NULL_TERMINATED, const_cast<char*>("Q2"), &cc, &rc);
        EXPECT_EQ(to_buffer(b.h, &buf), MQRC_SELECTOR_NOT_UNIQUE);   // a required single value twice
    }
    {
        Bag b(MQCBO_USER_BAG);  // an inquiry item that is a string
        mqSetInteger(b.h, MQIASY_COMMAND, MQIND_NONE, MQCMD_INQUIRE_Q, &cc, &rc);
        // A user bag without selector checks accepts this item, so the mistake can only be found
        // when the bag is converted.
        mqAddString(b.h, MQIACF_INQUIRY, 1, const_cast<char*>("x"), &cc, &rc);
        EXPECT_EQ(to_buffer(b.h, &buf), MQRC_SELECTOR_WRONG_TYPE);
    }
    {
        Bag b(MQCBO_USER_BAG);  // a nested bag deleted after it was added
        MQHBAG g;
        mqCreateBag(MQCBO_GROUP_BAG, &g, &cc, &rc);
        mqAddBag(b.h, 8001, g, &cc, &rc);
        // The outer bag refers to the inner one and keeps no copy of it, so the conversion meets a
        // dead handle.
        mqDeleteBag(&g, &cc, &rc);
        EXPECT_EQ(to_buffer(b.h, &buf), MQRC_HBAG_ERROR);
    }
    {
        Bag b(MQCBO_USER_BAG);
        // Starts at -1 so that 36, the size of a header without parameters, must have been written
        // by the call, although the call fails.
        MQLONG len = -1;
        uint8_t small[8];
        mqBagToBuffer(MQHB_NONE, b.h, sizeof small, small, &len, &cc, &rc);
        EXPECT_EQ(rc, MQRC_BUFFER_LENGTH_ERROR);
        EXPECT_EQ(len, 36);  // the length it needs
        mqBagToBuffer(MQHB_NONE, b.h, sizeof small, small, nullptr, &cc, &rc);
        EXPECT_EQ(rc, MQRC_DATA_LENGTH_ERROR);
        Bag opts(MQCBO_USER_BAG);
        mqAddInteger(opts.h, 1, 1, &cc, &rc);
        // The first argument is a bag of options, and an ordinary item of selector 1 is not
        // accepted there. Other calls pass MQHB_NONE for no options.
        mqBagToBuffer(opts.h, b.h, sizeof small, small, &len, &cc, &rc);
        EXPECT_EQ(rc, MQRC_OPTIONS_ERROR);
    }
}

// A header followed by parameter words, as a byte buffer.
std::vector<uint8_t> pcf(MQLONG count, const std::vector<MQLONG>& params, MQLONG headerLength = 36)
{
    // Count and header length are written as given, without a check against params, so that
    // callers can build messages that contradict themselves.
    std::vector<MQLONG> w = {MQCFT_RESPONSE, headerLength, 1, MQCMD_INQUIRE_Q, 1, MQCFC_LAST, 0, 0, count};
    w.insert(w.end(), params.begin(), params.end());
    std::vector<uint8_t> b(w.size() * 4);
    memcpy(b.data(), w.data(), b.size());
    return b;
}

TEST(MqaiBuffer, MalformedBuffersFailWithoutHarm)
{
    const MQLONG S = MQCFT_STRING, I = MQCFT_INTEGER, IL = MQCFT_INTEGER_LIST, SL = MQCFT_STRING_LIST;
    struct {
        const char* what;
        std::vector<uint8_t> buf;
        MQLONG rc;
    } cases[] = {
        {"good", pcf(1, {I, 16, MQIA_CURRENT_Q_DEPTH, 3}), MQRC_NONE},
        {"header length", pcf(0, {}, 40), MQRC_BAG_CONVERSION_ERROR},
        {"short header", std::vector<uint8_t>(20, 0), MQRC_BAG_CONVERSION_ERROR},
        {"count beyond the data", pcf(2, {I, 16, MQIA_CURRENT_Q_DEPTH, 3}), MQRC_BAG_CONVERSION_ERROR},
        {"negative count", pcf(-1, {}), MQRC_BAG_CONVERSION_ERROR},
        {"structure longer than the buffer", pcf(1, {I, 64, MQIA_CURRENT_Q_DEPTH, 3}), MQRC_BAG_CONVERSION_ERROR},
        {"structure too short", pcf(1, {I, 8, MQIA_CURRENT_Q_DEPTH, 3}), MQRC_BAG_CONVERSION_ERROR},
        {"string longer than its structure", pcf(1, {S, 24, MQCA_Q_NAME, 0, 9, 0}), MQRC_BAG_CONVERSION_ERROR},
        {"negative string length", pcf(1, {S, 24, MQCA_Q_NAME, 0, -4, 0}), MQRC_BAG_CONVERSION_ERROR},
        {"list count that lies", pcf(1, {IL, 20, MQIA_CURRENT_Q_DEPTH, 0x40000001, 1}), MQRC_BAG_CONVERSION_ERROR},
        {"string list product overflows", pcf(1, {SL, 28, MQCA_Q_NAME, 0, 0x10000, 0x10000, 0}),
         MQRC_BAG_CONVERSION_ERROR},
        {"unknown structure type", pcf(1, {99, 16, 1, 1}), MQRC_BAG_CONVERSION_ERROR},
        {"group members missing", pcf(1, {MQCFT_GROUP, 16, 8001, 2, I, 16, 1, 1}), MQRC_BAG_CONVERSION_ERROR},
        {"one selector, two types", pcf(2, {I, 16, 2016, 1, S, 20, 2016, 0, 0}), MQRC_INCONSISTENT_ITEM_TYPE},
    };
    // Two cases aim at 32-bit overflow. A count of 0x40000001 times 4 bytes wraps to 4, which with
    // the 16 fixed bytes would match the stated length of 20. For the string list, 0x10000 times
    // 0x10000 wraps to 0. Both must be refused.
    for (const auto& t : cases) {
        Bag b(MQCBO_USER_BAG);
        MQLONG cc, rc;
        mqAddInteger(b.h, 5, 5, &cc, &rc);  // cleared by the call whatever its outcome
        mqBufferToBag(MQHB_NONE, static_cast<MQLONG>(t.buf.size()), const_cast<uint8_t*>(t.buf.data()), b.h, &cc,
                      &rc);
        EXPECT_EQ(rc, t.rc) << t.what;
        MQLONG n = -1;
        // A count of 0 shows that the old item is gone even when the buffer was rejected; n starts
        // at -1 so that a count that was not delivered is noticed.
        mqCountItems(b.h, 5, &n, &cc, &rc);
        EXPECT_EQ(n, 0) << t.what;
    }
    // Every cut of a good message fails cleanly.
    std::vector<uint8_t> good = pcf(3, {I, 16, 1, 1, S, 24, 2016, 0, 2, chars("AB  "), IL, 24, 3, 2, 7, 8});
    // The message is 36 + 16 + 24 + 24 = 100 bytes, so cuts from 0 to 99 end inside the header and
    // inside each structure. Only the length shrinks while the data behind it stays, so a decoder
    // that reads past the length would wrongly succeed.
    for (size_t cut = 0; cut < good.size(); cut++) {
        Bag b(MQCBO_USER_BAG);
        MQLONG cc, rc;
        mqBufferToBag(MQHB_NONE, static_cast<MQLONG>(cut), good.data(), b.h, &cc, &rc);
        EXPECT_EQ(rc, MQRC_BAG_CONVERSION_ERROR) << cut;
    }
    Bag b(MQCBO_USER_BAG);
    MQLONG cc, rc;
    // The uncut message must pass, or the loop above would prove nothing.
    mqBufferToBag(MQHB_NONE, static_cast<MQLONG>(good.size()), good.data(), b.h, &cc, &rc);
    EXPECT_EQ(rc, MQRC_NONE);
    MQLONG v = 0;
    // The list 7, 8 becomes two items of selector 3, so index 1 is 8.
    mqInquireInteger(b.h, 3, 1, &v, &cc, &rc);
    EXPECT_EQ(v, 8);
    // The header's type replaces the MQCFT_USER that a user bag starts with.
    mqInquireInteger(b.h, MQIASY_TYPE, MQIND_NONE, &v, &cc, &rc);
    EXPECT_EQ(v, MQCFT_RESPONSE);
}

}  // namespace

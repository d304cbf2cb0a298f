// MQMHBUF and MQBUFMH through the client library: the properties of a message handle written
// as an MQRFH2 and read back into another handle (every property type, folders other than usr,
// an MQRFH2 whose integers are in the other byte order), and the reasons of each call's errors.
// Message handles of no connection (MQHC_UNASSOCIATED_HCONN) need no queue manager.
#include <cmqc.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds message-handle properties and MQRFH2 headers in memory and checks what MQMHBUF and
// MQBUFMH make of them. A small set of helpers creates handles, sets properties and inquires them,
// so a test compares raw value bytes rather than printed text. The round trip goes from one handle
// into a buffer and from there into a second handle, with the message descriptor carrying the
// format, encoding and character set between the two calls. The error tests walk tables in which a
// row spoils one thing and names the reason expected, starting from a new handle each time.
struct Prop {
    const char* name;
    MQLONG type;
    std::vector<uint8_t> value;
};

// Copies the value's memory as it stands, so the bytes are in this machine's order and their count
// is the type's size: an int16_t gives 2, a double gives 8. That count becomes the value length
// passed to MQSETMP.
template <typename T> std::vector<uint8_t> bytes_of(T v)
{
    std::vector<uint8_t> b(sizeof v);
    memcpy(b.data(), &v, sizeof v);
    return b;
}

// The terminating zero is left out, so "red" gives 3 bytes and the property's length is the text's
// own.
std::vector<uint8_t> text_of(const char* s) { return std::vector<uint8_t>(s, s + strlen(s)); }

// The result only points at s and copies nothing, so s must outlive the MQCHARV.
// MQVS_NULL_TERMINATED leaves the length to be found from the terminating zero, which s must
// therefore have.
MQCHARV charv(const char* s)
{
    MQCHARV v = {MQCHARV_DEFAULT};
    v.VSPtr = const_cast<char*>(s);
    v.VSLength = MQVS_NULL_TERMINATED;
    return v;
}

MQHMSG new_handle()
{
    MQHMSG h = MQHM_NONE;
    MQCMHO cmho = {MQCMHO_DEFAULT};
    MQLONG cc, rc;
    MQCRTMH(MQHC_UNASSOCIATED_HCONN, &cmho, &h, &cc, &rc);
    // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that has
    // a result. After a failure the caller still receives h.
    EXPECT_EQ(rc, MQRC_NONE);
    return h;
}

void set_prop(MQHMSG h, const Prop& p)
{
    MQSMPO smpo = {MQSMPO_DEFAULT};
    MQPD pd = {MQPD_DEFAULT};
    MQCHARV name = charv(p.name);
    MQLONG cc, rc;
    // The type comes from the property and the length from its bytes, so the two must agree in the
    // table. An empty vector gives length 0, which serves both the null property and the empty
    // string.
    MQSETMP(MQHC_UNASSOCIATED_HCONN, h, &smpo, &name, &pd, p.type, static_cast<MQLONG>(p.value.size()),
            const_cast<uint8_t*>(p.value.data()), &cc, &rc);
    // A failure here leaves set_prop only; the calling test runs on, with the failure recorded
    // under the property's name.
    ASSERT_EQ(rc, MQRC_NONE) << p.name;
}

// Inquires a property; returns its reason, with type and value.
MQLONG inq_prop(MQHMSG h, const char* n, MQLONG* type, std::vector<uint8_t>* value)
{
    MQIMPO impo = {MQIMPO_DEFAULT};
    MQPD pd = {MQPD_DEFAULT};
    MQCHARV name = charv(n);
    // Large enough for the values used in these tests; a longer one would not come back with
    // MQRC_NONE.
    uint8_t buf[256];
    MQLONG len = 0, cc, rc;
    MQINQMP(MQHC_UNASSOCIATED_HCONN, h, &impo, &name, &pd, type, sizeof buf, buf, &len, &cc, &rc);
    // For any other reason *value keeps what it held before, so callers must look at the returned
    // reason before they trust the value.
    if (rc == MQRC_NONE)
        value->assign(buf, buf + len);
    return rc;
}

const std::vector<Prop>& sample_props()
{
    // Built once and shared, so setting and checking walk the same list. Several values sit on
    // edges: -128 and 32767 are limits of their types, -9007199254740993 is -(2^53 + 1), which a
    // double cannot hold exactly, and the string holds characters that XML must escape.
    static const std::vector<Prop> props = {
        {"colour", MQTYPE_STRING, text_of("red & <blue> 'x'")},
        {"size", MQTYPE_INT32, bytes_of<int32_t>(-7)},
        {"small", MQTYPE_INT8, bytes_of<int8_t>(-128)},
        {"medium", MQTYPE_INT16, bytes_of<int16_t>(32767)},
        {"big", MQTYPE_INT64, bytes_of<int64_t>(-9007199254740993LL)},
        {"flag", MQTYPE_BOOLEAN, bytes_of<int32_t>(1)},
        {"raw", MQTYPE_BYTE_STRING, {0x00, 0xAB, 0xFF}},
        {"ratio", MQTYPE_FLOAT64, bytes_of<double>(0.1)},
        {"half", MQTYPE_FLOAT32, bytes_of<float>(0.5f)},
        {"nothing", MQTYPE_NULL, {}},
        {"empty", MQTYPE_STRING, {}},
        {"jms.Dst", MQTYPE_STRING, text_of("queue:///Q1")},
        // Dotted names are nested elements, in the usr folder and in a folder of their own.
        {"order.line.qty", MQTYPE_INT32, bytes_of<int32_t>(3)},
        {"ext.g.h", MQTYPE_INT64, bytes_of<int64_t>(-9)},
    };
    return props;
}

TEST(MsgBuffers, PropertiesGoIntoAnRfh2AndComeBackIntoAnotherHandle)
{
    MQHMSG from = new_handle(), to = new_handle();
    for (const Prop& p : sample_props())
        set_prop(from, p);
    MQMHBO mhbo = {MQMHBO_DEFAULT};
    MQCHARV all = charv("%");
    MQMD md = {MQMD_DEFAULT};
    // Describes the data that will follow the header. MQMHBUF moves these three fields into the
    // MQRFH2 and makes the descriptor describe the header instead; MQBUFMH later puts them back.
    memcpy(md.Format, MQFMT_STRING, MQ_FORMAT_LENGTH);
    md.CodedCharSetId = 819;
    md.Encoding = 546;
    std::vector<uint8_t> buf(4096);
    MQLONG len = 0, cc, rc;
    MQMHBUF(MQHC_UNASSOCIATED_HCONN, from, &mhbo, &all, &md, static_cast<MQLONG>(buf.size()), buf.data(), &len, &cc,
            &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    ASSERT_GT(len, static_cast<MQLONG>(sizeof(MQRFH2)));
    // The folder text is padded to a multiple of 4, which keeps the whole header a multiple of 4
    // as well.
    EXPECT_EQ(len % 4, 0);
    EXPECT_EQ(std::string(md.Format, 8), MQFMT_RF_HEADER_2);
    EXPECT_EQ(md.Encoding, MQENC_NATIVE);
    MQRFH2 head;
    // Copied out instead of cast, since a byte buffer promises no alignment for an MQRFH2.
    memcpy(&head, buf.data(), sizeof head);
    EXPECT_EQ(std::string(head.StrucId, 4), MQRFH_STRUC_ID);
    EXPECT_EQ(head.StrucLength, len);
    EXPECT_EQ(head.Encoding, 546);
    EXPECT_EQ(head.CodedCharSetId, 819);
    EXPECT_EQ(std::string(head.Format, 8), MQFMT_STRING);
    // The message data behind the header, then the header taken out into the other handle.
    memcpy(buf.data() + len, "hello", 5);
    MQBMHO bmho = {MQBMHO_DEFAULT};
    MQLONG dataLen = 0;
    // The length covers header and data, len + 5. The default options delete the properties from
    // the buffer, so the 5 data bytes move to its front and dataLen counts only them.
    MQBUFMH(MQHC_UNASSOCIATED_HCONN, to, &bmho, &md, len + 5, buf.data(), &dataLen, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    EXPECT_EQ(dataLen, 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), 5), "hello");
    EXPECT_EQ(std::string(md.Format, 8), MQFMT_STRING);
    EXPECT_EQ(md.CodedCharSetId, 819);
    EXPECT_EQ(md.Encoding, 546);
    for (const Prop& p : sample_props()) {
        SCOPED_TRACE(p.name);
        MQLONG type = 0;
        std::vector<uint8_t> value;
        ASSERT_EQ(inq_prop(to, p.name, &type, &value), MQRC_NONE);
        // The type is compared too, because -7 read back as a string or a wider integer would mean
        // the folder lost its type.
        EXPECT_EQ(type, p.type);
        EXPECT_EQ(value, p.value);
    }
    // "usr.%" takes the application's own properties only; MQMHBO_DELETE_PROPERTIES removes
    // what went into the buffer from the handle.
    MQCHARV usr = charv("usr.%");
    // This assignment replaces the default options, so MQMHBO_PROPERTIES_IN_MQRFH2 has to be named
    // again; without it the call fails with MQRC_OPTIONS_ERROR, as a case further down shows.
    mhbo.Options = MQMHBO_PROPERTIES_IN_MQRFH2 | MQMHBO_DELETE_PROPERTIES;
    MQMD md2 = {MQMD_DEFAULT};
    // Works because the first MQMHBUF deleted nothing and the handle still has its full set. The
    // new header overwrites the buffer from its start, and len is now the header alone with no
    // data behind it.
    MQMHBUF(MQHC_UNASSOCIATED_HCONN, from, &mhbo, &usr, &md2, static_cast<MQLONG>(buf.size()), buf.data(), &len, &cc,
            &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    MQLONG type = 0;
    std::vector<uint8_t> value;
    EXPECT_EQ(inq_prop(from, "colour", &type, &value), MQRC_PROPERTY_NOT_AVAILABLE);
    // "jms.Dst" did not match "usr.%", so it was neither written nor deleted.
    EXPECT_EQ(inq_prop(from, "jms.Dst", &type, &value), MQRC_NONE);
    // Without MQBMHO_DELETE_PROPERTIES the buffer and the descriptor stay as they were.
    MQHMSG third = new_handle();
    bmho.Options = MQBMHO_NONE;
    MQBUFMH(MQHC_UNASSOCIATED_HCONN, third, &bmho, &md2, len, buf.data(), &dataLen, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    // Nothing was taken out, so the data length is still the whole buffer.
    EXPECT_EQ(dataLen, len);
    EXPECT_EQ(std::string(md2.Format, 8), MQFMT_RF_HEADER_2);
    EXPECT_EQ(inq_prop(third, "size", &type, &value), MQRC_NONE);
    EXPECT_EQ(value, bytes_of<int32_t>(-7));
    EXPECT_EQ(inq_prop(third, "jms.Dst", &type, &value), MQRC_PROPERTY_NOT_AVAILABLE);
}

// An MQRFH2 as a big-endian machine writes it, with one folder.
std::vector<uint8_t> big_endian_rfh2(const std::string& folder)
{
    // Writes the highest byte first whatever this machine's order is: 37 becomes 00 00 00 25 in
    // hex. The cast to unsigned keeps the sign out of the shift.
    auto be = [](std::vector<uint8_t>* b, int32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            b->push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> s));
    };
    std::string text = folder;
    // Spaces fill the folder to a multiple of 4: "<usr><a>1</a></usr>" is 19 characters and
    // becomes 20.
    while (text.size() % 4)
        text += ' ';
    // From here the fields must follow the order of MQRFH2, since they are appended one by one.
    std::vector<uint8_t> b = {'R', 'F', 'H', ' '};
    be(&b, MQRFH_VERSION_2);
    // The 4 is the folder's own length field. With a folder of 20 bytes the total is 36 + 4 + 20 =
    // 60.
    be(&b, static_cast<int32_t>(sizeof(MQRFH2) + 4 + text.size()));
    // This encoding and the character set after it describe the data behind the header, not the
    // header's own integers.
    be(&b, MQENC_INTEGER_NORMAL);
    be(&b, 37);
    b.insert(b.end(), {'M', 'Q', 'S', 'T', 'R', ' ', ' ', ' '});
    be(&b, MQRFH_NONE);
    be(&b, 1208);
    be(&b, static_cast<int32_t>(text.size()));
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

TEST(MsgBuffers, AnRfh2InTheOtherByteOrderIsRead)
{
    std::vector<uint8_t> buf = big_endian_rfh2("<usr><a dt='i4'>5</a><grp><b>x&amp;y</b></grp><c/></usr>");
    buf.insert(buf.end(), {0xC8, 0x89});  // "Hi" in code page 37
    MQMD md = {MQMD_DEFAULT};
    memcpy(md.Format, MQFMT_RF_HEADER_2, MQ_FORMAT_LENGTH);
    // Tells MQBUFMH how to read the header's integers; the header cannot say so itself before it
    // has been read.
    md.Encoding = MQENC_INTEGER_NORMAL;
    MQHMSG h = new_handle();
    MQBMHO bmho = {MQBMHO_DEFAULT};
    MQLONG len = 0, cc, rc;
    MQBUFMH(MQHC_UNASSOCIATED_HCONN, h, &bmho, &md, static_cast<MQLONG>(buf.size()), buf.data(), &len, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    EXPECT_EQ(len, 2);
    EXPECT_EQ(md.Encoding, MQENC_INTEGER_NORMAL);
    // Comes from the header, whose description of the data replaces the descriptor's.
    EXPECT_EQ(md.CodedCharSetId, 37);
    MQLONG type = 0;
    std::vector<uint8_t> value;
    ASSERT_EQ(inq_prop(h, "a", &type, &value), MQRC_NONE);
    EXPECT_EQ(type, MQTYPE_INT32);
    EXPECT_EQ(value, bytes_of<int32_t>(5));
    // The nested element is named by its path, without the usr folder, and the entity arrives
    // decoded.
    ASSERT_EQ(inq_prop(h, "grp.b", &type, &value), MQRC_NONE);
    EXPECT_EQ(value, text_of("x&y"));
    ASSERT_EQ(inq_prop(h, "c", &type, &value), MQRC_NONE);
    // An element with neither a type nor content is a string of length 0, not a null property.
    EXPECT_EQ(type, MQTYPE_STRING);
    EXPECT_TRUE(value.empty());
}

TEST(MsgBuffers, BufferToHandleErrors)
{
    std::vector<uint8_t> good = big_endian_rfh2("<usr><a>1</a></usr>");
    // StrucLength still says 60 while only 56 bytes remain.
    std::vector<uint8_t> cut(good.begin(), good.end() - 4);  // StrucLength past the buffer
    // The flags choose which argument is spoiled; the rows without one rely on a bad buffer or
    // length. In the row for a value out of its type, 300 does not fit i1, whose largest value is
    // 127.
    struct Case {
        const char* what;
        int badHmsg, badBmho, badOptions, badMd, nullData, nullDataLength;
        // -2 is the marker because -1 is itself a length under test.
        MQLONG length;  // -2: the buffer's own
        std::vector<uint8_t> buffer;
        MQLONG reason;
    } cases[] = {
        {"message handle", 1, 0, 0, 0, 0, 0, -2, good, MQRC_HMSG_ERROR},
        {"options structure", 0, 1, 0, 0, 0, 0, -2, good, MQRC_BMHO_ERROR},
        {"options", 0, 0, 1, 0, 0, 0, -2, good, MQRC_OPTIONS_ERROR},
        {"descriptor", 0, 0, 0, 1, 0, 0, -2, good, MQRC_MD_ERROR},
        {"negative length", 0, 0, 0, 0, 0, 0, -1, good, MQRC_BUFFER_LENGTH_ERROR},
        {"no buffer", 0, 0, 0, 0, 1, 0, 8, good, MQRC_BUFFER_ERROR},
        {"no data length", 0, 0, 0, 0, 0, 1, -2, good, MQRC_DATA_LENGTH_ERROR},
        {"not an MQRFH2", 0, 0, 0, 0, 0, 0, -2, text_of("hello world, no header here at all, none"),
         MQRC_RFH_FORMAT_ERROR},
        {"header longer than the buffer", 0, 0, 0, 0, 0, 0, -2, cut, MQRC_RFH_FORMAT_ERROR},
        {"unclosed element", 0, 0, 0, 0, 0, 0, -2, big_endian_rfh2("<usr><a>1</usr>"), MQRC_RFH_FORMAT_ERROR},
        {"value out of its type", 0, 0, 0, 0, 0, 0, -2, big_endian_rfh2("<usr><a dt='i1'>300</a></usr>"),
         MQRC_RFH_FORMAT_ERROR},
        {"unknown type", 0, 0, 0, 0, 0, 0, -2, big_endian_rfh2("<usr><a dt='date'>1</a></usr>"),
         MQRC_RFH_FORMAT_ERROR},
        {"unknown entity", 0, 0, 0, 0, 0, 0, -2, big_endian_rfh2("<usr><a>&nbsp;</a></usr>"), MQRC_RFH_FORMAT_ERROR},
        {"a dot in an element's name", 0, 0, 0, 0, 0, 0, -2, big_endian_rfh2("<usr><a.b>1</a.b></usr>"),
         MQRC_RFH_FORMAT_ERROR},
        {"text beside elements", 0, 0, 0, 0, 0, 0, -2, big_endian_rfh2("<usr>x<a>1</a></usr>"), MQRC_RFH_FORMAT_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new handle for each row, so the check for "a" at the end cannot find a property left
        // by an earlier row.
        MQHMSG h = new_handle();
        MQBMHO bmho = {MQBMHO_DEFAULT};
        if (c.badBmho)
            bmho.StrucId[0] = 'X';
        if (c.badOptions)
            bmho.Options = 8;
        // The descriptor is otherwise correct, so the reason can come only from what the row
        // spoils.
        MQMD md = {MQMD_DEFAULT};
        memcpy(md.Format, MQFMT_RF_HEADER_2, MQ_FORMAT_LENGTH);
        md.Encoding = MQENC_INTEGER_NORMAL;
        if (c.badMd)
            md.Version = 9;
        std::vector<uint8_t> buf = c.buffer;
        MQLONG len = c.length == -2 ? static_cast<MQLONG>(buf.size()) : c.length;
        // cc and rc start as success, so a call that failed to set them would be caught.
        MQLONG dataLen = -5, cc = 0, rc = 0;
        MQBUFMH(MQHC_UNASSOCIATED_HCONN, c.badHmsg ? h + 1000 : h, &bmho, &md, len, c.nullData ? nullptr : buf.data(),
                c.nullDataLength ? nullptr : &dataLen, &cc, &rc);
        EXPECT_EQ(cc, MQCC_FAILED);
        EXPECT_EQ(rc, c.reason);
        // A failed call leaves the buffer and the handle alone.
        EXPECT_EQ(buf, c.buffer);
        MQLONG type;
        std::vector<uint8_t> value;
        // Asks the real handle, even where the call was given another. "a" is the element most of
        // the folders carry, so a property stored before the error was found would show here.
        EXPECT_EQ(inq_prop(h, "a", &type, &value), MQRC_PROPERTY_NOT_AVAILABLE);
    }
}

TEST(MsgBuffers, HandleToBufferErrors)
{
    struct Case {
        const char* what;
        int badHmsg, badMhbo;
        MQLONG options;
        // A null here passes no MQCHARV at all, which differs from passing an empty name.
        const char* name;  // null: no name
        MQLONG length;
        int nullData, nullDataLength;
        MQLONG reason;
    } cases[] = {
        {"message handle", 1, 0, MQMHBO_PROPERTIES_IN_MQRFH2, "%", 512, 0, 0, MQRC_HMSG_ERROR},
        {"options structure", 0, 1, MQMHBO_PROPERTIES_IN_MQRFH2, "%", 512, 0, 0, MQRC_MHBO_ERROR},
        {"no MQRFH2 asked for", 0, 0, MQMHBO_NONE, "%", 512, 0, 0, MQRC_OPTIONS_ERROR},
        {"unknown option", 0, 0, MQMHBO_PROPERTIES_IN_MQRFH2 | 16, "%", 512, 0, 0, MQRC_OPTIONS_ERROR},
        {"no name", 0, 0, MQMHBO_PROPERTIES_IN_MQRFH2, nullptr, 512, 0, 0, MQRC_PROPERTY_NAME_ERROR},
        {"negative length", 0, 0, MQMHBO_PROPERTIES_IN_MQRFH2, "%", -1, 0, 0, MQRC_BUFFER_LENGTH_ERROR},
        {"no buffer", 0, 0, MQMHBO_PROPERTIES_IN_MQRFH2, "%", 512, 1, 0, MQRC_BUFFER_ERROR},
        {"no data length", 0, 0, MQMHBO_PROPERTIES_IN_MQRFH2, "%", 512, 0, 1, MQRC_DATA_LENGTH_ERROR},
        {"nothing matches", 0, 0, MQMHBO_PROPERTIES_IN_MQRFH2, "other%", 512, 0, 0, MQRC_PROPERTY_NOT_AVAILABLE},
        {"buffer too small", 0, 0, MQMHBO_PROPERTIES_IN_MQRFH2, "%", 40, 0, 0, MQRC_PROPERTY_VALUE_TOO_BIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MQHMSG h = new_handle();
        set_prop(h, {"colour", MQTYPE_STRING, text_of("red")});
        MQMHBO mhbo = {MQMHBO_DEFAULT};
        if (c.badMhbo)
            mhbo.Version = 2;
        mhbo.Options = c.options;
        // charv needs a real string, so "" stands in when the row has no name; the call then gets
        // a null pointer and never sees it.
        MQCHARV name = charv(c.name != nullptr ? c.name : "");
        MQMD md = {MQMD_DEFAULT};
        std::vector<uint8_t> buf(512);
        MQLONG dataLen = -5, cc = 0, rc = 0;
        MQMHBUF(MQHC_UNASSOCIATED_HCONN, c.badHmsg ? h + 1000 : h, &mhbo, c.name != nullptr ? &name : nullptr, &md,
                c.length, c.nullData ? nullptr : buf.data(), c.nullDataLength ? nullptr : &dataLen, &cc, &rc);
        EXPECT_EQ(cc, MQCC_FAILED);
        EXPECT_EQ(rc, c.reason);
        // The descriptor still has its initial format, so a failed call has not announced a header
        // that was never written.
        EXPECT_EQ(std::string(md.Format, 8), MQFMT_NONE);
        // Too small a buffer still learns the length it needs (what a second call must give).
        if (c.reason == MQRC_PROPERTY_VALUE_TOO_BIG) {
            // "<usr><colour>red</colour></usr>" is 5 + 8 + 3 + 9 + 6 = 31 bytes, padded to 32, so
            // 36 + 4 + 32 = 72 are needed and the 40 offered are too few.
            EXPECT_EQ(dataLen, static_cast<MQLONG>(sizeof(MQRFH2) + 4 + 32));  // the folder of 31 bytes, padded
        }
    }
}

}  // namespace

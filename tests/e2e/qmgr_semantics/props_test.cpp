// Message properties of every type end to end: set on a message handle, carried by a put,
// returned into another handle by a get, and walked with the "%" wildcard in the way a
// display loop does it, growing the name and value buffers on MQRC_PROPERTY_NAME_TOO_BIG and
// MQRC_PROPERTY_VALUE_TOO_BIG and asking again for the property under the cursor.
#include "semantics_support.h"

#include "qmgr/wire/ctl_request.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

class Props : public SemTest {
protected:
    void SetUp() override
    {
        SemTest::SetUp();
        sem_mqsc("DEFINE QLOCAL(Q1)\n");
    }
};

struct Prop {
    std::string name;
    MQLONG type;
    std::string value;  // the value's bytes as MQSETMP takes them
};

template <typename T>
std::string bytes_of(T v)
{
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// One property found by a walk, and how many retries it needed.
struct Found {
    Prop p;
    int nameRetries = 0, valueRetries = 0;
};

// Walks the properties of hmsg matching pattern, starting with buffers of one byte.
// Returns the reason that ended the walk.
MQLONG walk(MQHCONN h, MQHMSG hmsg, const char* pattern, std::vector<Found>* out)
{
    std::vector<char> nameBuf(1), valueBuf(1);
    MQIMPO impo = {MQIMPO_DEFAULT};
    impo.Options = MQIMPO_INQ_FIRST;
    MQCHARV name = {MQCHARV_DEFAULT};
    name.VSPtr = const_cast<char*>(pattern);
    name.VSLength = MQVS_NULL_TERMINATED;
    Found cur;
    for (int guard = 0; guard < 1000; guard++) {
        impo.ReturnedName.VSPtr = nameBuf.data();
        impo.ReturnedName.VSBufSize = static_cast<MQLONG>(nameBuf.size());
        MQPD pd = {MQPD_DEFAULT};
        MQLONG type = MQTYPE_AS_SET, len = -1, cc, rc;
        MQINQMP(h, hmsg, &impo, &name, &pd, &type, static_cast<MQLONG>(valueBuf.size()), valueBuf.data(), &len, &cc,
                &rc);
        if (rc == MQRC_PROPERTY_NAME_TOO_BIG) {
            EXPECT_EQ(cc, MQCC_WARNING);
            nameBuf.resize(static_cast<size_t>(impo.ReturnedName.VSLength));
            impo.Options = MQIMPO_INQ_PROP_UNDER_CURSOR;
            cur.nameRetries++;
            continue;
        }
        if (rc == MQRC_PROPERTY_VALUE_TOO_BIG) {
            EXPECT_EQ(cc, MQCC_WARNING);
            valueBuf.resize(static_cast<size_t>(len));
            impo.Options = MQIMPO_INQ_PROP_UNDER_CURSOR;
            cur.valueRetries++;
            continue;
        }
        if (rc != MQRC_NONE)
            return rc;
        cur.p.name.assign(nameBuf.data(), static_cast<size_t>(impo.ReturnedName.VSLength));
        cur.p.type = type;
        cur.p.value.assign(valueBuf.data(), static_cast<size_t>(len));
        out->push_back(cur);
        cur = Found();
        impo.Options = MQIMPO_INQ_NEXT;
    }
    return MQRC_UNEXPECTED_ERROR;
}

TEST_F(Props, EveryTypeTravelsAndIsWalkedWithRetries)
{
    const std::string big(40000, 'L');
    const Prop props[] = {
        {"n", MQTYPE_NULL, ""},
        {"flag", MQTYPE_BOOLEAN, bytes_of<MQLONG>(1)},
        {"bytes", MQTYPE_BYTE_STRING, std::string("\x0a\x0b\x00\xff", 4)},
        {"i8", MQTYPE_INT8, bytes_of<int8_t>(-5)},
        {"i16", MQTYPE_INT16, bytes_of<int16_t>(-3000)},
        {"i32", MQTYPE_INT32, bytes_of<int32_t>(123456789)},
        {"i64", MQTYPE_INT64, bytes_of<int64_t>(-9000000000LL)},
        {"f32", MQTYPE_FLOAT32, bytes_of<float>(1.5f)},
        {"f64", MQTYPE_FLOAT64, bytes_of<double>(-2.25)},
        {"a.rather.long.property.name", MQTYPE_STRING, "text"},
        {"long", MQTYPE_STRING, big},
    };
    SemConn c;
    MQCMHO cmho = {MQCMHO_DEFAULT};
    MQHMSG hput = MQHM_NONE, hget = MQHM_NONE;
    MQLONG cc, rc;
    MQCRTMH(c.h, &cmho, &hput, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    MQCRTMH(c.h, &cmho, &hget, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    for (const Prop& p : props) {
        MQSMPO smpo = {MQSMPO_DEFAULT};
        MQPD pd = {MQPD_DEFAULT};
        MQCHARV name = {MQCHARV_DEFAULT};
        name.VSPtr = const_cast<char*>(p.name.c_str());
        name.VSLength = static_cast<MQLONG>(p.name.size());
        name.VSCCSID = MQCCSI_APPL;
        MQSETMP(c.h, hput, &smpo, &name, &pd, p.type, static_cast<MQLONG>(p.value.size()),
                const_cast<char*>(p.value.data()), &cc, &rc);
        ASSERT_EQ(rc, MQRC_NONE) << p.name;
    }
    MQHOBJ o = sem_open_q(c.h, "Q1", MQOO_OUTPUT | MQOO_INPUT_SHARED | MQOO_BROWSE);
    MQMD md = {MQMD_DEFAULT};
    MQPMO pmo = {MQPMO_DEFAULT};
    pmo.Version = MQPMO_VERSION_3;
    pmo.Options = MQPMO_NO_SYNCPOINT;
    pmo.OriginalMsgHandle = hput;
    ASSERT_EQ(sem_put(c.h, o, "data", &md, &pmo), MQRC_NONE);
    MQMD got = {MQMD_DEFAULT};
    MQGMO gmo = {MQGMO_DEFAULT};
    gmo.Version = MQGMO_VERSION_4;
    gmo.Options = MQGMO_BROWSE_FIRST | MQGMO_PROPERTIES_IN_HANDLE;
    gmo.MsgHandle = hget;
    std::string data;
    ASSERT_EQ(sem_get(c.h, o, &got, &gmo, 100, &data), MQRC_NONE);
    EXPECT_EQ(data, "data");

    std::vector<Found> found;
    EXPECT_EQ(walk(c.h, hget, "%", &found), MQRC_PROPERTY_NOT_AVAILABLE);
    ASSERT_EQ(found.size(), sizeof props / sizeof props[0]);
    // A buffer grows once and stays grown: only a name or value longer than any before retries.
    size_t nameRoom = 1, valueRoom = 1;
    for (size_t i = 0; i < found.size(); i++) {
        const Prop& want = props[i];
        const Found& f = found[i];
        EXPECT_EQ(f.p.name, want.name) << i;
        EXPECT_EQ(f.p.type, want.type) << want.name;
        EXPECT_EQ(f.p.value, want.value) << want.name;
        EXPECT_EQ(f.nameRetries, want.name.size() > nameRoom ? 1 : 0) << want.name;
        EXPECT_EQ(f.valueRetries, want.value.size() > valueRoom ? 1 : 0) << want.name;
        nameRoom = std::max(nameRoom, want.name.size());
        valueRoom = std::max(valueRoom, want.value.size());
    }
    // A trailing "%" matches any tail; a full name matches that property only.
    const struct {
        const char* pattern;
        const char* names;
    } patterns[] = {{"i%", "i8,i16,i32,i64,"}, {"f64", "f64,"}, {"a.rather%", "a.rather.long.property.name,"},
                    {"nothing%", ""}};
    for (auto& pt : patterns) {
        std::vector<Found> some;
        EXPECT_EQ(walk(c.h, hget, pt.pattern, &some), MQRC_PROPERTY_NOT_AVAILABLE) << pt.pattern;
        std::string names;
        for (const Found& f : some)
            names += f.p.name + ",";
        EXPECT_EQ(names, pt.names) << pt.pattern;
    }
    // The same message as an MQRFH2: each type with its data type attribute.
    MQMD rmd = {MQMD_DEFAULT};
    rmd.Version = MQMD_VERSION_2;
    MQGMO rgmo = {MQGMO_DEFAULT};
    rgmo.Version = MQGMO_VERSION_4;
    rgmo.Options = MQGMO_NO_SYNCPOINT | MQGMO_PROPERTIES_FORCE_MQRFH2;
    ASSERT_EQ(sem_get(c.h, o, &rmd, &rgmo, 100000, &data), MQRC_NONE);
    ASSERT_EQ(std::string(rmd.Format, 8), std::string(MQFMT_RF_HEADER_2));
    for (const char* element : {"<flag dt='boolean'>1</flag>", "<bytes dt='bin.hex'>0A0B00FF</bytes>",
                                "<i8 dt='i1'>-5</i8>", "<i16 dt='i2'>-3000</i16>", "<i32 dt='i4'>123456789</i32>",
                                "<i64 dt='i8'>-9000000000</i64>", "<f32 dt='r4'>", "<f64 dt='r8'>"}) {
        EXPECT_NE(data.find(element), std::string::npos) << element;
    }
    EXPECT_EQ(data.substr(data.size() - 4), "data");
}

TEST_F(Props, PropertyCallsCheckTheirArguments)
{
    SemConn c;
    MQCMHO cmho = {MQCMHO_DEFAULT};
    MQHMSG hm = MQHM_NONE;
    MQLONG cc, rc;
    MQCRTMH(c.h, &cmho, &hm, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    MQSMPO smpo = {MQSMPO_DEFAULT};
    MQPD pd = {MQPD_DEFAULT};
    struct Case {
        const char* what;
        const char* name;
        MQLONG type;
        MQLONG length;
        MQLONG rc;
    } cases[] = {
        {"unknown type", "x", 12345, 4, MQRC_PROPERTY_TYPE_ERROR},
        {"wildcard in a name to set", "x%", MQTYPE_INT32, 4, MQRC_PROPERTY_NAME_ERROR},
        {"a good one", "x", MQTYPE_INT32, 4, MQRC_NONE},
    };
    MQLONG value = 5;
    for (const Case& k : cases) {
        MQCHARV name = {MQCHARV_DEFAULT};
        name.VSPtr = const_cast<char*>(k.name);
        name.VSLength = MQVS_NULL_TERMINATED;
        MQSETMP(c.h, hm, &smpo, &name, &pd, k.type, k.length, &value, &cc, &rc);
        EXPECT_EQ(rc, k.rc) << k.what;
    }
    // Inquiring a name that is not there, and the handle deleted.
    MQIMPO impo = {MQIMPO_DEFAULT};
    MQCHARV name = {MQCHARV_DEFAULT};
    name.VSPtr = const_cast<char*>("absent");
    name.VSLength = MQVS_NULL_TERMINATED;
    MQLONG type = MQTYPE_AS_SET, len;
    char buf[8];
    MQINQMP(c.h, hm, &impo, &name, &pd, &type, sizeof buf, buf, &len, &cc, &rc);
    EXPECT_EQ(rc, MQRC_PROPERTY_NOT_AVAILABLE);
    MQDMHO dmho = {MQDMHO_DEFAULT};
    MQHMSG keep = hm;
    MQDLTMH(c.h, &hm, &dmho, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    MQINQMP(c.h, keep, &impo, &name, &pd, &type, sizeof buf, buf, &len, &cc, &rc);
    EXPECT_EQ(rc, MQRC_HMSG_ERROR);
}

// Without MQIMPO_CONVERT_TYPE the Type argument is output only: whatever the caller left in it
// (nothing set, or the previous call's type) the property comes back with its own type.
TEST_F(Props, InquiryTypeIsOutputOnlyWithoutConversion)
{
    SemConn c;
    MQCMHO cmho = {MQCMHO_DEFAULT};
    MQHMSG hm = MQHM_NONE;
    MQLONG cc, rc;
    MQCRTMH(c.h, &cmho, &hm, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    MQSMPO smpo = {MQSMPO_DEFAULT};
    MQPD pd = {MQPD_DEFAULT};
    MQCHARV name = {MQCHARV_DEFAULT};
    name.VSPtr = const_cast<char*>("n");
    name.VSLength = MQVS_NULL_TERMINATED;
    MQLONG value = 42;
    MQSETMP(c.h, hm, &smpo, &name, &pd, MQTYPE_INT32, 4, &value, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    for (MQLONG left : {static_cast<MQLONG>(MQTYPE_STRING), static_cast<MQLONG>(0), static_cast<MQLONG>(-77)}) {
        MQIMPO impo = {MQIMPO_DEFAULT};
        MQLONG type = left, len = 0, got = 0;
        MQINQMP(c.h, hm, &impo, &name, &pd, &type, sizeof got, &got, &len, &cc, &rc);
        EXPECT_EQ(rc, MQRC_NONE) << "type left as " << left;
        EXPECT_EQ(type, MQTYPE_INT32);
        EXPECT_EQ(got, 42);
    }
    MQDMHO dmho = {MQDMHO_DEFAULT};
    MQDLTMH(c.h, &hm, &dmho, &cc, &rc);
}

// Publish/subscribe is not there: a topic does not open, whatever its name.
TEST_F(Props, TopicOpenIsNotSupported)
{
    SemConn c;
    MQLONG rc = MQRC_NONE;
    MQHOBJ o = sem_open_q(c.h, "ANY.TOPIC", MQOO_OUTPUT, &rc, MQOT_TOPIC);
    EXPECT_EQ(rc, MQRC_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(o, MQHO_UNUSABLE_HOBJ);
}

// MQCNO version 7 names the application: its ApplName is the connection's application tag;
// its type in connection status is USER, as IBM shows application programs.
TEST_F(Props, ConnectionNamesItsApplicationTag)
{
    MQCNO cno = {MQCNO_DEFAULT};
    cno.Version = MQCNO_VERSION_7;
    cno.Options = MQCNO_HANDLE_SHARE_BLOCK;
    sem_field(cno.ApplName, sizeof cno.ApplName, "ORDERS.PRICER");
    MQCHAR48 qmName;
    sem_field(qmName, sizeof qmName, "QM1");
    MQHCONN h = MQHC_UNUSABLE_HCONN;
    MQLONG cc, rc;
    MQCONNX(qmName, &cno, &h, &cc, &rc);
    ASSERT_EQ(rc, MQRC_NONE);
    std::string reply, err;
    int failed = 0;
    ASSERT_EQ(wire_ctl_mqsc("QM1", "DISPLAY CONN(*) APPLTAG APPLTYPE\n", &reply, &failed, &err), 0) << err;
    EXPECT_NE(reply.find("APPLTAG(ORDERS.PRICER)"), std::string::npos) << reply;
    EXPECT_NE(reply.find("APPLTYPE(USER)"), std::string::npos) << "an application program, as IBM shows it: " << reply;
    MQDISC(&h, &cc, &rc);
}

// The calls that are not there yet exist all the same (programs calling them link and load)
// and say so with MQRC_FUNCTION_NOT_SUPPORTED.
TEST_F(Props, BufferCallsCheckTheConnectionThenTheHandle)
{
    // The conversions themselves are in the client library's own tests (msg_buffers_test.cpp).
    SemConn c;
    MQLONG cc = -1, rc = -1, len = 0;
    char buf[64] = {0};
    MQBMHO bmho = {MQBMHO_DEFAULT};
    MQMHBO mhbo = {MQMHBO_DEFAULT};
    MQMD md = {MQMD_DEFAULT};
    MQBUFMH(c.h, MQHM_NONE, &bmho, &md, sizeof buf, buf, &len, &cc, &rc);
    EXPECT_EQ(cc, MQCC_FAILED);
    EXPECT_EQ(rc, MQRC_HMSG_ERROR);
    MQBUFMH(c.h + 100, MQHM_NONE, &bmho, &md, sizeof buf, buf, &len, &cc, &rc);
    EXPECT_EQ(rc, MQRC_HCONN_ERROR);
    MQMHBUF(c.h, MQHM_NONE, &mhbo, nullptr, &md, sizeof buf, buf, &len, &cc, &rc);
    EXPECT_EQ(rc, MQRC_HMSG_ERROR);
    MQMHBUF(c.h + 100, MQHM_NONE, &mhbo, nullptr, &md, sizeof buf, buf, &len, &cc, &rc);
    EXPECT_EQ(rc, MQRC_HCONN_ERROR);
}

}  // namespace

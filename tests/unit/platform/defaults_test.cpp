// Checks the structure defaults: each default gives the same bytes in C and C++, and the key
// structures hold the published initial values.
#include <cmqc.h>
#include <cmqxc.h>
#include <cmqcfc.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "c_defaults.h"

namespace {

// First expansion of the row list: one constant per row. c_defaults.c expands the same list with
// the prefix c_, so both tables have the same rows in the same order. The macro is undefined after
// each use because the next expansion gives it another body.
#define DEFAULT_ROW(TYPE, MACRO) const TYPE cxx_##MACRO = {MACRO};
#include "default_rows.inc"
#undef DEFAULT_ROW

struct CxxDefaultRow {
  const char *macro;
  const void *value;
  std::size_t size;
};

// Second expansion: the rows point at the constants built above, with the macro's name as text.
// The loops have no count to go by, so the null row must stay last.
const CxxDefaultRow CXX_DEFAULT_ROWS[] = {
#define DEFAULT_ROW(TYPE, MACRO) {#MACRO, &cxx_##MACRO, sizeof(TYPE)},
#include "default_rows.inc"
#undef DEFAULT_ROW
    {nullptr, nullptr, 0}};

// The n bytes at p as a std::string, for comparisons that print both sides.
std::string bytes(const void *p, std::size_t n) {
  // The explicit length keeps null bytes inside the field and copes with fields that have no
  // terminator, such as a 4-character StrucId.
  return std::string(static_cast<const char *>(p), n);
}

std::string zeros(std::size_t n) { return std::string(n, '\0'); }

}  // namespace

// Walks both tables in step. A different name or size ends the test at once, since the rows after
// it could no longer be paired; different bytes are only recorded, so one run shows every default
// that differs.
TEST(Defaults, SameBytesInCAndCxx) {
  const CDefaultRow *c = C_DEFAULT_ROWS;
  const CxxDefaultRow *x = CXX_DEFAULT_ROWS;
  for (; c->macro && x->macro; ++c, ++x) {
    ASSERT_STREQ(c->macro, x->macro);
    ASSERT_EQ(c->size, x->size) << x->macro;
    // The whole structure is compared, so padding between members counts as well as the members
    // themselves.
    EXPECT_EQ(bytes(c->value, c->size), bytes(x->value, x->size)) << x->macro;
  }
  // The loop stops when either table ends. Both pointers must then be at their null row, or one
  // table has more rows than the other.
  EXPECT_EQ(c->macro, nullptr);
  EXPECT_EQ(x->macro, nullptr);
}

TEST(Defaults, MessageDescriptor) {
  MQMD md = {MQMD_DEFAULT};
  EXPECT_EQ(bytes(md.StrucId, 4), "MD  ");
  // Expected values are written as plain numbers rather than MQ constants, so a constant defined
  // wrongly in the headers cannot agree with itself here.
  EXPECT_EQ(md.Version, 1);
  EXPECT_EQ(md.Report, 0);
  EXPECT_EQ(md.MsgType, 8);
  EXPECT_EQ(md.Expiry, -1);
  EXPECT_EQ(md.Feedback, 0);
  EXPECT_EQ(md.Encoding, 546);
  EXPECT_EQ(md.CodedCharSetId, 0);
  EXPECT_EQ(bytes(md.Format, 8), "        ");
  EXPECT_EQ(md.Priority, -1);
  EXPECT_EQ(md.Persistence, 2);
  EXPECT_EQ(bytes(md.MsgId, 24), zeros(24));
  EXPECT_EQ(bytes(md.CorrelId, 24), zeros(24));
  EXPECT_EQ(bytes(md.ReplyToQ, 48), zeros(48));
  EXPECT_EQ(bytes(md.AccountingToken, 32), zeros(32));
  EXPECT_EQ(md.PutApplType, 0);
  EXPECT_EQ(bytes(md.ApplOriginData, 4), zeros(4));
  EXPECT_EQ(bytes(md.GroupId, 24), zeros(24));
  EXPECT_EQ(md.MsgSeqNumber, 1);
  EXPECT_EQ(md.Offset, 0);
  EXPECT_EQ(md.MsgFlags, 0);
  EXPECT_EQ(md.OriginalLength, -1);

  MQMD1 md1 = {MQMD1_DEFAULT};
  // MQMD1 is the leading part of MQMD, and both defaults carry version 1, so the shared bytes must
  // be equal. MQMD2 holds version 2 and would differ in those bytes, which is why it is checked by
  // field.
  EXPECT_EQ(bytes(&md1, sizeof md1), bytes(&md, sizeof md1));
  MQMD2 md2 = {MQMD2_DEFAULT};
  EXPECT_EQ(md2.Version, 2);
  EXPECT_EQ(md2.OriginalLength, -1);
}

TEST(Defaults, TransmissionHeaderCarriesVersionOneDescriptor) {
  MQXQH xqh = {MQXQH_DEFAULT};
  MQMD1 md1 = {MQMD1_DEFAULT};
  EXPECT_EQ(bytes(xqh.StrucId, 4), "XQH ");
  EXPECT_EQ(xqh.Version, 1);
  // The embedded descriptor must equal the MQMD1 default byte for byte. The comparison reads
  // sizeof md1 bytes from MsgDesc, so that member must be at least as long.
  EXPECT_EQ(bytes(&xqh.MsgDesc, sizeof md1), bytes(&md1, sizeof md1));
}

TEST(Defaults, GetMessageOptions) {
  MQGMO gmo = {MQGMO_DEFAULT};
  EXPECT_EQ(bytes(gmo.StrucId, 4), "GMO ");
  EXPECT_EQ(gmo.Version, 1);
  EXPECT_EQ(gmo.Options, 0);
  EXPECT_EQ(gmo.WaitInterval, 0);
  EXPECT_EQ(gmo.MatchOptions, 3);
  // These one-character fields start as a blank, not as a null, unlike the MsgToken bytes below.
  EXPECT_EQ(gmo.GroupStatus, ' ');
  EXPECT_EQ(gmo.SegmentStatus, ' ');
  EXPECT_EQ(gmo.Segmentation, ' ');
  EXPECT_EQ(gmo.Reserved1, ' ');
  EXPECT_EQ(bytes(gmo.MsgToken, 16), zeros(16));
  EXPECT_EQ(gmo.ReturnedLength, -1);
  EXPECT_EQ(gmo.Reserved2, 0);
  EXPECT_EQ(gmo.MsgHandle, 0);
}

TEST(Defaults, ObjectDescriptor) {
  MQOD od = {MQOD_DEFAULT};
  EXPECT_EQ(bytes(od.StrucId, 4), "OD  ");
  EXPECT_EQ(od.Version, 1);
  EXPECT_EQ(od.ObjectType, 1);
  EXPECT_EQ(bytes(od.ObjectName, 48), zeros(48));
  // Five characters and 43 nulls fill the 48-byte name; the rest of the field is null, not blank.
  EXPECT_EQ(bytes(od.DynamicQName, 48), "AMQ.*" + zeros(43));
  EXPECT_EQ(od.ObjectRecPtr, nullptr);
  EXPECT_EQ(bytes(od.AlternateSecurityId, 40), zeros(40));
  // The three variable-length strings of the descriptor share one set of expected values, so they
  // are checked through pointers in one loop.
  const MQCHARV *strings[] = {&od.ObjectString, &od.SelectionString, &od.ResObjectString};
  for (const MQCHARV *v : strings) {
    EXPECT_EQ(v->VSPtr, nullptr);
    EXPECT_EQ(v->VSOffset, 0);
    EXPECT_EQ(v->VSBufSize, 0);
    EXPECT_EQ(v->VSLength, 0);
    EXPECT_EQ(v->VSCCSID, -3);
  }
  EXPECT_EQ(od.ResolvedType, 0);
}

TEST(Defaults, ConnectOptions) {
  MQCNO cno = {MQCNO_DEFAULT};
  EXPECT_EQ(bytes(cno.StrucId, 4), "CNO ");
  EXPECT_EQ(cno.Version, 1);
  EXPECT_EQ(cno.Options, 0);
  EXPECT_EQ(cno.ClientConnPtr, nullptr);
  EXPECT_EQ(bytes(cno.ConnTag, 128), zeros(128));
  EXPECT_EQ(cno.SSLConfigPtr, nullptr);
  EXPECT_EQ(cno.SecurityParmsPtr, nullptr);
  EXPECT_EQ(cno.CCDTUrlPtr, nullptr);
  // The application name defaults to 28 blanks, while the connection tag above is all nulls; the
  // two must not be swapped.
  EXPECT_EQ(bytes(cno.ApplName, 28), std::string(28, ' '));
  EXPECT_EQ(cno.BalanceParmsPtr, nullptr);
}

TEST(Defaults, ClientConnectionChannel) {
  MQCD cd = {MQCD_CLIENT_CONN_DEFAULT};
  EXPECT_EQ(bytes(cd.ChannelName, 20), zeros(20));
  EXPECT_EQ(cd.Version, 6);
  EXPECT_EQ(cd.ChannelType, 6);
  EXPECT_EQ(cd.TransportType, 2);
  EXPECT_EQ(cd.BatchSize, 50);
  EXPECT_EQ(cd.DiscInterval, 6000);
  EXPECT_EQ(cd.LongRetryCount, 999999999);
  EXPECT_EQ(cd.MaxMsgLength, 4194304);
  EXPECT_EQ(cd.PutAuthority, 1);
  EXPECT_EQ(cd.MCAType, 1);
  EXPECT_EQ(cd.MsgRetryCount, 10);
  EXPECT_EQ(cd.MsgRetryInterval, 1000);
  EXPECT_EQ(cd.HeartbeatInterval, 1);
  EXPECT_EQ(cd.NonPersistentMsgSpeed, 2);
  EXPECT_EQ(cd.StrucLength, 1992);
  EXPECT_EQ(cd.ExitNameLength, 128);
  EXPECT_EQ(cd.ExitDataLength, 32);
  EXPECT_EQ(cd.KeepAliveInterval, -1);
  // In the client default every entry of both compression lists is -1. The general default below
  // has 0 in the first entry and -1 after it, checked at the last index of each list.
  for (MQLONG v : cd.HdrCompList) EXPECT_EQ(v, -1);
  for (MQLONG v : cd.MsgCompList) EXPECT_EQ(v, -1);
  EXPECT_EQ(cd.CLWLChannelWeight, 50);
  EXPECT_EQ(cd.SharingConversations, 10);
  EXPECT_EQ(cd.MaxInstances, 999999999);
  EXPECT_EQ(cd.ConnectionAffinity, 1);
  EXPECT_EQ(cd.BatchDataLimit, 5000);
  EXPECT_EQ(cd.UseDLQ, 2);
  EXPECT_EQ(cd.SPLProtection, 0);

  // The general default differs only in type, transport, heartbeat and compression lists.
  MQCD def = {MQCD_DEFAULT};
  EXPECT_EQ(def.ChannelType, 1);
  EXPECT_EQ(def.TransportType, 1);
  EXPECT_EQ(def.HeartbeatInterval, 300);
  EXPECT_EQ(def.HdrCompList[0], 0);
  EXPECT_EQ(def.HdrCompList[1], -1);
  EXPECT_EQ(def.MsgCompList[0], 0);
  EXPECT_EQ(def.MsgCompList[15], -1);
}

TEST(Defaults, PcfHeaderAndParameters) {
  MQCFH cfh = {MQCFH_DEFAULT};
  EXPECT_EQ(cfh.Type, 1);
  EXPECT_EQ(cfh.StrucLength, 36);
  EXPECT_EQ(cfh.Version, 1);
  EXPECT_EQ(cfh.MsgSeqNumber, 1);
  EXPECT_EQ(cfh.Control, 1);
  EXPECT_EQ(cfh.ParameterCount, 0);
  MQCFIN64 in64 = {MQCFIN64_DEFAULT};
  EXPECT_EQ(in64.Type, 23);
  // Four 4-byte fields and one 8-byte value: 16 + 8 = 24.
  EXPECT_EQ(in64.StrucLength, 24);
  MQCFST st = {MQCFST_DEFAULT};
  EXPECT_EQ(st.Type, 4);
  // Only the five 4-byte fields before the string are counted, 5 * 4 = 20. The string and its
  // padding come on top when a real structure is built.
  EXPECT_EQ(st.StrucLength, 20);
  MQCFIF cfif = {MQCFIF_DEFAULT};
  EXPECT_EQ(cfif.Type, 13);
  EXPECT_EQ(cfif.Operator, 0);
}

TEST(Defaults, OtherHeadersAndOptions) {
  MQRFH2 rfh2 = {MQRFH2_DEFAULT};
  EXPECT_EQ(bytes(rfh2.StrucId, 4), "RFH ");
  EXPECT_EQ(rfh2.Version, 2);
  // Covers the fixed part only: five 4-byte fields, the 8-byte Format and two more 4-byte fields,
  // 20 + 8 + 8 = 36.
  EXPECT_EQ(rfh2.StrucLength, 36);
  EXPECT_EQ(rfh2.CodedCharSetId, -2);
  EXPECT_EQ(rfh2.NameValueCCSID, 1208);
  MQPMO pmo = {MQPMO_DEFAULT};
  EXPECT_EQ(pmo.Timeout, -1);
  EXPECT_EQ(pmo.PubLevel, 9);
  MQSCO sco = {MQSCO_DEFAULT};
  // The first entry alone is set; the last one, at index 3, stays 0.
  EXPECT_EQ(sco.EncryptionPolicySuiteB[0], 1);
  EXPECT_EQ(sco.EncryptionPolicySuiteB[3], 0);
  MQCTLO ctlo = {MQCTLO_DEFAULT};
  EXPECT_EQ(ctlo.Reserved, -1);
  MQCBD cbd = {MQCBD_DEFAULT};
  EXPECT_EQ(cbd.CallbackType, 1);
  EXPECT_EQ(cbd.MaxMsgLength, -1);
  MQPD pd = {MQPD_DEFAULT};
  EXPECT_EQ(pd.Support, 1);
  EXPECT_EQ(pd.CopyOptions, 22);
}

TEST(Defaults, SubscriptionAndStatusStructures) {
  MQSD sd = {MQSD_DEFAULT};
  EXPECT_EQ(bytes(sd.StrucId, 4), "SD  ");
  EXPECT_EQ(sd.SubExpiry, -1);
  EXPECT_EQ(sd.ObjectString.VSCCSID, -3);
  EXPECT_EQ(sd.PubPriority, -3);
  EXPECT_EQ(sd.SubLevel, 1);
  EXPECT_EQ(sd.ResObjectString.VSCCSID, -3);
  MQSTS sts = {MQSTS_DEFAULT};
  // This identifier uses all four characters, so it has no blank padding like the others.
  EXPECT_EQ(bytes(sts.StrucId, 4), "STAT");
  EXPECT_EQ(sts.ObjectType, 1);
  EXPECT_EQ(sts.SubName.VSCCSID, -3);
  MQBNO bno = {MQBNO_DEFAULT};
  EXPECT_EQ(bno.Timeout, -1);
  MQMHBO mhbo = {MQMHBO_DEFAULT};
  EXPECT_EQ(mhbo.Options, 1);
}

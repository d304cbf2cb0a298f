// The parameter block template: program settings and the embedded MQ structures at the values
// every run starts from.
#include <gtest/gtest.h>

#include <cstring>

#include "msgprobe/params/arg_param.h"

namespace {

// Answers whether n bytes at p are all value.
bool all_bytes(const void *p, size_t n, unsigned char value)
{
    // Reading through unsigned char makes bytes of 128 and above compare as they are, whether or
    // not plain char is signed. With n equal to 0 the answer is true.
    const unsigned char *b = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != value)
            return false;
    return true;
}

TEST(Template, ProgramSettings)
{
    // A reference, so the checks read the template itself and not a copy.
    const ArgParam &t = ARGPARAM_TEMPLATE;
    EXPECT_EQ(t.qmgrName, nullptr);
    EXPECT_EQ(t.queueName, nullptr);
    EXPECT_EQ(t.ocspUrlSpec, nullptr);
    // No message can have a negative length, so -1 stays distinct from a length of 0.
    EXPECT_EQ(t.msgLength, -1);
    EXPECT_EQ(t.msgCount, 0);
    EXPECT_EQ(t.maxMsgSize, 12000);
    EXPECT_EQ(t.displaySize, 128);
    EXPECT_EQ(t.segmentSize, -1);
    EXPECT_EQ(t.connLoopCount, 1);
    EXPECT_EQ(t.interactive, 1);
    // The constant-argument tests rely on this 0: they expect 1 after the arguments that select
    // useConnX and 0 after those that do not.
    EXPECT_EQ(t.useConnX, 0);
    EXPECT_EQ(t.syncpoint, 0);
    EXPECT_EQ(t.globalUowMode, 0);
    EXPECT_EQ(t.openOptions, 0);
    EXPECT_EQ(t.closeOptions, 0);
    EXPECT_EQ(t.destRecords, nullptr);
    EXPECT_EQ(t.msgHandle, 0);
    // Both flag words start empty. The exact bit comparisons in the constant-argument tests hold
    // because of it.
    EXPECT_EQ(t.mdFieldsSet, 0u);
    EXPECT_EQ(t.versionsSet, 0u);
    EXPECT_EQ(t.putHobj, 0);
    // The same 546 as MQENC_NATIVE in the constant tables, so display starts with the native
    // encoding.
    EXPECT_EQ(t.dispEncoding, 546);
    EXPECT_EQ(memcmp(t.dispFormat, "        ", 8), 0);
    EXPECT_EQ(t.workState, nullptr);
    EXPECT_EQ(t.threadNo, 0);
    EXPECT_EQ(t.outputMutex, nullptr);
}

// The version is 1, yet GroupId, MsgSeqNumber, Offset, MsgFlags and OriginalLength, which MQ uses
// from version 2 on, already have values. Raising the version therefore needs no further set-up of
// those fields.
TEST(Template, MessageDescriptor)
{
    const MQMD &md = ARGPARAM_TEMPLATE.md;
    EXPECT_EQ(memcmp(md.StrucId, "MD  ", 4), 0);
    EXPECT_EQ(md.Version, 1);
    EXPECT_EQ(md.Report, 0);
    EXPECT_EQ(md.MsgType, 8);
    // -1 is MQEI_UNLIMITED: a message does not expire unless an argument says so.
    EXPECT_EQ(md.Expiry, -1);
    EXPECT_EQ(md.Encoding, 546);
    EXPECT_EQ(md.CodedCharSetId, 0);
    EXPECT_EQ(memcmp(md.Format, "        ", 8), 0);
    EXPECT_EQ(md.Priority, -1);
    EXPECT_EQ(md.Persistence, 2);
    EXPECT_EQ(md.MsgSeqNumber, 1);
    EXPECT_EQ(md.Offset, 0);
    EXPECT_EQ(md.MsgFlags, 0);
    EXPECT_EQ(md.OriginalLength, -1);
    // The text fields here start as zero bytes, unlike Format, which starts as blanks. Code that
    // tests whether such a field was filled in must look for the right one.
    const struct {
        const char *name;
        const void *field;
        size_t size;
    } zeroFields[] = {
        {"MsgId", md.MsgId, 24},
        {"CorrelId", md.CorrelId, 24},
        {"ReplyToQ", md.ReplyToQ, 48},
        {"ReplyToQMgr", md.ReplyToQMgr, 48},
        {"UserIdentifier", md.UserIdentifier, 12},
        {"AccountingToken", md.AccountingToken, 32},
        {"ApplIdentityData", md.ApplIdentityData, 32},
        {"PutApplName", md.PutApplName, 28},
        {"PutDate", md.PutDate, 8},
        {"PutTime", md.PutTime, 8},
        {"ApplOriginData", md.ApplOriginData, 4},
        {"GroupId", md.GroupId, 24},
    };
    for (const auto &f : zeroFields)
        EXPECT_TRUE(all_bytes(f.field, f.size, 0)) << f.name;
}

TEST(Template, ChannelDefinition)
{
    const MQCD &cd = ARGPARAM_TEMPLATE.cd;
    // Lower than the 12 that MQCD_CURRENT_VERSION stores. Fields that belong to later versions,
    // such as SharingConversations, are still preset below, so raising the version does not expose
    // unset values.
    EXPECT_EQ(cd.Version, 6);
    EXPECT_EQ(cd.ChannelType, 6);    // client connection
    EXPECT_EQ(cd.TransportType, 2);  // TCP
    EXPECT_TRUE(all_bytes(cd.ChannelName, sizeof cd.ChannelName, 0));
    EXPECT_TRUE(all_bytes(cd.ConnectionName, sizeof cd.ConnectionName, 0));
    EXPECT_EQ(cd.BatchSize, 50);
    EXPECT_EQ(cd.DiscInterval, 6000);
    EXPECT_EQ(cd.ShortRetryCount, 10);
    EXPECT_EQ(cd.ShortRetryInterval, 60);
    EXPECT_EQ(cd.LongRetryCount, 999999999);
    EXPECT_EQ(cd.LongRetryInterval, 1200);
    EXPECT_EQ(cd.SeqNumberWrap, 999999999);
    // 4 * 1024 * 1024 bytes, that is 4 MB.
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
    // Looping over the array checks all its elements whatever its length; the same goes for
    // MsgCompList.
    for (MQLONG c : cd.HdrCompList)
        EXPECT_EQ(c, -1);
    for (MQLONG c : cd.MsgCompList)
        EXPECT_EQ(c, -1);
    EXPECT_EQ(cd.CLWLChannelWeight, 50);
    EXPECT_EQ(cd.SharingConversations, 10);
    EXPECT_EQ(cd.MaxInstances, 999999999);
    EXPECT_EQ(cd.MaxInstancesPerClient, 999999999);
    EXPECT_EQ(cd.ConnectionAffinity, 1);
    EXPECT_EQ(cd.BatchDataLimit, 5000);
    EXPECT_EQ(cd.UseDLQ, 2);
}

TEST(Template, OtherStructures)
{
    const ArgParam &t = ARGPARAM_TEMPLATE;
    EXPECT_EQ(t.cno.Version, 1);
    EXPECT_EQ(t.cno.Options, 0);
    // The application name is blank-filled, while the channel and connection names start as zero
    // bytes.
    EXPECT_TRUE(all_bytes(t.cno.ApplName, sizeof t.cno.ApplName, ' '));

    EXPECT_EQ(t.rfh2.Version, 2);
    // The length of the fixed part of the header alone, with no name/value data after it. Code
    // that appends such data has to increase it.
    EXPECT_EQ(t.rfh2.StrucLength, 36);
    EXPECT_EQ(t.rfh2.Encoding, 546);
    // -2 is MQCCSI_INHERIT. The name/value data has its own character set below, where 1208 is
    // UTF-8.
    EXPECT_EQ(t.rfh2.CodedCharSetId, -2);
    EXPECT_EQ(memcmp(t.rfh2.Format, "        ", 8), 0);
    EXPECT_EQ(t.rfh2.Flags, 0);
    EXPECT_EQ(t.rfh2.NameValueCCSID, 1208);

    EXPECT_EQ(t.od.Version, 1);
    EXPECT_EQ(t.od.ObjectType, 1);
    EXPECT_TRUE(all_bytes(t.od.ObjectName, 48, 0));
    EXPECT_TRUE(all_bytes(t.od.ObjectQMgrName, 48, 0));
    // Six bytes are compared so that the terminator counts too: the name must end right after the
    // asterisk.
    EXPECT_EQ(memcmp(t.od.DynamicQName, "AMQ.*\0", 6), 0);
    // -3 is MQCCSI_APPL, used for the variable-length strings throughout the template.
    EXPECT_EQ(t.od.ObjectString.VSCCSID, -3);
    EXPECT_EQ(t.od.SelectionString.VSCCSID, -3);
    EXPECT_EQ(t.od.ResObjectString.VSCCSID, -3);

    EXPECT_EQ(t.pmo.Version, 1);
    EXPECT_EQ(t.pmo.Options, 0);
    EXPECT_EQ(t.pmo.Timeout, -1);
    EXPECT_EQ(t.pmo.PubLevel, 9);

    EXPECT_EQ(t.gmo.Version, 1);
    EXPECT_EQ(t.gmo.Options, 0);
    EXPECT_EQ(t.gmo.WaitInterval, 0);
    // 1 for the message identifier plus 2 for the correlation identifier. This is the default that
    // the first MQMO_ argument removes.
    EXPECT_EQ(t.gmo.MatchOptions, 3);
    EXPECT_EQ(t.gmo.GroupStatus, ' ');
    EXPECT_EQ(t.gmo.SegmentStatus, ' ');
    EXPECT_EQ(t.gmo.Segmentation, ' ');
    EXPECT_EQ(t.gmo.Reserved1, ' ');
    EXPECT_EQ(t.gmo.ReturnedLength, -1);

    EXPECT_EQ(t.impo.Version, 1);
    EXPECT_EQ(t.impo.Options, 0);
    EXPECT_EQ(t.impo.RequestedEncoding, 546);
    EXPECT_EQ(t.impo.RequestedCCSID, -3);
    EXPECT_EQ(t.impo.ReturnedEncoding, 546);
    EXPECT_EQ(t.impo.ReturnedName.VSCCSID, -3);

    EXPECT_EQ(t.cmho.Options, 0);
    EXPECT_EQ(t.dmho.Options, 0);
    EXPECT_EQ(t.smpo.Options, 0);
    EXPECT_EQ(t.smpo.ValueEncoding, 546);
    EXPECT_EQ(t.smpo.ValueCCSID, -3);
    EXPECT_EQ(t.pd.Options, 0);
    EXPECT_EQ(t.pd.Support, 1);
    EXPECT_EQ(t.pd.Context, 0);
    EXPECT_EQ(t.pd.CopyOptions, 22);

    EXPECT_EQ(t.csp.Version, 1);
    EXPECT_EQ(t.csp.AuthenticationType, 0);
    // Null pointers go with zero lengths, so no user or password is present until both parts are
    // set.
    EXPECT_EQ(t.csp.CSPUserIdPtr, nullptr);
    EXPECT_EQ(t.csp.CSPUserIdLength, 0);
    EXPECT_EQ(t.csp.CSPPasswordPtr, nullptr);
    EXPECT_EQ(t.csp.CSPPasswordLength, 0);

    EXPECT_EQ(t.sco.Version, 1);
    EXPECT_TRUE(all_bytes(t.sco.KeyRepository, sizeof t.sco.KeyRepository, 0));
    // Starts at 0 because there is no authentication record yet; an MQAIR_ or MQAIT_ argument
    // raises it to 1.
    EXPECT_EQ(t.sco.AuthInfoRecCount, 0);
    EXPECT_EQ(t.sco.EncryptionPolicySuiteB[0], 1);
    EXPECT_EQ(t.sco.EncryptionPolicySuiteB[1], 0);
    EXPECT_EQ(t.sco.EncryptionPolicySuiteB[3], 0);

    EXPECT_EQ(t.air.Version, 1);
    EXPECT_EQ(t.air.AuthInfoType, 1);

    EXPECT_EQ(t.cbd.Version, 1);
    // 1 is the starting type; MQCBT_EVENT_HANDLER changes it to 2.
    EXPECT_EQ(t.cbd.CallbackType, 1);
    EXPECT_EQ(t.cbd.Options, 0);
    EXPECT_EQ(t.cbd.CallbackFunction, nullptr);
    EXPECT_EQ(t.cbd.MaxMsgLength, -1);
}

// Plain assignment copies the scalars, so changing b leaves a alone. Pointer members are copied as
// pointers, so both blocks then refer to the same text.
TEST(Template, CopiesAreIndependentValues)
{
    // Static storage, because the blocks hold just the address and the text must outlive them.
    static const char name[] = "QM1";
    ArgParam a = ARGPARAM_TEMPLATE;
    a.qmgrName = name;
    ArgParam b = a;
    b.putHobj = 42;
    // This compares the two addresses, not the characters.
    EXPECT_EQ(b.qmgrName, a.qmgrName);
    EXPECT_EQ(a.putHobj, 0);
}

} // namespace

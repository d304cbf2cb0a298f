// The constant template of the parameter block: every embedded MQ structure at IBM MQ's
// published default, adjusted to what msgprobe starts from, and the program settings at their
// initial values. Built at compile time, so the template exists before any code runs.
#include "msgprobe/params/arg_param.h"

#include <cstddef>

namespace {

// Fills n bytes of a character or byte field with value.
template <typename Char>
constexpr void fill_field(Char *field, size_t n, char value)
{
    for (size_t i = 0; i < n; ++i)
        field[i] = static_cast<Char>(value);
}

// Returns the template block.
constexpr ArgParam make_template()
{
    ArgParam p{};

    p.msgLength = -1;
    p.msgCount = 0;
    p.maxMsgSize = 12000;
    p.displaySize = 128;
    p.segmentSize = -1;
    p.connLoopCount = 1;
    p.interactive = 1;

    // MQCNO: version 1, no options, blank ApplName.
    p.cno = MQCNO{MQCNO_DEFAULT};
    p.cno.Version = MQCNO_VERSION_1;
    p.cno.Options = MQCNO_NONE;
    fill_field(p.cno.ApplName, sizeof p.cno.ApplName, ' ');

    // MQCD: the client-connection channel default.
    p.cd = MQCD{MQCD_CLIENT_CONN_DEFAULT};

    // MQMD: version 1; every character field zero bytes rather than blanks, so a shorter
    // value copied in later reads as a terminated string.
    p.md = MQMD{MQMD_DEFAULT};
    p.md.Version = MQMD_VERSION_1;
    fill_field(p.md.ReplyToQ, sizeof p.md.ReplyToQ, '\0');
    fill_field(p.md.ReplyToQMgr, sizeof p.md.ReplyToQMgr, '\0');
    fill_field(p.md.UserIdentifier, sizeof p.md.UserIdentifier, '\0');
    fill_field(p.md.ApplIdentityData, sizeof p.md.ApplIdentityData, '\0');
    fill_field(p.md.PutApplName, sizeof p.md.PutApplName, '\0');
    fill_field(p.md.PutDate, sizeof p.md.PutDate, '\0');
    fill_field(p.md.PutTime, sizeof p.md.PutTime, '\0');
    fill_field(p.md.ApplOriginData, sizeof p.md.ApplOriginData, '\0');
    fill_field(p.md.MsgId, sizeof p.md.MsgId, '\0');
    fill_field(p.md.CorrelId, sizeof p.md.CorrelId, '\0');
    fill_field(p.md.AccountingToken, sizeof p.md.AccountingToken, '\0');
    fill_field(p.md.GroupId, sizeof p.md.GroupId, '\0');

    p.rfh2 = MQRFH2{MQRFH2_DEFAULT};

    // MQOD: version 1, queue, names zero bytes, model-queue prefix "AMQ.*".
    p.od = MQOD{MQOD_DEFAULT};
    fill_field(p.od.ObjectName, sizeof p.od.ObjectName, '\0');
    fill_field(p.od.ObjectQMgrName, sizeof p.od.ObjectQMgrName, '\0');

    p.pmo = MQPMO{MQPMO_DEFAULT};

    // MQGMO: version 1, no wait, match MsgId and CorrelId.
    p.gmo = MQGMO{MQGMO_DEFAULT};
    p.gmo.Options = MQGMO_NO_WAIT;
    p.gmo.WaitInterval = 0;
    p.gmo.MatchOptions = MQMO_MATCH_MSG_ID + MQMO_MATCH_CORREL_ID;

    p.impo = MQIMPO{MQIMPO_DEFAULT};
    p.impo.Options = MQIMPO_NONE;
    p.cmho = MQCMHO{MQCMHO_DEFAULT};
    p.dmho = MQDMHO{MQDMHO_DEFAULT};
    p.smpo = MQSMPO{MQSMPO_DEFAULT};
    p.pd = MQPD{MQPD_DEFAULT};
    p.csp = MQCSP{MQCSP_DEFAULT};

    // MQSCO: version 1, no key repository, no authentication records, Suite B off.
    p.sco = MQSCO{MQSCO_DEFAULT};
    p.sco.AuthInfoRecCount = 0;
    p.sco.EncryptionPolicySuiteB[0] = MQ_SUITE_B_NONE;
    p.sco.EncryptionPolicySuiteB[1] = 0;
    p.sco.EncryptionPolicySuiteB[2] = 0;
    p.sco.EncryptionPolicySuiteB[3] = 0;

    p.air = MQAIR{MQAIR_DEFAULT};
    p.cbd = MQCBD{MQCBD_DEFAULT};

    p.dispEncoding = MQENC_NATIVE;
    fill_field(p.dispFormat, sizeof p.dispFormat, ' ');
    return p;
}

} // namespace

constinit const ArgParam ARGPARAM_TEMPLATE = make_template();

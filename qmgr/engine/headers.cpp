// The MQ headers the queue manager itself puts in front of message data: the MQXQH of a
// message on a transmission queue, the MQMDE that carries version-2 descriptor fields past a
// version-1 descriptor, and the MQRFH2 that carries properties to an application that asked
// for them in the data.
#include "qmgr/engine/engine_internal.h"
#include "qmgr/wire/rfh2_codec.h"


// Tells whether a version-1 descriptor would lose something. The default sequence number is 1, so
// a descriptor with 0 there counts as non-default.
int qe_md_v2_nondefault(const MQMD* md)
{
    return !qe_id_none(md->GroupId, sizeof(md->GroupId)) || md->MsgSeqNumber != 1 ||
           md->Offset != 0 || md->MsgFlags != MQMF_NONE || md->OriginalLength != MQOL_UNDEFINED;
}

// Needs sizeof(MQMDE) writable bytes at dst, which may be unaligned because the structure is built
// locally and copied. Encoding, character set and format describe the data that follows the
// extension.
void qe_build_mde(const MQMD* md, uint8_t* dst)
{
    MQMDE mde;
    memset(&mde, 0, sizeof(mde));
    memcpy(mde.StrucId, MQMDE_STRUC_ID, 4);
    mde.Version = MQMDE_VERSION_2;
    mde.StrucLength = MQMDE_LENGTH_2;
    mde.Encoding = md->Encoding;
    mde.CodedCharSetId = md->CodedCharSetId;
    memcpy(mde.Format, md->Format, sizeof(mde.Format));
    mde.Flags = MQMDEF_NONE;
    memcpy(mde.GroupId, md->GroupId, sizeof(mde.GroupId));
    mde.MsgSeqNumber = md->MsgSeqNumber;
    mde.Offset = md->Offset;
    mde.MsgFlags = md->MsgFlags;
    mde.OriginalLength = md->OriginalLength;
    memcpy(dst, &mde, sizeof(mde));
}

// Returns how many bytes to skip to reach the data, or 0 with md untouched when no valid extension
// is at the front. The caller's Format is not looked at.
size_t qe_take_mde(std::span<const uint8_t> data, MQMD* md)
{
    if (data.size() < sizeof(MQMDE)) return 0;
    MQMDE mde;
    memcpy(&mde, data.data(), sizeof(mde));
    // The lower bound is tested before the cast, so a negative length cannot pass as a huge size.
    // A length above the structure's own size is accepted if the data holds it.
    if (memcmp(mde.StrucId, MQMDE_STRUC_ID, 4) != 0 || mde.Version != MQMDE_VERSION_2 ||
        mde.StrucLength < MQMDE_LENGTH_2 || (size_t)mde.StrucLength > data.size())
        return 0;
    md->Encoding = mde.Encoding;
    md->CodedCharSetId = mde.CodedCharSetId;
    memcpy(md->Format, mde.Format, sizeof(md->Format));
    memcpy(md->GroupId, mde.GroupId, sizeof(md->GroupId));
    md->MsgSeqNumber = mde.MsgSeqNumber;
    md->Offset = mde.Offset;
    md->MsgFlags = mde.MsgFlags;
    md->OriginalLength = mde.OriginalLength;
    return (size_t)mde.StrucLength;
}

// Lays out MQXQH, then an MQMDE if needed, then the data, replacing what out held.
void qe_build_xmit(const MQMD* md, const std::string& remoteQ, const std::string& remoteQMgr,
                   std::span<const uint8_t> data, std::vector<uint8_t>* out)
{
    int withMde = qe_md_v2_nondefault(md);
    MQXQH xqh;
    memset(&xqh, 0, sizeof(xqh));
    memcpy(xqh.StrucId, MQXQH_STRUC_ID, 4);
    xqh.Version = MQXQH_VERSION_1;
    qe_fix(xqh.RemoteQName, sizeof(xqh.RemoteQName), remoteQ);
    qe_fix(xqh.RemoteQMgrName, sizeof(xqh.RemoteQMgrName), remoteQMgr);
    // MQMD1 is the leading part of MQMD, so this copy drops the version-2 fields. The version is
    // then set to match.
    memcpy(&xqh.MsgDesc, md, sizeof(MQMD1));
    xqh.MsgDesc.Version = MQMD_VERSION_1;
    if (withMde) {
        // Formats form a chain: with "MQSTR" data and sequence number 2, the embedded descriptor
        // names the extension, and the extension names "MQSTR".
        memcpy(xqh.MsgDesc.Format, MQFMT_MD_EXTENSION, sizeof(xqh.MsgDesc.Format));
        // The extension's integers are written in this machine's byte order; the data's own
        // encoding travels inside the extension.
        xqh.MsgDesc.Encoding = MQENC_NATIVE;
    }
    size_t total = sizeof(MQXQH) + (withMde ? sizeof(MQMDE) : 0) + data.size();
    out->resize(total);
    uint8_t* p = out->data();
    memcpy(p, &xqh, sizeof(xqh));
    p += sizeof(xqh);
    if (withMde) {
        qe_build_mde(md, p);
        p += sizeof(MQMDE);
    }
    // An empty span may have a null pointer, which memcpy must not be given.
    if (!data.empty()) memcpy(p, data.data(), data.size());
}

void qe_build_rfh2(const MQMD* md, const WireProps& props, std::vector<uint8_t>* out)
{
    wire_rfh2_build(props, md->Encoding, md->CodedCharSetId, md->Format, out);
}

// The options that fill single fields of the MQ structures msgprobe hands to the MQI: the
// client channel, the message descriptor, the RFH2 header, the security and TLS structures,
// the object descriptor, the put, get and property options and the callback descriptors.
#include "msgprobe/params/options.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/checked_format.h"
#include "common/text_utils.h"
#include "msgprobe/params/const_args.h"

namespace {

// Marks MQMD field n (an MdField) as set on the command line.
void mark_md(ArgParam *p, int n)
{
    p->mdFieldsSet |= MD_FIELD_BIT(n);
}

// Copies value into the size-byte character field without a terminator; the bytes after it
// are those of the field in the template (blanks or zero bytes, as the field starts), so a
// later occurrence of an option replaces the whole value of an earlier one. A longer value
// prints tooLong (with size for its %d) on standard error. Returns an OptionStatus.
int copy_text(char *field, size_t size, const char *value, FormatText<int> tooLong,
              const char *pristine)
{
    size_t len = strlen(value);
    if (len > size) {
        fprintf_checked(stderr, tooLong, (int)size);
        return OPT_FAILED;
    }
    memcpy(field, pristine, size);
    memcpy(field, value, len);
    return OPT_OK;
}

// Copies at most size characters of value into the field and fills the rest with zero bytes;
// a longer value is cut without a message. Returns OPT_OK.
int copy_cut(char *field, size_t size, const char *value)
{
    strncpy2(field, value, size);
    return OPT_OK;
}

// Stores value into a size-byte byte field: "0x" and pairs of hexadecimal digits (at most
// 2 + 2 * size characters) or, unless hexOnly, text of at most size characters; the bytes not
// given are zero, whatever an earlier occurrence wrote. Checks in this order: the prefix
// (noPrefix when hexOnly and it is missing), the length (tooLong with size), the digits
// (badHex; bytes converted before a fault stay written). Messages go to standard error.
// Returns an OptionStatus.
int store_bytes(MQBYTE *field, size_t size, const char *value, int hexOnly,
                const char *noPrefix, FormatText<int> tooLong, const char *badHex)
{
    int hex = strncmp(value, "0x", 2) == 0;
    if (!hex && hexOnly) {
        fputs(noPrefix, stderr);
        return OPT_FAILED;
    }
    if (!hex) {
        size_t len = strlen(value);
        if (len > size) {
            fprintf_checked(stderr, tooLong, (int)size);
            return OPT_FAILED;
        }
        memset(field, 0, size);
        memcpy(field, value, len);
        return OPT_OK;
    }
    // A later occurrence replaces the whole value: bytes not given are zero, as in the
    // template (a faulty notation fails the parse, whatever it left).
    if (strlen(value + 2) <= 2 * size + 1)
        memset(field, 0, size);
    switch (parseHexBytes(value + 2, field, size, nullptr)) {
    case HEX_OK:
        return OPT_OK;
    case HEX_TOO_LONG:
        fprintf_checked(stderr, tooLong, (int)size);
        return OPT_FAILED;
    default:
        fputs(badHex, stderr);
        return OPT_FAILED;
    }
}

// Stores value as a 32-bit decimal number in *field; a value beyond 32 bits prints "Invalid
// number was specified(<option>)" on standard error. Returns an OptionStatus.
int store_long(MQLONG *field, const char *value, const char *option)
{
    return parseOptionNumber(value, option, INT32_MIN, INT32_MAX, field) != 0 ? OPT_FAILED
                                                                               : OPT_OK;
}

// Points *ptr at the argument text and stores its length in *length; the text stays in the
// argument vector (the MQI only reads through the pointer). A value longer than max prints
// tooLong with max. Returns an OptionStatus.
int refer_text(MQPTR *ptr, MQLONG *length, const char *value, size_t max,
               FormatText<int> tooLong)
{
    size_t len = strlen(value);
    if (len > max) {
        fprintf_checked(stderr, tooLong, (int)max);
        return OPT_FAILED;
    }
    *ptr = const_cast<char *>(value);
    *length = (MQLONG)len;
    return OPT_OK;
}

// -x: the connection name; raises the MQCNO to version 2 unless an MQCNO version was given.
int opt_conn_name(ParseState *st, const char *v)
{
    ArgParam *p = st->current;
    if (copy_text(p->cd.ConnectionName, MQ_CONN_NAME_LENGTH, v,
                  "ConnactionName is too long - MQ_CONN_NAME_LENGTH is %d(-x)\n",
                  ARGPARAM_TEMPLATE.cd.ConnectionName) != OPT_OK)
        return OPT_FAILED;
    if ((p->versionsSet & VERSION_SET_CNO) == 0)
        p->cno.Version = MQCNO_VERSION_2;
    p->useConnX = 1;
    return OPT_OK;
}

// -la: the local address; raises the MQCD to version 7 unless an MQCD version was given.
int opt_local_address(ParseState *st, const char *v)
{
    ArgParam *p = st->current;
    if (copy_text(p->cd.LocalAddress, MQ_LOCAL_ADDRESS_LENGTH, v,
                  "LocalAddress is too long - MQ_LOCAL_ADDRESS_LENGTH is %d(-la)\n",
                  ARGPARAM_TEMPLATE.cd.LocalAddress) != OPT_OK)
        return OPT_FAILED;
    if ((p->versionsSet & VERSION_SET_CD) == 0)
        p->cd.Version = MQCD_VERSION_7;
    p->useConnX = 1;
    return OPT_OK;
}

// -kr: the key repository; refuses more than the field holds, zero-fills the rest.
int opt_key_repository(ParseState *st, const char *v)
{
    ArgParam *p = st->current;
    if (strlen(v) > MQ_SSL_KEY_REPOSITORY_LENGTH) {
        fprintf(stderr, "KeyRepository is too long - MQ_SSL_KEY_REPOSITORY_LENGTH is %d(-kr)\n",
                MQ_SSL_KEY_REPOSITORY_LENGTH);
        return OPT_FAILED;
    }
    strncpy2(p->sco.KeyRepository, v, MQ_SSL_KEY_REPOSITORY_LENGTH);
    p->useConnX = 1;
    return OPT_OK;
}

// -ru: the OCSP responder list, split when the connection is made.
int opt_ocsp_urls(ParseState *st, const char *v)
{
    ArgParam *p = st->current;
    p->ocspUrlSpec = v;
    p->sco.AuthInfoRecCount = 1;
    p->useConnX = 1;
    return OPT_OK;
}

// -er: the TLS peer name, referred to in the argument vector.
int opt_ssl_peer_name(ParseState *st, const char *v)
{
    ArgParam *p = st->current;
    if (refer_text(&p->cd.SSLPeerNamePtr, &p->cd.SSLPeerNameLength, v, MQ_SSL_PEER_NAME_LENGTH,
                   "SSLPeerName is too long - MQ_SSL_PEER_NAME_LENGTH is %d(-er)\n") != OPT_OK)
        return OPT_FAILED;
    p->useConnX = 1;
    return OPT_OK;
}

// -cu: the user of the security parameters, referred to in the argument vector.
int opt_csp_user(ParseState *st, const char *v)
{
    ArgParam *p = st->current;
    if (refer_text(&p->csp.CSPUserIdPtr, &p->csp.CSPUserIdLength, v, MQ_USER_ID_LENGTH,
                   "CSPUserId is too long - MQ_USER_ID_LENGTH is %d(-cu)\n") != OPT_OK)
        return OPT_FAILED;
    p->useConnX = 1;
    return OPT_OK;
}

// -cp: the password; only referred to in the argument vector, never copied or printed.
int opt_csp_password(ParseState *st, const char *v)
{
    ArgParam *p = st->current;
    if (refer_text(&p->csp.CSPPasswordPtr, &p->csp.CSPPasswordLength, v, MQ_CSP_PASSWORD_LENGTH,
                   "CSPPassword is too long - MQ_CSP_PASSWORD_LENGTH is %d(-cp)\n") != OPT_OK)
        return OPT_FAILED;
    p->useConnX = 1;
    return OPT_OK;
}

// -ec: the message descriptor's encoding.
int opt_md_encoding(ParseState *st, const char *v)
{
    if (parseEncoding(v, "-ec", &st->current->md.Encoding) != 0)
        return OPT_FAILED;
    mark_md(st->current, MD_FIELD_ENCODING);
    return OPT_OK;
}

// -re: the RFH2 header's encoding.
int opt_rfh2_encoding(ParseState *st, const char *v)
{
    if (parseEncoding(v, "-re", &st->current->rfh2.Encoding) != 0)
        return OPT_FAILED;
    st->current->useRfh2 = 1;
    return OPT_OK;
}

// -pe: the encoding property values are asked for in.
int opt_impo_encoding(ParseState *st, const char *v)
{
    return parseEncoding(v, "-pe", &st->current->impo.RequestedEncoding) != 0 ? OPT_FAILED : OPT_OK;
}

// -mt: the message token, in hexadecimal notation only.
int opt_msg_token(ParseState *st, const char *v)
{
    return store_bytes(st->current->gmo.MsgToken, MQ_MSG_TOKEN_LENGTH, v, 1,
                       "Missing hexadecimal notation prefix \"0x\" - MsgToken(-mt)\n",
                       "MsgToken is too long - MQ_MSG_TOKEN_LENGTH is %d(-mt)\n",
                       "Invalid character(s) or odd legth specified - MsgToken with hexadecimal "
                       "notation(-mt)\n");
}

// -rf: the RFH2 format, a name of the format table.
int opt_rfh2_format(ParseState *st, const char *v)
{
    const ByteConstEntry *format = parseFormatName(v);
    if (format == nullptr)
        return OPT_FAILED;
    memcpy(st->current->rfh2.Format, format->value, MQ_FORMAT_LENGTH);
    st->current->useRfh2 = 1;
    return OPT_OK;
}

// -op: an MQCB operation name, OR-ed into what earlier -op options gave.
int opt_cb_operation(ParseState *st, const char *v)
{
    const ConstEntry *op = parseOperationName(v);
    if (op == nullptr)
        return OPT_FAILED;
    st->current->cbOperation |= op->value;
    return OPT_OK;
}

// -cf: the callback function, by name.
int opt_callback_function(ParseState *st, const char *v)
{
    const CallbackEntry *fn = parseCallbackName(v);
    if (fn == nullptr)
        return OPT_FAILED;
    st->current->cbd.CallbackFunction = reinterpret_cast<MQPTR>(fn->function);
    return OPT_OK;
}

} // namespace

// Row shapes shared by many options; each keeps one option on one row.
#define HANDLER(body) [](ParseState *st, const char *v) -> int { ArgParam *p = st->current; (void)v; body }

// An MQCD character field, copied; the connection uses MQCONNX.
#define CD_TEXT(opt, text, member, len, msg)                                                   \
    {opt, text, HANDLER(if (copy_text(p->cd.member, len, v, msg, ARGPARAM_TEMPLATE.cd.member) \
                            != OPT_OK) return OPT_FAILED;                                      \
                        p->useConnX = 1; return OPT_OK;)}
// An MQMD number field, with its field bit.
#define MD_NUMBER(opt, text, member, bit)                                                      \
    {opt, text, HANDLER(if (store_long(&p->md.member, v, opt) != OPT_OK) return OPT_FAILED;    \
                        mark_md(p, bit); return OPT_OK;)}
// An MQMD character field, copied, with its field bit.
#define MD_TEXT(opt, text, member, len, bit, msg)                                              \
    {opt, text, HANDLER(if (copy_text(p->md.member, len, v, msg, ARGPARAM_TEMPLATE.md.member) \
                            != OPT_OK) return OPT_FAILED;                                      \
                        mark_md(p, bit); return OPT_OK;)}
// An MQMD byte field, text or hexadecimal notation, with its field bit.
#define MD_BYTES(opt, text, member, len, bit, tooLong, badHex)                                 \
    {opt, text, HANDLER(if (store_bytes(p->md.member, len, v, 0, nullptr, tooLong, badHex)     \
                            != OPT_OK) return OPT_FAILED;                                      \
                        mark_md(p, bit); return OPT_OK;)}
// An MQRFH2 field; put messages then carry an RFH2 header.
#define RFH2_SET(opt, text, assignment)                                                        \
    {opt, text, HANDLER(assignment; p->useRfh2 = 1; return OPT_OK;)}

const OptionEntry FIELD_OPTION_TBL[] = {
    // MQCD
    {"-x", "ConnectionName", opt_conn_name},
    CD_TEXT("-ch", "ChannelName", ChannelName, MQ_CHANNEL_NAME_LENGTH,
            "ChannelName is too long - MQ_CHANNEL_NAME_LENGTH is %d(-ch)\n"),
    {"-la", "LocalAddress", opt_local_address},
    CD_TEXT("-cl", "CertificateLabel", CertificateLabel, MQ_CERT_LABEL_LENGTH,
            "CertificateLabel is too long - MQ_CERT_LABEL_LENGTH is %d(-cl)\n"),
    CD_TEXT("-cs", "SSLCipherSpec", SSLCipherSpec, MQ_SSL_CIPHER_SPEC_LENGTH,
            "SSLCipherSpec is too long - MQ_SSL_CIPHER_SPEC_LENGTH is %d(-cs)\n"),
    {"-er", "SSLPeerNamePtr", opt_ssl_peer_name},

    // MQMD
    MD_NUMBER("-ex", "Expiry", Expiry, MD_FIELD_EXPIRY),
    {"-ec", "Encoding", opt_md_encoding},
    MD_NUMBER("-cc", "CodedCharSetId", CodedCharSetId, MD_FIELD_CODED_CHAR_SET_ID),
    MD_NUMBER("-pr", "Priority", Priority, MD_FIELD_PRIORITY),
    MD_BYTES("-mi", "MsgId", MsgId, MQ_MSG_ID_LENGTH, MD_FIELD_MSG_ID,
             "MsgId is too long - MQ_MSG_ID_LENGTH is %d(-mi)\n",
             "Invalid character(s) or odd legth specified - MsgId with hexadecimal notation(-mi)\n"),
    MD_BYTES("-ci", "CorrelId", CorrelId, MQ_CORREL_ID_LENGTH, MD_FIELD_CORREL_ID,
             "CorrelId is too long - MQ_CORREL_ID_LENGTH is %d(-ci)\n",
             "Invalid character(s) or odd legth specified - CorrelId with hexadecimal notation(-ci)\n"),
    MD_TEXT("-rq", "ReplyToQ", ReplyToQ, MQ_Q_NAME_LENGTH, MD_FIELD_REPLY_TO_Q,
            "ReplyToQ is too long - MQ_Q_NAME_LENGTH is %d(-rq)\n"),
    MD_TEXT("-rm", "ReplyToQMgr", ReplyToQMgr, MQ_Q_MGR_NAME_LENGTH, MD_FIELD_REPLY_TO_Q_MGR,
            "ReplyToQMgr is too long - MQ_Q_MGR_NAME_LENGTH is %d(-rm)\n"),
    MD_TEXT("-ui", "UserIdentifier", UserIdentifier, MQ_USER_ID_LENGTH, MD_FIELD_USER_IDENTIFIER,
            "UserIdentifier is too long - MQ_USER_ID_LENGTH is %d(-ui)\n"),
    MD_BYTES("-at", "AccountingToken", AccountingToken, MQ_ACCOUNTING_TOKEN_LENGTH, MD_FIELD_ACCOUNTING_TOKEN,
             "AccountingToken is too long - MQ_ACCOUNTING_TOKEN_LENGTH is %d(-at)\n",
             "Invalid character(s) or odd legth specified - AccountingToken with hexadecimal notation(-at)\n"),
    MD_TEXT("-ap", "ApplIdentityData", ApplIdentityData, MQ_APPL_IDENTITY_DATA_LENGTH, MD_FIELD_APPL_IDENTITY_DATA,
            "ApplIdentityData is too long - MQ_APPL_IDENTITY_DATA_LENGTH is %d(-ap)\n"),
    MD_TEXT("-pn", "PutApplName", PutApplName, MQ_PUT_APPL_NAME_LENGTH, MD_FIELD_PUT_APPL_NAME,
            "PutApplName is too long - MQ_PUT_APPL_NAME_LENGTH is %d(-pn)\n"),
    MD_TEXT("-pd", "PutDate", PutDate, MQ_PUT_DATE_LENGTH, MD_FIELD_PUT_DATE,
            "PutDate is too long - MQ_PUT_DATE_LENGTH is %d(-pd)\n"),
    MD_TEXT("-pt", "PutTime", PutTime, MQ_PUT_TIME_LENGTH, MD_FIELD_PUT_TIME,
            "PutTime is too long - MQ_PUT_TIME_LENGTH is %d(-pt)\n"),
    MD_TEXT("-ao", "ApplOriginData", ApplOriginData, MQ_APPL_ORIGIN_DATA_LENGTH, MD_FIELD_APPL_ORIGIN_DATA,
            "ApplOriginData is too long - MQ_APPL_ORIGIN_DATA_LENGTH is %d(-ao)\n"),

    // MQMD version 2
    MD_BYTES("-gi", "GroupId", GroupId, MQ_GROUP_ID_LENGTH, MD_FIELD_GROUP_ID,
             "GroupId is too long - MQ_GROUP_ID_LENGTH is %d(-gi)\n",
             "Invalid character(s) or odd legth specified - GroupId with hexadecimal notation(-gi)\n"),
    MD_NUMBER("-ms", "MsgSeqNumber", MsgSeqNumber, MD_FIELD_MSG_SEQ_NUMBER),
    MD_NUMBER("-of", "Offset", Offset, MD_FIELD_OFFSET),
    MD_NUMBER("-ol", "OriginalLength", OriginalLength, MD_FIELD_ORIGINAL_LENGTH),

    // MQRFH2
    {"-re", "MQRFH2.Encoding", opt_rfh2_encoding},
    RFH2_SET("-rc", "MQRFH2.CodedCharSetId", p->rfh2.CodedCharSetId = parseCcsid(v)),
    {"-rf", "MQRFH2.Format", opt_rfh2_format},
    {"-fg", "MQRFH2.Flags", HANDLER(if (store_long(&p->rfh2.Flags, v, "-fg") != OPT_OK)
                                        return OPT_FAILED;
                                    p->useRfh2 = 1; return OPT_OK;)},
    RFH2_SET("-nc", "MQRFH2.NameValueCCSID", p->rfh2.NameValueCCSID = parseCcsid(v)),
    RFH2_SET("-nd", "MQRFH2.NameValueData", p->nameValueData = v),

    // MQCSP: the structure refers to the argument texts; the password is never copied.
    {"-cu", "CSPUserId", opt_csp_user},
    {"-cp", "CSPPassword", opt_csp_password},

    // MQSCO and MQAIR
    {"-kr", "KeyRepository", opt_key_repository},
    {"-ru", "OCSPResponderURL", opt_ocsp_urls},

    // MQOD
    {"-om", "MQOD.ObjectQMgrName", HANDLER(return copy_cut(p->od.ObjectQMgrName, MQ_Q_MGR_NAME_LENGTH, v);)},
    {"-au", "MQOD.AlternateUserId", HANDLER(return copy_cut(p->od.AlternateUserId, MQ_USER_ID_LENGTH, v);)},
    {"-or", "MQOD.ObjectRec", HANDLER(p->objectRecSpec = v; return OPT_OK;)},
    {"-dq", "MQOD.DynamicQName", HANDLER(return copy_cut(p->od.DynamicQName, MQ_Q_NAME_LENGTH, v);)},

    // MQPMO
    {"-mr", "MQPMO.PutMsgRec", HANDLER(p->putMsgRecSpec = v; return OPT_OK;)},

    // MQGMO
    {"-wi", "MQGMO.WaitInterval", HANDLER(return store_long(&p->gmo.WaitInterval, v, "-wi");)},
    {"-mt", "MsgToken", opt_msg_token},

    // MQIMPO
    {"-pe", "MQIMPO.RequestedEncoding", opt_impo_encoding},
    {"-pc", "MQIMPO.RequestedCCSID", HANDLER(p->impo.RequestedCCSID = parseCcsid(v); return OPT_OK;)},

    // MQCB and MQCBD
    {"-op", "MQCB Operation", opt_cb_operation},
    {"-cf", "MQCBD.CallbackFunction", opt_callback_function},

    {nullptr, nullptr, nullptr},
};

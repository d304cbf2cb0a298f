// Logical messages cut at a delimiter and application segmentation of the put workers.
#include "msgprobe/send/segmentation.h"

#include <cstring>

#include "common/console.h"
#include "common/text_utils.h"
#include "msgprobe/display/display.h"
#include "msgprobe/mqi/mqi_calls.h"
#include "msgprobe/send/rfh2.h"

namespace {

// Returns 1 when the descriptor names an MQRFH2 as the message's first header.
int md_names_rfh2(const ArgParam *block)
{
    return std::memcmp(block->md.Format, MQFMT_RF_HEADER_2, MQ_FORMAT_LENGTH) == 0;
}

// Only the first piece of a message carries the MQRFH2: the pieces after it describe their data
// by the header's own Encoding, CodedCharSetId and Format.
void describe_as_rfh2_body(ArgParam *block)
{
    block->md.Encoding = block->rfh2.Encoding;
    block->md.CodedCharSetId = block->rfh2.CodedCharSetId;
    std::memcpy(block->md.Format, block->rfh2.Format, MQ_FORMAT_LENGTH);
}

// Shows and puts one logical message (number logicalNo) of a group: whole, or in segments.
// Returns 0 or the failing status.
int put_logical(ArgParam *block, MQHCONN hcon, MQHOBJ hobj, const MQBYTE *data, int length,
                int msgIndex, int logicalNo)
{
    int rc = dsp_message(block, data, length, DSP_LOGICAL, logicalNo, msgIndex);
    if (rc != 0)
        return rc;
    // logicalNo goes along because only the segment at offset 0 of logical message 1 can begin
    // with the header.
    if (segmentation_applies(block, length))
        return Applsegmentation(block, hcon, hobj, data, length, msgIndex, logicalNo);
    if (logicalNo > 1 && md_names_rfh2(block))
        describe_as_rfh2_body(block);
    return MQSeriesPut(hcon, hobj, block, data, length);
}

} // namespace

int parse_delimiter(const ArgParam *block, const char *text, Delimiter *out)
{
    std::memset(out, 0, sizeof *out);
    std::size_t textLength = std::strlen(text);
    int hex = std::strncmp(text, "0x", 2) == 0;
    // Two digits make a byte, so "0x0D0A" gives 2. An odd count rounds down: "0x1" fails here as
    // length 0, while "0x123" counts as 1 and is left for hexdec2bin to judge.
    std::size_t length = hex ? (textLength - 2) / 2 : textLength;
    if (length == 0 || length > DELIMITER_MAX) {
        printf_te(block, "Delimiter lenght error: length = %d\n", static_cast<int>(length));
        return 1;
    }
    if (hex) {
        // At most 2 * 16 + 1 digits here, so the half byte of an odd count still fits.
        if (hexdec2bin(text + 2, out->bytes) != 0) {
            printf_te(block,
                      "Delimiter string includes invalid character or odd length: length = %d\n",
                      static_cast<int>(length));
            return 1;
        }
    } else {
        std::memcpy(out->bytes, text, length);
    }
    out->length = static_cast<int>(length);
    return 0;
}

int next_group_piece(const MQBYTE *data, int length, const Delimiter *delimiter,
                     GroupScan *scan, MsgPiece *piece)
{
    if (scan->done)
        return 0;
    int start = scan->pos;
    int dl = delimiter->length;
    // searchFrom matters only while it lies beyond the start of the piece. With a 52-byte header
    // the first scan begins at byte 52, yet the piece still starts at 0 and so includes the
    // header.
    int from = scan->searchFrom > start ? scan->searchFrom : start;
    if (from > length)
        from = length;
    for (int p = from;; p++) {
        // Too few bytes are left for a delimiter, so the rest is the last piece. The test also
        // keeps memcmp from reading past the data and turns empty data into one empty piece.
        if (length - p < dl) {
            *piece = {start, length - start, MQMF_LAST_MSG_IN_GROUP};
            scan->done = 1;
            break;
        }
        if (std::memcmp(data + p, delimiter->bytes, static_cast<std::size_t>(dl)) != 0)
            continue;
        // For "A,B" cut at a comma, the first call gives 1 byte at 0 and sets pos to 2, and the
        // second gives the last piece at 2. For "A," the match ends the data, so "A" itself is
        // flagged last. ",A" starts with an empty piece.
        int next = p + dl;
        *piece = {start, p - start, next < length ? MQMF_MSG_IN_GROUP : MQMF_LAST_MSG_IN_GROUP};
        scan->pos = next;
        scan->done = next >= length;
        break;
    }
    // The count is raised before returning, so the caller can read it as the number of this piece,
    // starting at 1.
    scan->count++;
    return 1;
}

int next_segment(int length, int segmentSize, int *offset, MsgPiece *piece)
{
    int remaining = length - *offset;
    // A message of 0 bytes passes once, at offset 0; the offset of 1 it leaves behind ends the
    // next call.
    if (remaining <= 0 && !(length <= 0 && *offset == 0))
        return 0;
    if (remaining < 0)
        remaining = 0;
    if (segmentSize < 1)
        segmentSize = remaining;
    // 10 bytes at size 4 give 4, 4 and a last segment of 2. With 8 bytes the second segment equals
    // what remains and is already the last, so no empty one follows.
    if (segmentSize >= remaining)
        *piece = {*offset, remaining, MQMF_LAST_SEGMENT};
    else
        *piece = {*offset, segmentSize, MQMF_SEGMENT};
    // An empty message still moves the offset on, so that it is handed out once.
    *offset += piece->length > 0 ? piece->length : 1;
    return 1;
}

int leading_rfh2_length(const ArgParam *block, const MQBYTE *data, int length)
{
    if (!block->useRfh2 || length < MQRFH_STRUC_LENGTH_FIXED_2 ||
        std::memcmp(data, MQRFH_STRUC_ID, 4) != 0)
        return 0;
    MQLONG strucLength = rfh2_struc_length(data, block);
    if (strucLength < MQRFH_STRUC_LENGTH_FIXED_2 || strucLength > length)
        return 0;
    return static_cast<int>(strucLength);
}

int segmentation_applies(const ArgParam *block, int length)
{
    return block->segmentSize > 0 && block->segmentSize < length;
}

int splitMessage(ArgParam *block, MQHCONN hcon, MQHOBJ hobj, const MQBYTE *data, int length,
                 int msgIndex)
{
    const ArgParam saved = *block;
    if (block->delimiter == nullptr)
        return put_logical(block, hcon, hobj, data, length, msgIndex, 1);

    Delimiter delimiter;
    // The delimiter is checked before the first put, so a bad one puts nothing.
    if (parse_delimiter(block, block->delimiter, &delimiter) != 0)
        return 1;
    GroupScan scan{0, 0, 0, leading_rfh2_length(block, data, length)};
    MsgPiece piece;
    while (next_group_piece(data, length, &delimiter, &scan, &piece)) {
        *block = saved;
        // The piece's flags join those the block had on entry. Starting each round from saved
        // drops the flags of the piece before, which would otherwise pile up, and the changes made
        // by describe_as_rfh2_body.
        block->md.MsgFlags |= piece.flags;
        int rc = put_logical(block, hcon, hobj, data + piece.offset, piece.length, msgIndex,
                             scan.count);
        if (rc != 0)
            return rc;
    }
    return 0;
}

int Applsegmentation(ArgParam *block, MQHCONN hcon, MQHOBJ hobj, const MQBYTE *data, int length,
                     int msgIndex, int logicalNo)
{
    // When the call comes by way of splitMessage with a delimiter, this copy already holds the
    // group flag of the logical message, so each segment carries it beside its own segment flag.
    const ArgParam saved = *block;
    int segmentSize = block->segmentSize > 0 ? block->segmentSize : length;
    int offset = 0;
    int segmentNo = 1;
    MsgPiece piece;
    while (next_segment(length, segmentSize, &offset, &piece)) {
        *block = saved;
        block->md.MsgFlags |= piece.flags;
        // Under MQPMO_LOGICAL_ORDER the queue manager keeps track of the offset itself. Otherwise
        // it is counted from the start of this logical message, not of the whole group's data.
        if ((block->pmo.Options & MQPMO_LOGICAL_ORDER) == 0)
            block->md.Offset = piece.offset;
        int rc = dsp_message(block, data + piece.offset, piece.length, DSP_SEGMENT, segmentNo,
                             msgIndex);
        if (rc != 0)
            return rc;
        if (md_names_rfh2(block) && (logicalNo != 1 || piece.offset != 0))
            describe_as_rfh2_body(block);
        rc = MQSeriesPut(hcon, hobj, block, data + piece.offset, piece.length);
        if (rc != 0)
            return rc;
        segmentNo++;
    }
    return 0;
}

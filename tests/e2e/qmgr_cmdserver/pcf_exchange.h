// Hand-built PCF requests and a reader of PCF responses for the command server's end-to-end
// tests: requests are laid out byte by byte (either byte order) from IBM's structures, sent with
// MQPUT to SYSTEM.ADMIN.COMMAND.QUEUE, and the responses got from a reply queue by CorrelId.
#pragma once

#include <cmqc.h>
#include <cmqcfc.h>
#include <cmqxc.h>

#include <cstdint>
#include <string>
#include <vector>

// A request under construction: the MQCFH and the parameter structures, each written as the
// published layout says, in big-endian order when bigEndian is set.
struct PcfRequest {
    MQLONG command = 0;
    MQLONG type = MQCFT_COMMAND;
    int bigEndian = 0;
    int count = 0;              // structures added
    std::vector<uint8_t> body;  // the structures after the header

    PcfRequest& i32(MQLONG v);  // one raw integer
    PcfRequest& integer(MQLONG id, MQLONG value);
    PcfRequest& string(MQLONG id, const std::string& value);
    PcfRequest& list(MQLONG id, const std::vector<MQLONG>& values);
    PcfRequest& bytes(MQLONG id, const std::vector<uint8_t>& value);
    PcfRequest& int_filter(MQLONG id, MQLONG op, MQLONG value);
    PcfRequest& str_filter(MQLONG id, MQLONG op, const std::string& value);
    // The whole message; parameterCount < 0 means the real count.
    std::vector<uint8_t> build(int parameterCount = -1) const;
};

// One parameter of a response, decoded from machine order.
struct PcfItem {
    MQLONG type = 0;
    MQLONG id = 0;
    MQLONG value = 0;
    int64_t value64 = 0;
    std::string str;  // trailing blanks removed
    MQLONG rawLength = 0;  // StringLength as sent
    std::vector<MQLONG> list;
    std::vector<std::string> strs;
    std::vector<uint8_t> bytes;
};

struct PcfResponse {
    MQMD md;
    MQCFH hdr;
    std::vector<PcfItem> items;
    int malformed = 0;

    const PcfItem* find(MQLONG id) const;
    MQLONG integer(MQLONG id, MQLONG missing = -99999) const;
    std::string string(MQLONG id, const std::string& missing = "<absent>") const;
};

// Sends a request on hconn and collects every response up to the one marked MQCFC_LAST (each
// awaited at most waitMs). Returns the reason of the put or of a failed get (MQRC_NONE when
// the exchange completed). replyQ names the reply queue (opened here for input).
// md, when given, is the request's descriptor to start from (report options, CorrelId).
MQLONG pcf_exchange(MQHCONN hconn, const std::vector<uint8_t>& message, const std::string& replyQ,
                    std::vector<PcfResponse>* out, const MQMD* md = nullptr, int waitMs = 10000,
                    const char* format = MQFMT_ADMIN);
// Copies text into a fixed MQ field, padded with blanks.
void fill(char* field, size_t size, const char* text);

// Decodes one response message (machine order).
PcfResponse pcf_parse(const MQMD& md, const std::vector<uint8_t>& data);

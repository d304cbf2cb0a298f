// A scripted MQAI for admprobe's display and request tests: bags held in memory, every add
// recorded, mqExecute answering with the responses a test prepared, and failures injected per
// call and selector. It stands in for the MQI library in the test program only.
#pragma once

#include <cmqbc.h>
#include <cmqc.h>

#include <cstdint>
#include <string>
#include <vector>

enum FakeKind { FK_INT, FK_INT64, FK_STRING, FK_BYTES, FK_BAG, FK_INQUIRY, FK_STRING_FILTER };

struct FakeItem {
    FakeKind kind;
    MQLONG selector;
    MQINT64 value;      // integer, 64-bit integer, bag handle or filter operator
    std::string text;   // string or byte string
};

// A response message: its items (MQIASY_COMP_CODE and MQIASY_REASON included when wanted).
struct FakeResponse {
    std::vector<FakeItem> items;
};

// Builders for responses.
FakeItem fi(MQLONG selector, MQLONG value);
FakeItem fi64(MQLONG selector, MQINT64 value);
FakeItem fs(MQLONG selector, const std::string& text);
FakeItem fb(MQLONG selector, const std::string& bytes);
// A response with completion code cc, reason rc and the given items.
FakeResponse fresp(MQLONG cc, MQLONG rc, std::vector<FakeItem> items);

// An injected failure: the call named (e.g. "mqInquireString"), for selector (or any selector
// when anySelector), answers cc/rc. after: the number of matching calls that still succeed first.
struct FakeFailure {
    std::string call;
    MQLONG selector;
    int anySelector;
    MQLONG cc;
    MQLONG rc;
    int after;
};

struct FakeMqai {
    // What the next mqExecute answers.
    std::vector<FakeResponse> responses;
    MQLONG executeCC = MQCC_OK;
    MQLONG executeRC = MQRC_NONE;
    std::vector<FakeFailure> failures;
    // What was sent: the command and the items of the command and options bags at mqExecute.
    std::vector<MQLONG> commands;
    std::vector<std::vector<FakeItem>> commandItems;
    std::vector<std::vector<FakeItem>> optionItems;
    std::vector<std::string> calls; // every call made, by name, in order
    MQLONG connectCC = MQCC_OK;
    MQLONG connectRC = MQRC_NONE;
};

// The one scripted MQAI; reset before each test.
FakeMqai& fake();
void fake_reset();
// Makes the three bags a session uses, as the run driver would, into handles[1..3].
void fake_session(MQLONG* handles);
// Number of items currently in bag (0 for an unknown handle).
size_t fake_bag_size(MQHBAG bag);

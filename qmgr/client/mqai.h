// The MQAI's internals: bags and their items, the handle table, and the PCF form of a bag.
// The entry points live in mqai_bag.cpp (bag calls), mqai_pcf.cpp (buffers, mqPutBag,
// mqGetBag) and mqai_execute.cpp (mqExecute).
//
// A bag (MqaiBag) is reached only through its handle, under the one table lock (mqai_lock);
// no MQI call is made while it is held. Every bag carries the nine system items (MQIASY_*) in
// a fixed order ahead of its user items, so that MQSEL_ANY_SELECTOR indexes system items first.
// A user item is an integer, 64-bit integer, string, byte string, one of the three filters, or
// a nested bag (by handle). An inquiry (mqAddInquiry) is an integer item of selector
// MQIACF_INQUIRY whose value is the attribute selector.
//
// Ownership of nested bags: a bag the application nests with mqAddBag stays the application's
// (deleting or clearing the outer bag only removes the reference); a bag the MQAI creates
// (a response of mqExecute, a group read from a message) is a system bag owned by the item
// that holds it and is deleted with it. System bags cannot be changed or deleted by the
// application.
#pragma once

#include <cmqbc.h>
#include <cmqc.h>
#include <cmqcfc.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Number of system items in every bag (MQIASY_CODED_CHAR_SET_ID -1 down to MQIASY_VERSION -9).
constexpr int MQAI_SYS_ITEMS = 9;
// Largest string or byte string one item may hold (IBM MQ's largest message).
constexpr MQLONG MQAI_MAX_VALUE_LENGTH = 104857600;
// Deepest nesting of groups read from or written to a message.
constexpr int MQAI_MAX_DEPTH = 32;

struct MqaiItem {
    MQLONG selector = 0;
    MQLONG type = MQITEM_INTEGER;   // MQITEM_*
    MQINT64 value = 0;              // integer, 64-bit integer, filter integer, or bag handle
    MQLONG op = 0;                  // filter operator (MQCFOP_*)
    MQLONG ccsid = MQCCSI_DEFAULT;  // strings and string filters
    std::string data;               // string, byte string or filter value
    int owned = 0;                  // MQITEM_BAG: the nested bag is deleted with this item
};

struct MqaiBag {
    MQHBAG handle = MQHB_UNUSABLE_HBAG;
    MQLONG options = 0;             // effective creation options (admin implies three more)
    int system = 0;                 // a system bag: read-only
    int nested = 0;                 // made by the MQAI inside another bag: deleted with it only
    MQLONG sys[MQAI_SYS_ITEMS] = {};  // system item values, index -selector - 1
    std::vector<MqaiItem> items;    // user items in insertion order
};

// The table lock: every bag call holds it for its duration.
std::unique_lock<std::mutex> mqai_lock();
// The bag of a handle, or null (the lock must be held).
MqaiBag* mqai_find(MQHBAG h);
// Creates a bag with effective options; returns it (the lock must be held).
MqaiBag* mqai_new_bag(MQLONG options, int system);
// Removes every user item, deleting owned nested bags, and resets the system items.
void mqai_clear(MqaiBag* b);
// Deletes a bag and the nested bags it owns.
void mqai_destroy(MQHBAG h);
// Resets the system items to the values of a new bag.
void mqai_reset_system(MqaiBag* b);

// Selector ranges of a bag that checks selectors, by item type: MQRC_NONE or
// MQRC_SELECTOR_OUT_OF_RANGE.
MQLONG mqai_check_user_selector(const MqaiBag* b, MQLONG selector, MQLONG itemType);
// Appends a user item after the checks every add makes (system bag, selector, type of earlier
// occurrences). Returns MQRC_NONE or the reason.
MQLONG mqai_add_item(MqaiBag* b, MqaiItem&& item);

// PCF conversion (mqai_pcf.cpp).
// Writes the bag as one PCF message: the header from the system items (command from
// `command`), the user items with the bag's list and reorder options, inquiries as the
// command's attribute list. Returns MQRC_NONE or the reason (MQRC_INQUIRY_COMMAND_ERROR,
// MQRC_PARAMETER_MISSING, MQRC_NESTED_BAG_NOT_SUPPORTED, MQRC_SELECTOR_WRONG_TYPE,
// MQRC_HBAG_ERROR for a nested bag that no longer exists). The lock must be held.
MQLONG mqai_encode(const MqaiBag* b, MQLONG command, std::vector<uint8_t>* out);
// Reads one PCF message in the given MQENC_* encoding into an empty bag: the system items from
// its header, one user item per value (lists become repeated items, groups nested system
// bags). Returns MQRC_NONE or MQRC_BAG_CONVERSION_ERROR, MQRC_INCONSISTENT_ITEM_TYPE,
// MQRC_SELECTOR_OUT_OF_RANGE. On failure the bag is cleared. The lock must be held.
MQLONG mqai_decode(MqaiBag* b, const uint8_t* data, size_t length, MQLONG encoding);
// Checks an options bag of the buffer calls: MQHB_NONE or a bag without user items.
MQLONG mqai_check_reserved_options(MQHBAG options);

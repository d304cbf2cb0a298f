// The sizes of the working arrays of the inquire and set modes: a request that needs
// more is refused before any MQI call.
#pragma once

enum {
    ATTR_MAX_SELECTORS = 128,       // selectors of one MQINQ or MQSET
    ATTR_MAX_INT_ATTRS = 128,       // integer attribute values
    ATTR_MAX_CHAR_LENGTH = 4096,    // character attribute bytes of one MQINQ (names 48 each)
    ATTR_MAX_TRIGGER_DATA = 64,     // characters of trigger data one MQSET sets
};

// The tables that turn MQINQ answers into MQSC-style text: prm_to_msg gives each selector its
// display format and, for integer attributes shown as keywords, its keyword table.
#pragma once

#include <cmqc.h>

// One keyword of an integer attribute. A table ends with a row whose keyword is null.
struct InqKeyword {
    MQLONG value;
    const char *keyword;
};

// One selector's display. format takes one argument: "%d" with the value when keywords is
// null and the selector is an integer one, else "%s" with the keyword or the text.
// prm_to_msg ends with a row whose selector is 0 and whose references are null.
struct InqFormat {
    MQLONG selector;
    const InqKeyword *keywords;
    const char *format;
};

extern const InqFormat prm_to_msg[];

// The first row of prm_to_msg for selector; with textOnly, the first such row without a
// keyword table. Returns null when there is none.
const InqFormat *find_inq_format(MQLONG selector, int textOnly);

// The keyword of the first row of table whose value equals value, or null.
const char *find_inq_keyword(const InqKeyword *table, MQLONG value);

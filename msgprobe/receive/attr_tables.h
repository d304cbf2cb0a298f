// The tables that turn MQINQ answers into MQSC-style text: prm_to_msg gives each selector its
// display format and, for integer attributes shown as keywords, its keyword table.
#pragma once

#include <cmqc.h>

#include "common/checked_format.h"

// Not constexpr: reached while a row is made, it stops the compilation there (a keyword table
// given to a character attribute).
void inq_keywords_belong_to_integer_attributes();

// One keyword of an integer attribute. A table ends with a row whose keyword is null.
struct InqKeyword {
    MQLONG value;
    const char *keyword;
};

// One selector's display. format takes one argument: "%d" with the value when keywords is
// null and the selector is an integer one, else "%s" with the keyword or the text. A row is
// made at compile time and checked then: its format must take that argument (number or text
// holds it, the other is null), and a character attribute has no keywords.
// prm_to_msg ends with a row whose selector is 0 and whose references are null.
struct InqFormat {
    MQLONG selector;
    const InqKeyword *keywords;
    const char *format;              // as written
    FormatText<int> number;          // format, for an integer attribute shown as its value
    FormatText<const char *> text;   // format, for a keyword or a character attribute

    consteval InqFormat(MQLONG selector_, const InqKeyword *keywords_, const char *format_)
        : selector(selector_), keywords(keywords_), format(format_),
          number(shows_value(selector_, keywords_) ? format_ : nullptr),
          text(shows_value(selector_, keywords_) ? nullptr : format_)
    {
        if (keywords_ != nullptr && !(selector_ >= MQIA_FIRST && selector_ <= MQIA_LAST))
            inq_keywords_belong_to_integer_attributes();
    }

    // Whether selector's row shows the integer value itself (an integer attribute without
    // keywords).
    static constexpr int shows_value(MQLONG selector_, const InqKeyword *keywords_)
    {
        return keywords_ == nullptr && selector_ >= MQIA_FIRST && selector_ <= MQIA_LAST;
    }
};

extern const InqFormat prm_to_msg[];

// The first row of prm_to_msg for selector; with textOnly, the first such row without a
// keyword table. Returns null when there is none.
const InqFormat *find_inq_format(MQLONG selector, int textOnly);

// The keyword of the first row of table whose value equals value, or null.
const char *find_inq_keyword(const InqKeyword *table, MQLONG value);

// Reconciling the primary and the secondary parameter block after a parse.
#include "msgprobe/driver/block_reconcile.h"

#include <type_traits>

static_assert(std::is_same_v<MQLONG, int>, "integer settings are reconciled as int");

namespace {

// How one integer field is brought into line.
enum IntRule {
    RULE_FIRST_SET,  // a non-zero primary value is copied, else a non-zero secondary one
    RULE_ZERO_WINS,  // 0 in either block gives 0 in both
    RULE_ONE_IF_ANY, // non-zero in either gives 1 in both
    RULE_MAX_LEVEL,  // 2 in either gives 2, else 1 in either gives 1
};

struct IntFieldRow {
    int ArgParam::*field;
    IntRule rule;
};

// The integer fields reconciled first, in order; ended by a null row.
const IntFieldRow INT_FIELD_TBL[] = {
    {&ArgParam::threadCount, RULE_FIRST_SET},
    {&ArgParam::connThreadCount, RULE_FIRST_SET},
    {&ArgParam::globalUowMode, RULE_FIRST_SET},
    {&ArgParam::interactive, RULE_ZERO_WINS},
    {&ArgParam::apiTrace, RULE_ONE_IF_ANY},
    {&ArgParam::dumpMode, RULE_MAX_LEVEL},
    {&ArgParam::browseMode, RULE_MAX_LEVEL},
    {&ArgParam::forceBackout, RULE_ONE_IF_ANY},
    {&ArgParam::useConnX, RULE_ONE_IF_ANY},
    {nullptr, RULE_FIRST_SET},
};

// One field of the last group: a text (set when not null) or an integer (set when non-zero).
struct SetFieldRow {
    const char *ArgParam::*text;
    int ArgParam::*number;
};

// The fields where a set primary value wins, else a set secondary one; ended by a null row.
const SetFieldRow SET_FIELD_TBL[] = {
    {&ArgParam::messageText, nullptr},
    {&ArgParam::inputFile, nullptr},
    {&ArgParam::inputDir, nullptr},
    {&ArgParam::outputFile, nullptr},
    {&ArgParam::outputDir, nullptr},
    {nullptr, &ArgParam::msgCount},
    {&ArgParam::stopBefore, nullptr},
    {nullptr, &ArgParam::yieldAfterCall},
    {&ArgParam::fileExtension, nullptr},
    {nullptr, &ArgParam::removeRfh},
    {nullptr, &ArgParam::flushEach},
    {nullptr, nullptr},
};

// Applies rule to the values a (primary) and b (secondary).
void reconcile_int(int *a, int *b, IntRule rule)
{
    switch (rule) {
    case RULE_FIRST_SET:
        if (*a != 0)
            *b = *a;
        else if (*b != 0)
            *a = *b;
        break;
    case RULE_ZERO_WINS:
        if (*a == 0 || *b == 0)
            *a = *b = 0;
        break;
    case RULE_ONE_IF_ANY:
        if (*a != 0 || *b != 0)
            *a = *b = 1;
        break;
    case RULE_MAX_LEVEL:
        if (*a == 2 || *b == 2)
            *a = *b = 2;
        else if (*a == 1 || *b == 1)
            *a = *b = 1;
        break;
    }
}

} // namespace

void reconcile_blocks(ArgParam *primary, ArgParam *secondary)
{
    for (const IntFieldRow *row = INT_FIELD_TBL; row->field != nullptr; ++row)
        reconcile_int(&(primary->*row->field), &(secondary->*row->field), row->rule);
    for (const SetFieldRow *row = SET_FIELD_TBL; row->text != nullptr || row->number != nullptr;
         ++row) {
        if (row->text != nullptr) {
            if (primary->*row->text != nullptr)
                secondary->*row->text = primary->*row->text;
            else if (secondary->*row->text != nullptr)
                primary->*row->text = secondary->*row->text;
        } else {
            reconcile_int(&(primary->*row->number), &(secondary->*row->number), RULE_FIRST_SET);
        }
    }
}

// The choice of msgprobe's run mode after the command line has been read, the syncpoint
// judgements, and the structure versions the chosen settings need.
#include "msgprobe/params/mode_select.h"

#include <cstdio>

#include "msgprobe/params/modes.h"
#include "msgprobe/params/options.h"
#include "msgprobe/receive/attr_modes.h"

void Judge_syncpoint_put(ArgParam *block)
{
    if (block->pmo.Options & MQPMO_SYNCPOINT)
        block->syncpoint = 1;
}

// Returns 1 when the get options of block ask for syncpoint, directly or for a persistent
// message descriptor.
static int get_under_syncpoint(const ArgParam *block)
{
    if (block->gmo.Options & MQGMO_SYNCPOINT)
        return 1;
    return (block->gmo.Options & MQGMO_SYNCPOINT_IF_PERSISTENT) &&
           block->md.Persistence == MQPER_PERSISTENT;
}

void Judge_syncpoint_get(ArgParam *block)
{
    if (get_under_syncpoint(block))
        block->syncpoint = 1;
}

void Judge_syncpoint_getput(ArgParam *getBlock, ArgParam *putBlock)
{
    if (get_under_syncpoint(getBlock) || (putBlock->pmo.Options & MQPMO_SYNCPOINT)) {
        getBlock->syncpoint = 1;
        putBlock->syncpoint = 1;
    }
}

// Sets *version to at least minimum.
static void raise_to(MQLONG *version, MQLONG minimum)
{
    if (*version < minimum)
        *version = minimum;
}

void raise_needed_versions(ArgParam *block, unsigned versionConstants)
{
    if (block->setMpSpec != nullptr && (versionConstants & VERSION_CONST_PMO) == 0)
        raise_to(&block->pmo.Version, MQPMO_VERSION_3);
    if ((block->gmo.Options & MQGMO_PROPERTIES_IN_HANDLE) &&
        (versionConstants & VERSION_CONST_GMO) == 0)
        raise_to(&block->gmo.Version, MQGMO_VERSION_4);
    if ((block->delimiter != nullptr || block->segmentSize != -1) &&
        (block->mdFieldsSet & MD_FIELD_BIT(MD_FIELD_VERSION)) == 0)
        raise_to(&block->md.Version, MQMD_VERSION_2);
}

namespace {

// What a rule does once it applies.
enum RuleAction {
    RULE_FAIL,      // print the rule's message, fail
    RULE_PLAIN,     // the single-block mode, no judgement, no queue copy
    RULE_PUT,       // put judgement, outputQueue := queueName, the single-block mode
    RULE_GET,       // get judgement, inputQueue := queueName, the single-block mode
    RULE_TRANSFER,  // get-and-put judgement, inputQueue := queueName, Queue2Queue
    RULE_SEND_RECEIVE,  // put judgement (primary), get judgement (secondary),
                        // outputQueue := queueName, SendReceive
};

// One rule of the mode choice: when applies(primary) holds, action decides.
struct ModeRule {
    int (*applies)(const ArgParam *p);
    RuleAction action;
    ModeFunction mode;
    PairedModeFunction paired;
    const char *message;  // for RULE_FAIL
};

int has_put_data(const ArgParam *p) { return p->messageText != nullptr || p->messageHex != nullptr; }

// The rules in the order they are tried; the first that applies decides. A distribution list
// (-or) picks its put mode before a queue name is required.
const ModeRule MODE_RULES[] = {
    {[](const ArgParam *p) { return p->qmgrName == nullptr ? 1 : 0; }, RULE_FAIL, nullptr, nullptr,
     "queue manager name(-qm) is required.\n"},
    {[](const ArgParam *p) { return p->inqSpec != nullptr ? 1 : 0; }, RULE_PLAIN, CallMQINQ, nullptr, nullptr},
    {[](const ArgParam *p) { return p->objectRecSpec != nullptr && has_put_data(p) ? 1 : 0; },
     RULE_PUT, PutFromCmdLine, nullptr, nullptr},
    {[](const ArgParam *p) { return p->objectRecSpec != nullptr && p->inputFile != nullptr ? 1 : 0; },
     RULE_PUT, PutFromFile, nullptr, nullptr},
    {[](const ArgParam *p) { return p->objectRecSpec != nullptr && p->inputDir != nullptr ? 1 : 0; },
     RULE_PUT, PutFromDir, nullptr, nullptr},
    {[](const ArgParam *p) { return p->queueName == nullptr ? 1 : 0; }, RULE_FAIL, nullptr, nullptr,
     "faild to select function.\n"},
    {[](const ArgParam *p) { return p->outputQueue != nullptr ? 1 : 0; }, RULE_TRANSFER, nullptr, Queue2Queue, nullptr},
    {[](const ArgParam *p) { return p->inputQueue != nullptr ? 1 : 0; }, RULE_SEND_RECEIVE, nullptr, SendReceive, nullptr},
    {[](const ArgParam *p) { return has_put_data(p); }, RULE_PUT, PutFromCmdLine, nullptr, nullptr},
    {[](const ArgParam *p) { return p->inputFile != nullptr ? 1 : 0; }, RULE_PUT, PutFromFile, nullptr, nullptr},
    {[](const ArgParam *p) { return p->inputDir != nullptr ? 1 : 0; }, RULE_PUT, PutFromDir, nullptr, nullptr},
    {[](const ArgParam *p) { return p->outputFile != nullptr ? 1 : 0; }, RULE_GET, GetToFile, nullptr, nullptr},
    {[](const ArgParam *p) { return p->outputDir != nullptr ? 1 : 0; }, RULE_GET, GetToDir, nullptr, nullptr},
    {[](const ArgParam *p) { return p->setSpec != nullptr ? 1 : 0; }, RULE_PLAIN, CallMQSET, nullptr, nullptr},
    {[](const ArgParam *p) { return p->pcfFile != nullptr ? 1 : 0; }, RULE_PUT, PutFromPcfDef, nullptr, nullptr},
    {[](const ArgParam *) { return 1; }, RULE_GET, GetMQMessage, nullptr, nullptr},
    {nullptr, RULE_FAIL, nullptr, nullptr, nullptr},
};

// Carries out rule on the blocks. Returns the ParseResult.
ParseResult apply_rule(const ModeRule *rule, ArgParam *primary, ArgParam *secondary,
                       PairedModeFunction *paired)
{
    switch (rule->action) {
    case RULE_FAIL:
        fputs(rule->message, stderr);
        return {PARSE_FAILED, nullptr};
    case RULE_PLAIN:
        // Attribute requests are checked whole before anything connects.
        if ((rule->mode == CallMQINQ && check_inq_request(primary) != 0) ||
            (rule->mode == CallMQSET && check_set_request(primary) != 0))
            return {PARSE_FAILED, nullptr};
        break;
    case RULE_PUT:
        Judge_syncpoint_put(primary);
        primary->outputQueue = primary->queueName;
        break;
    case RULE_GET:
        Judge_syncpoint_get(primary);
        primary->inputQueue = primary->queueName;
        break;
    case RULE_TRANSFER:
        Judge_syncpoint_getput(primary, secondary);
        primary->inputQueue = primary->queueName;
        *paired = rule->paired;
        return {PARSE_PAIRED, nullptr};
    case RULE_SEND_RECEIVE:
        Judge_syncpoint_put(primary);
        Judge_syncpoint_get(secondary);
        primary->outputQueue = primary->queueName;
        *paired = rule->paired;
        return {PARSE_PAIRED, nullptr};
    }
    return {PARSE_SINGLE, rule->mode};
}

} // namespace

ParseResult select_mode(ArgParam *primary, ArgParam *secondary, PairedModeFunction *paired)
{
    for (const ModeRule *rule = MODE_RULES; rule->applies != nullptr; ++rule) {
        if (rule->applies(primary))
            return apply_rule(rule, primary, secondary, paired);
    }
    return {PARSE_FAILED, nullptr};  // not reached: the last rule always applies
}

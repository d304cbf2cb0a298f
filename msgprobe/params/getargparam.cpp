// GetArgParam: walks msgprobe's command line once, left to right, writing every setting into
// the current parameter block, then chooses the run mode.
#include "msgprobe/params/getargparam.h"

#include <cstdio>
#include <cstring>

#include "msgprobe/params/const_args.h"
#include "msgprobe/params/mode_select.h"
#include "msgprobe/params/options.h"

namespace {

// The option tables, searched in this order.
const OptionEntry *const OPTION_TABLES[] = {PROGRAM_OPTION_TBL, FIELD_OPTION_TBL, nullptr};

// Constant-name prefixes of the structure versions that no block field records.
struct VersionPrefix {
    const char *prefix;
    unsigned bit;
};
const VersionPrefix VERSION_PREFIXES[] = {
    {"MQPMO_VERSION_", VERSION_CONST_PMO},
    {"MQPMO_CURRENT_VERSION", VERSION_CONST_PMO},
    {"MQGMO_VERSION_", VERSION_CONST_GMO},
    {"MQGMO_CURRENT_VERSION", VERSION_CONST_GMO},
    {nullptr, 0},
};

// Returns the VERSION_CONST_ bit of a version constant argument, or 0.
unsigned version_constant_bit(const char *arg)
{
    for (const VersionPrefix *row = VERSION_PREFIXES; row->prefix != nullptr; ++row) {
        if (strncmp(arg, row->prefix, strlen(row->prefix)) == 0)
            return row->bit;
    }
    return 0;
}

// Applies the constant argument arg to the current block and notes the structure versions it
// gave. Returns OPT_OK or OPT_FAILED (the message has been printed).
int apply_constant(ParseState *st, const char *arg)
{
    if (applyConstantArg(st->current, arg, &st->matchOptionsCleared) != 0)
        return OPT_FAILED;
    st->versionConstants[st->current == st->secondary ? 1 : 0] |= version_constant_bit(arg);
    return OPT_OK;
}

} // namespace

const OptionEntry *find_option(const char *arg)
{
    for (const OptionEntry *const *table = OPTION_TABLES; *table != nullptr; ++table) {
        for (const OptionEntry *row = *table; row->name != nullptr; ++row) {
            if (strcmp(row->name, arg) == 0)
                return row;
        }
    }
    return nullptr;
}

ParseResult GetArgParam(int argc, char **argv, ArgParam *primary, ArgParam *secondary,
                        PairedModeFunction *paired)
{
    if (argc == 1)
        return {PARSE_USAGE, nullptr};

    ParseState st{};
    st.argc = argc;
    st.argv = argv;
    st.primary = primary;
    st.secondary = secondary;
    st.current = primary;

    for (st.index = 1; st.index < argc; st.index++) {
        const char *arg = argv[st.index];
        const OptionEntry *option = find_option(arg);
        if (option == nullptr) {
            if (apply_constant(&st, arg) != OPT_OK)
                return {PARSE_FAILED, nullptr};
            continue;
        }
        const char *value = nullptr;
        if (option->argText != nullptr) {
            if (st.index + 1 >= argc) {
                fprintf(stderr, "Required parameter missing - %s(%s)\n", option->argText,
                        option->name);
                return {PARSE_FAILED, nullptr};
            }
            value = argv[++st.index];
        }
        switch (option->handler(&st, value)) {
        case OPT_OK:
            break;
        case OPT_VERSION:
            return {PARSE_VERSION, nullptr};
        case OPT_VERSION_ALL:
            return {PARSE_VERSION_ALL, nullptr};
        default:
            return {PARSE_FAILED, nullptr};
        }
    }

    raise_needed_versions(primary, st.versionConstants[0]);
    raise_needed_versions(secondary, st.versionConstants[1]);
    return select_mode(primary, secondary, paired);
}

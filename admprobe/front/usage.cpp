// The sub-command tables of both faces with their usage texts, the full usage texts and the
// version text of admprobe.
#include "admprobe/front/usage.h"

#include <cstdio>
#include <cstring>

#include "admprobe/front/app_param.h"

// Holds the command words, usage texts and version strings for both faces of the program, and
// prints the full usage and the version. One name test steers the choice: is_server_face picks the
// table in face_cmd_table, and in print_full_usage it picks the name shown and whether the client
// options appear. The data is constant and the functions keep no state, so they can be called in
// any order. Both tables pair the same words with the same type numbers, so a type means the same
// command whichever table it came from. A row with a null word ends each table, and new rows must
// go before it.
const CmdEntry cmd_tbl[] = {
    {"qmgr", 1,
     "USAGE : admprobe qmgr -qm Qmgr\n\n"},
    {"qms", 23,
     "USAGE : admprobe qms -qm Qmgr\n\n"},
    {"que", 2,
     "USAGE : admprobe que -qm Qmgr [-q Queue]\n\n"},
    {"cque", 3,
     "USAGE : admprobe cque -qm Qmgr [-q Queue] [-cl Cluster]\n\n"},
    {"ques", 4,
     "USAGE : admprobe ques -qm Qmgr [-q Queue]\n\n"},
    {"queh", 5,
     "USAGE : admprobe queh -qm Qmgr [-q Queue]\n\n"},
    {"chl", 6,
     "USAGE : admprobe chl -qm Qmgr [-c Channel]\n\n"},
    {"chs", 7,
     "USAGE : admprobe chs -qm Qmgr [-c Channel] [-cn Connection] [saved]\n\n"},
    {"lsnr", 8,
     "USAGE : admprobe lsnr -qm Qmgr [-ln Listener]\n\n"},
    {"lsst", 9,
     "USAGE : admprobe lsst -qm Qmgr [-ln Listener]\n\n"},
    {"cqmgr", 10,
     "USAGE : admprobe cqmgr -qm Qmgr [-cl Cluster] [-g GenericQmgr]\n\n"},
    {"con", 11,
     "USAGE : admprobe con -qm Qmgr {conn | handle}[-ap ApplTag]\n\n"},
    {"pngm", 12,
     "USAGE : admprobe pngm -qm Qmgr\n\n"},
    {"ping", 13,
     "USAGE : admprobe ping -qm Qmgr -c Channel [-l DataLen(16-32768)]\n\n"},
    {"put", 14,
     "USAGE : admprobe {put | get} {enable | disable} -qm Qmgr -q Queue\n\n"},
    {"get", 15,
     "USAGE : admprobe {put | get} {enable | disable} -qm Qmgr -q Queue\n\n"},
    {"clr", 16,
     "USAGE : admprobe clr -qm Qmgr -q Queue\n\n"},
    {"rst", 17,
     "USAGE : admprobe rst -qm Qmgr -c Channel [-n SeqNo(1-999999999)]\n\n"},
    {"rslv", 18,
     "USAGE : admprobe rslv -qm Qmgr -c Channel {commit | backout}\n\n"},
    {"sta", 19,
     "USAGE : admprobe sta -qm Qmgr -c Channel\n\n"},
    {"stp", 20,
     "USAGE : admprobe stp -qm Qmgr -c Channel [force | term] [inact] [-rm RemoteQmgr] [-cn Connection]\n\n"},
    {"stalsn", 21,
     "USAGE : admprobe stalsn -qm Qmgr -ln Listener\n\n"},
    {"stplsn", 22,
     "USAGE : admprobe stplsn -qm Qmgr -ln Listener\n\n"},
    {"mqsc", 24,
     "USAGE : admprobe mqsc -qm Qmgr {-f MqscFile | -s 'Mqcmd'}\n\n"},
    {nullptr, 0, nullptr},
};

// Same words, types and row order as cmd_tbl, with -x, -ch and -la added to each usage text. The
// type is not the row position: qms is the second row but has type 23, so a row can't be found by
// using its type as an index. put and get share one usage text yet keep separate types, 14 and 15.
const CmdEntry cmd_tbl_c[] = {
    {"qmgr", 1,
     "USAGE : admprobec qmgr -qm Qmgr [-x Connection] [-ch ConnectChannel] [-la LocalAddress]\n\n"},
    {"qms", 23,
     "USAGE : admprobec qms -qm Qmgr [-x Connection] [-ch ConnectChannel] [-la LocalAddress]\n\n"},
    {"que", 2,
     "USAGE : admprobec que -qm Qmgr [-q Queue] [-x Connection] [-ch ConnectChannel] [-la LocalAddress]\n\n"},
    {"cque", 3,
     "USAGE : admprobec cque -qm Qmgr [-q Queue] [-cl Cluster] [-x Connection] [-ch ConnectChannel] [-la LocalAddress]\n\n"},
    {"ques", 4,
     "USAGE : admprobec ques -qm Qmgr [-q Queue] [-x Connection] [-ch ConnectChannel] [-la LocalAddress]\n\n"},
    {"queh", 5,
     "USAGE : admprobec queh -qm Qmgr [-q Queue] [-x Connection] [-ch ConnectChannel] [-la LocalAddress]\n\n"},
    {"chl", 6,
     "USAGE : admprobec chl -qm Qmgr [-c Channel] [-x Connection] [-ch ConnectChannel] [-la LocalAddress]\n\n"},
    {"chs", 7,
     "USAGE : admprobec chs -qm Qmgr [-c Channel] [-cn Connection] [saved] [-x Connection] [-ch ConnectChannel] [-la LocalAddress]\n\n"},
    {"lsnr", 8,
     "USAGE : admprobec lsnr -qm Qmgr [-ln Listener] [-x Connection] [-ch ConnectChannel] [-la LocalAddress]\n\n"},
    {"lsst", 9,
     "USAGE : admprobec lsst -qm Qmgr [-ln Listener] [-x Connection] [-ch ConnectChannel] [-la LocalAddress]\n\n"},
    {"cqmgr", 10,
     "USAGE : admprobec cqmgr -qm Qmgr [-cl Cluster] [-g GenericQmgr] [-x Connection] [-ch ConnectChannel] [-la LocalAddress]\n\n"},
    {"con", 11,
     "USAGE : admprobec con -qm Qmgr {conn | handle}[-ap ApplTag] [-x Connection] [-ch ConnectChannel] [-la LocalAddress]\n\n"},
    {"pngm", 12,
     "USAGE : admprobec pngm -qm Qmgr [-x Connection] [-ch ConnectChannel] [-la LocalAddress]\n\n"},
    {"ping", 13,
     "USAGE : admprobec ping -qm Qmgr -c Channel [-l DataLen(16-32768)] [-x Connection] [-ch ConnectChannel] [-la LocalAddress]\n\n"},
    {"put", 14,
     "USAGE : admprobec {put | get} {enable | disable} -qm Qmgr -q Queue [-x Connection] [-ch ConnectChannel] [-la LocalAddress]\n\n"},
    {"get", 15,
     "USAGE : admprobec {put | get} {enable | disable} -qm Qmgr -q Queue [-x Connection] [-ch ConnectChannel] [-la LocalAddress]\n\n"},
    {"clr", 16,
     "USAGE : admprobec clr -qm Qmgr -q Queue [-x Connection] [-ch ConnectChannel] [-la LocalAddress]\n\n"},
    {"rst", 17,
     "USAGE : admprobec rst -qm Qmgr -c Channel [-n SeqNo(1-999999999)] [-x Connection] [-ch ConnectChannel] [-la LocalAddress]\n\n"},
    {"rslv", 18,
     "USAGE : admprobec rslv -qm Qmgr -c Channel {commit | backout} [-x Connection] [-ch ConnectChannel] [-la LocalAddress]\n\n"},
    {"sta", 19,
     "USAGE : admprobec sta -qm Qmgr -c Channel [-x Connection] [-ch ConnectChannel] [-la LocalAddress]\n\n"},
    {"stp", 20,
     "USAGE : admprobec stp -qm Qmgr -c Channel [force | term] [inact] [-rm RemoteQmgr] [-cn Connection] [-x Connection] [-ch ConnectChannel] [-la LocalAddress]\n\n"},
    {"stalsn", 21,
     "USAGE : admprobec stalsn -qm Qmgr -ln Listener [-x Connection] [-ch ConnectChannel] [-la LocalAddress]\n\n"},
    {"stplsn", 22,
     "USAGE : admprobec stplsn -qm Qmgr -ln Listener [-x Connection] [-ch ConnectChannel] [-la LocalAddress]\n\n"},
    {"mqsc", 24,
     "USAGE : admprobec mqsc -qm Qmgr {-f MqscFile | -s 'Mqcmd'} [-x Connection] [-ch ConnectChannel] [-la LocalAddress]\n\n"},
    {nullptr, 0, nullptr},
};

// The commands of the full usage, each after two blanks and the invoked name.
static const char* const FULL_USAGE_COMMANDS[] = {
    "qmgr -qm Qmgr",
    "qms -qm Qmgr",
    "que -qm Qmgr",
    "cque -qm Qmgr",
    "ques -qm Qmgr",
    "queh -qm Qmgr",
    "chl -qm Qmgr",
    "chs -qm Qmgr",
    "lsnr -qm Qmgr",
    "lsst -qm Qmgr",
    "cqmgr -qm Qmgr",
    "con -qm Qmgr",
    "pngm -qm Qmgr",
    "ping -qm Qmgr -c Channel",
    "{put | get} {enable | disable} -qm Qmgr -q Queue",
    "clr -qm Qmgr -q Queue",
    "rst -qm Qmgr -c Channel",
    "rslv -qm Qmgr -c Channel {commit | backout}",
    "sta -qm Qmgr -c Channel",
    "stp -qm Qmgr -c Channel",
    "stalsn -qm Qmgr -ln Listener",
    "stplsn -qm Qmgr -ln Listener",
    "mqsc -qm Qmgr {-f MqscFile | -s 'Mqcmd'}",
    nullptr,
};

// The adjacent literals join into one string, so each piece needs its own \n or two options would
// run together on one line. Printed for both faces.
static const char FULL_USAGE_OPTIONS[] =
    "-rc : repeat count\n"
    "-i  : repeat interval(sec)\n"
    "-t  : display time\n"
    "-wi : The maximum time(sec) that the MQAI waits for each reply message\n"
    "-cu : UserId\n"
    "-cp : Password\n"
    "-ff : Invoke fflush() each time\n";

// Kept apart from FULL_USAGE_OPTIONS so that print_full_usage can leave the whole block out for
// the server face.
static const char FULL_USAGE_CLIENT_OPTIONS[] =
    "The following parameters are only for client connections with admprobec\n"
    "-x  : Connection Name\n"
    "-ch : Connection Channel\n"
    "-la : LocalAddress\n"
    "-lb : Certificate Label\n"
    "-cs : SSLCipher Spec\n"
    "-er : SSLPeerName\n"
    "-kr : Key Repository\n";

// Closes the usage text of both faces. The example is fixed text, so it reads admprobe even when
// the lines above show admprobec.
static const char FULL_USAGE_SELECT[] =
    "select parameters to display(e.g. admprobe chs .. SUBSTATE MCASTAT)\n"
    "\n";

// Carries its own line end because print_version writes it with fputs, which adds none. The extern
// declaration in usage.h is what gives this const array external linkage; without it the name
// would be local to this source.
const char VERSION_TEXT[] = "version 1.4.0.13 2024.04.05\n";
// Has no line end, unlike VERSION_TEXT: print_version supplies it through its format.
const char LIBRARY_VERSION[] = "version 1.0.0.2 2024.04.05";

// The comparison is exact and case-sensitive, and no directory part is stripped. "admprobe" gives
// 1, while "./admprobe", "admprobec" and "ADMPROBE" give 0, so a caller must pass the bare program
// name to get the server face.
int is_server_face(const char* name)
{
    // The null test has to come first, since strcmp must not be given a null pointer. A null name
    // therefore counts as the client face.
    return name != nullptr && std::strcmp(name, "admprobe") == 0;
}

// Returns a pointer to a static table, never null, which the caller must not free. Walk it until
// word is null, as no row count is supplied.
const CmdEntry* face_cmd_table(const char* name)
{
    return is_server_face(name) ? cmd_tbl : cmd_tbl_c;
}

// Prints in a fixed order: heading, command lines, common options, client options for the client
// face only, then the note on selecting parameters.
void print_full_usage(const char* name)
{
    const int server = is_server_face(name);
    // One of two fixed names is shown, not the argument itself, so a null or unexpected name still
    // prints as admprobec.
    const char* shown = server ? "admprobe" : "admprobec";
    std::fputs("USAGE :\n", stdout);
    // Stops at the null entry, so a command added to the list needs no count changed here.
    for (int i = 0; FULL_USAGE_COMMANDS[i] != nullptr; i++)
        std::printf("  %s %s\n", shown, FULL_USAGE_COMMANDS[i]);
    // fputs writes the text as it stands, so a percent sign added to these texts would not be
    // taken as a format.
    std::fputs(FULL_USAGE_OPTIONS, stdout);
    if (!server)
        std::fputs(FULL_USAGE_CLIENT_OPTIONS, stdout);
    std::fputs(FULL_USAGE_SELECT, stdout);
}

// Prints two lines; the second puts the word library before LIBRARY_VERSION, which itself starts
// with "version".
void print_version()
{
    std::fputs(VERSION_TEXT, stdout);
    std::printf("library %s\n", LIBRARY_VERSION);
}

// qmgrctl's usage text, and the error-line helpers all commands share.
#include "qmgr/ctl/ctl.h"

#include <cstdarg>
#include <cstdio>

// The caller chooses the stream, so the same text can serve as requested help or as part of an
// error.
void ctl_usage(FILE* to)
{
    // The adjacent literals form one string. fputs writes it as it is, so a percent sign here
    // would need no doubling. The defaults quoted in it are copies: 30 seconds is set in ctl_start
    // and 60 in ctl_stop, and a change there has to be repeated here.
    fputs("usage: qmgrctl <command> [arguments]\n"
          "\n"
          "commands:\n"
          "  create NAME [--port N] [--dlq QUEUE] [--default] [--ibm-default-chlauth]\n"
          "                          create a queue manager with its SYSTEM objects; its TCP\n"
          "                          listener (port 1414 unless --port) starts with it;\n"
          "                          --ibm-default-chlauth: IBM's default channel rules\n"
          "  start NAME [--timeout SECONDS]\n"
          "                          start qmgrd and wait until it answers (default 30 s)\n"
          "  stop NAME [--immediate] [--reconnect] [--timeout SECONDS]\n"
          "                          controlled stop (connections may end first), or immediate;\n"
          "                          after SECONDS (default 60) a controlled stop becomes immediate;\n"
          "                          --reconnect makes reconnectable clients reconnect\n"
          "  delete NAME             delete a queue manager that is not running\n"
          "  status [NAME]           one line per queue manager: name, running or stopped,\n"
          "                          pid (or -), port of its default listener, 'default' if marked\n"
          "  mqsc NAME [-f FILE]     run MQSC commands from FILE or standard input\n"
          "  passwd NAME USER [--stdin]\n"
          "                          set a user's password for client connections, read from the\n"
          "                          terminal or with --stdin from one line of standard input;\n"
          "                          the first password turns client authentication on\n"
          "  salvage NAME            rebuild a damaged database of a stopped queue manager from\n"
          "                          what is still readable; the damaged file is kept beside it\n"
          "  cmdserver start|stop|status NAME\n"
          "                          start, stop or show the command server of a running queue\n"
          "                          manager (it starts with the queue manager unless SCMDSERV is\n"
          "                          MANUAL)\n"
          "  help                    show this text\n"
          "  --version               show the version\n"
          "\n"
          "Queue managers live in $QMGR_HOME (default ~/.local/share/qmgr).\n"
          "\n"
          "exit status:\n"
          "  0 success              1 failure               2 usage error\n"
          "  3 no such queue manager                       4 queue manager not running\n"
          "  5 wrong state (exists, running)               6 some MQSC commands failed\n"
          "  status NAME exits 0 when the queue manager runs and 4 when it does not.\n",
          to);
}

// Hands back the status it was given, so a command can report and leave in one statement, as in
// return ctl_error(CTL_STATE, ...). The status itself is not printed.
int ctl_error(int status, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    fputs("qmgrctl: ", stderr);
    // fmt is read as a printf format, so names and other outside text must be passed as arguments,
    // not as fmt itself.
    vfprintf(stderr, fmt, ap);
    // The line end is added here, so callers leave it out of their message.
    fputc('\n', stderr);
    va_end(ap);
    return status;
}

// Works like ctl_error with the status fixed to CTL_USAGE. For the option -x, ctl_start gets the
// line "qmgrctl: unknown option '-x' for start (qmgrctl help shows the usage)".
int ctl_usage_error(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    fputs("qmgrctl: ", stderr);
    vfprintf(stderr, fmt, ap);
    // Written with fputs after the formatted part, so the hint stays on the same line as the
    // message.
    fputs(" (qmgrctl help shows the usage)\n", stderr);
    va_end(ap);
    return CTL_USAGE;
}

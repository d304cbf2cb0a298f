// Prints the current depth of one queue, so that bench/run.sh counts only messages that
// really arrived or left:  bench_qdepth QMGR QUEUE
// Exit status 0 with the depth on standard output, 1 with the reason code on standard error.
#include "bench/bench_mqi.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: bench_qdepth QMGR QUEUE\n");
        return 2;
    }
    BenchConn conn;
    if (bench_connect(argv[1], "", "", &conn) != 0) {
        fprintf(stderr, "bench_qdepth: MQCONN failed, reason %d\n", static_cast<int>(conn.reason));
        return 1;
    }
    MQLONG depth = 0, reason = MQRC_NONE;
    int rc = bench_depth(conn.hconn, argv[2], &depth, &reason);
    MQLONG discCc, discReason;
    MQDISC(&conn.hconn, &discCc, &discReason);
    if (rc != 0) {
        fprintf(stderr, "bench_qdepth: MQINQ of %s failed, reason %d\n", argv[2], static_cast<int>(reason));
        return 1;
    }
    printf("%d\n", static_cast<int>(depth));
    return 0;
}

// Connecting, opening and inquiring for the benchmark MQI programs.
#include "bench/bench_mqi.h"

#include <cmqxc.h>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <set>
#include <unistd.h>

// Copies text into a blank-free, NUL-padded MQ character field of size len.
static void bm_field(char* field, size_t len, const std::string& text)
{
    // Clearing first gives the NUL padding for short text and leaves nothing of the field's
    // earlier content behind.
    memset(field, 0, len);
    // Text longer than the field is cut without notice: a 50-character name in a 48-byte field
    // loses its last 2. Text of exactly len bytes leaves no NUL, so the field must be read by
    // length.
    memcpy(field, text.data(), text.size() < len ? text.size() : len);
}

int bench_connect(const std::string& qm, const std::string& connName, const std::string& channel,
                  BenchConn* conn)
{
    MQCHAR48 name;
    bm_field(name, sizeof name, qm);
    MQLONG cc = MQCC_OK;
    if (connName.empty()) {
        MQCONN(name, &conn->hconn, &cc, &conn->reason);
    } else {
        MQCD cd = {MQCD_CLIENT_CONN_DEFAULT};
        MQCNO cno = {MQCNO_DEFAULT};
        bm_field(cd.ChannelName, sizeof cd.ChannelName, channel);
        bm_field(cd.ConnectionName, sizeof cd.ConnectionName, connName);
        // ClientConnPtr belongs to version 2 of MQCNO; with the default version 1 it would be
        // ignored.
        cno.Version = MQCNO_VERSION_2;
        cno.Options = MQCNO_CLIENT_BINDING;
        cno.ClientConnPtr = &cd;
        MQCONNX(name, &cno, &conn->hconn, &cc, &conn->reason);
    }
    // A warning counts as connected, and conn->reason then holds the warning's reason.
    return cc == MQCC_FAILED ? 1 : 0;
}

MQHOBJ bench_open(MQHCONN hconn, const std::string& q, MQLONG options, MQLONG* reason)
{
    MQOD od = {MQOD_DEFAULT};
    bm_field(od.ObjectName, sizeof od.ObjectName, q);
    MQHOBJ hobj = MQHO_UNUSABLE_HOBJ;
    MQLONG cc;
    MQOPEN(hconn, &od, options, &hobj, &cc, reason);
    // On success the caller owns the handle and must close it, as bench_depth does.
    return cc == MQCC_FAILED ? MQHO_UNUSABLE_HOBJ : hobj;
}

int bench_depth(MQHCONN hconn, const std::string& q, MQLONG* depth, MQLONG* reason)
{
    MQHOBJ hobj = bench_open(hconn, q, MQOO_INQUIRE | MQOO_FAIL_IF_QUIESCING, reason);
    if (hobj == MQHO_UNUSABLE_HOBJ)
        return 1;
    MQLONG selector = MQIA_CURRENT_Q_DEPTH;
    MQLONG cc;
    MQINQ(hconn, hobj, 1, &selector, 1, depth, 0, nullptr, &cc, reason);
    MQLONG closeCc, closeReason;
    // The close has its own code and reason variables so that it can't overwrite the MQINQ result
    // returned to the caller.
    MQCLOSE(hconn, &hobj, MQCO_NONE, &closeCc, &closeReason);
    // Stricter than bench_open: a warning from MQINQ is a failure here.
    return cc == MQCC_OK ? 0 : 1;
}

// Adds the socket inodes of one /proc/net table (tcp or tcp6) to *inodes.
static void bm_tcp_inodes(const char* table, std::set<unsigned long>* inodes)
{
    std::ifstream in(table);
    std::string line;
    std::getline(in, line); // column titles
    while (std::getline(in, line)) {
        // sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...
        char fields[10][80];
        unsigned long inode = 0;
        // All ten conversions must match, so a short line is skipped. Each width of 79 leaves room
        // for the NUL.
        if (sscanf(line.c_str(), "%79s %79s %79s %79s %79s %79s %79s %79s %79s %lu", fields[0], fields[1],
                   fields[2], fields[3], fields[4], fields[5], fields[6], fields[7], fields[8], &inode) == 10)
            inodes->insert(inode);
    }
}

int bench_holds_tcp_socket()
{
    std::set<unsigned long> tcp;
    bm_tcp_inodes("/proc/net/tcp", &tcp);
    bm_tcp_inodes("/proc/net/tcp6", &tcp);
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return 0;
    int found = 0;
    while (dirent* e = readdir(dir)) {
        char path[300], target[128];
        snprintf(path, sizeof path, "/proc/self/fd/%s", e->d_name);
        // readlink adds no NUL, hence the byte held back for it. Entries that aren't links, such
        // as "." and "..", fail and are skipped.
        ssize_t n = readlink(path, target, sizeof target - 1);
        if (n <= 0)
            continue;
        target[n] = '\0';
        unsigned long inode;
        // Other socket kinds have the same link form, so the inode must also be in the TCP tables.
        if (sscanf(target, "socket:[%lu]", &inode) == 1 && tcp.count(inode) != 0)
            found = 1;
    }
    closedir(dir);
    return found;
}

// The end-to-end test fixture: temporary QMGR_HOME, queue-manager creation, qmgrd start and
// stop, and the output masks.
#include "tests/support/qm_fixture.h"

#include "qmgr/engine/objects.h"
#include "qmgr/wire/ctl_request.h"
#include "qmgr/wire/paths.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <regex>
#include <signal.h>
#include <sstream>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// Sleeps for a short poll step (not a wait for an event: a step of a bounded poll loop).
void fixture_poll_step()
{
    // Five million nanoseconds is 5 ms. The loops in start (6000 rounds) and wait (12000 rounds)
    // get their 30 and 60 seconds from this step, so changing it changes both limits.
    struct timespec ts = {0, 5 * 1000 * 1000};
    nanosleep(&ts, nullptr);
}

// Returns 1 for a refused path, otherwise what run_program returns, which says whether rm could be
// run and not how rm ended.
int fixture_remove_tree(const std::string& dir)
{
    // The constructor's template puts qmtest in each home it makes, such as /tmp/qmtest.Ab12Cd, so
    // a real home passes and an empty or unrelated path stops here.
    if (dir.size() < 8 || dir.find("qmtest") == std::string::npos)
        return 1;  // never remove anything we did not make
    RunResult r;
    RunOptions o;
    return run_program("/bin/rm", {"-rf", dir}, o, &r);
}

// Accepts an entry of any type, which start relies on because it asks about a socket. A stat that
// fails for whatever reason counts as absent.
int fixture_file_exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

// A failure cannot be returned from here: it leaves home_ empty and the reason in error_, and
// create then refuses to go on.
QmFixture::QmFixture(const std::string& binDir) : binDir_(binDir)
{
    const char* tmp = getenv("TMPDIR");
    std::string base = (tmp != nullptr && tmp[0] != '\0') ? tmp : "/tmp";
    std::string templ = base + "/qmtest.XXXXXX";
    // mkdtemp overwrites the X characters in place, so it needs a writable copy that ends in a
    // null byte.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) {
        error_ = "mkdtemp failed: " + std::string(strerror(errno));
        return;
    }
    home_ = buf.data();
    chmod(home_.c_str(), 0700);
    export_home();
}

// The order matters: qmgrd is stopped first so that its log is complete and nothing uses the
// directory, the log is read while it still exists, and the tree goes last.
QmFixture::~QmFixture()
{
    if (pid_ > 0)
        stop();
    if (::testing::Test::HasFailure() && !qmName_.empty()) {
        std::string text = log();
        fprintf(stderr, "---- qmgrd.log of %s ----\n%s---- end of log ----\n", qmName_.c_str(), text.c_str());
    }
    if (!home_.empty())
        fixture_remove_tree(home_);
}

void QmFixture::export_home() const { setenv("QMGR_HOME", home_.c_str(), 1); }

RunOptions QmFixture::run_options() const
{
    RunOptions o;
    o.env.push_back("QMGR_HOME=" + home_);
    o.unset = {"MQSERVER", "MQCHLLIB", "MQCHLTAB", "MQCCDTURL"};
    return o;
}

int QmFixture::create(const std::string& qmName, int makeDefault, int listenerPort)
{
    if (home_.empty())
        return 1;
    // The environment belongs to the whole process, so another fixture may have pointed QMGR_HOME
    // at its own directory since the constructor ran.
    export_home();
    qmName_ = qmName;
    // Tests never depend on a fixed port: without one of its own the listener gets a free one.
    if (listenerPort <= 0)
        listenerPort = free_port();
    std::string ctl = bin("qmgrctl");
    if (access(ctl.c_str(), X_OK) == 0) {
        std::vector<std::string> args = {"create", qmName};
        // free_port gives -1 when it finds no port; the option is then left out and the choice
        // falls to qmgrctl.
        if (listenerPort > 0) {
            args.push_back("--port");
            args.push_back(std::to_string(listenerPort));
        }
        RunResult r;
        // Two failures meet here: the program could not be started, which leaves status at -1, or
        // it ran and returned a nonzero status.
        if (run_program(ctl, args, run_options(), &r) != 0 || r.status != 0) {
            error_ = "qmgrctl create failed (" + std::to_string(r.status) + "): " + r.out + r.err;
            return 1;
        }
    } else {
        std::string dir = qmpath_dir(qmName);
        if (mkdir(dir.c_str(), 0700) != 0) {
            error_ = "mkdir " + dir + ": " + strerror(errno);
            return 1;
        }
        QmObjectStore* store = nullptr;
        std::string err;
        if (qmobj_open(qmpath_db(qmName), 1, &store, &err) != 0) {
            error_ = "qmobj_open: " + err;
            return 1;
        }
        QmCreateOptions opts;
        opts.qmName = qmName;
        if (listenerPort > 0)
            opts.listenerPort = listenerPort;
        int rc = qmobj_create_defaults(store, opts, &err);
        // Closed before rc is looked at, so the store is released on success and failure alike,
        // and is no longer held here when qmgrd starts.
        qmobj_close(store);
        if (rc != 0) {
            error_ = "qmobj_create_defaults: " + err;
            return 1;
        }
    }
    if (makeDefault) {
        std::ofstream f(qmpath_default_file());
        f << qmName << "\n";
    }
    return 0;
}

int QmFixture::start(const std::string& qmName, const std::vector<std::string>& extraArgs)
{
    std::string name = qmName.empty() ? qmName_ : qmName;
    export_home();
    qmName_ = name;
    std::vector<std::string> args = {name};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // This file lies in the queue manager's own directory, so create must have made that directory
    // first. log reads the file back later.
    std::string out = qmpath_dir(name) + "/qmgrd.out";
    pid_ = spawn_program(bin("qmgrd"), args, run_options(), out);
    if (pid_ < 0) {
        error_ = "cannot start qmgrd";
        return 1;
    }
    // Poll until it answers on its socket, or ends, for at most 30 seconds.
    for (int i = 0; i < 6000; i++) {
        std::string err;
        // A socket file alone proves little, since a killed qmgrd may leave one behind; the ping
        // decides. Testing for the file first avoids pointless connection attempts.
        if (fixture_file_exists(qmpath_socket(name)) && wire_ctl_ping(name, &err) == 0)
            return 0;
        // With nohang set, -1 means no status yet. A real status is zero or more, so even a clean
        // exit with 0 during startup counts as a failed start.
        int st = wait_program(pid_, 1);
        if (st >= 0) {
            // Once reaped, the pid may be given to another process, so it is forgotten before the
            // destructor or signal could use it.
            pid_ = -1;
            std::ifstream f(out);
            std::stringstream ss;
            ss << f.rdbuf();
            error_ = "qmgrd ended with status " + std::to_string(st) + ": " + ss.str();
            return 1;
        }
        fixture_poll_step();
    }
    error_ = "qmgrd did not accept connections";
    kill9();
    return 1;
}

void QmFixture::signal(int sig)
{
    if (pid_ > 0)
        kill(pid_, sig);
}

int QmFixture::wait()
{
    if (pid_ <= 0)
        return -1;
    // Bounded: a controlled stop ends connections after its own time-out.
    for (int i = 0; i < 12000; i++) {
        int st = wait_program(pid_, 1);
        if (st >= 0) {
            pid_ = -1;
            return st;
        }
        fixture_poll_step();
    }
    // Reached after about 60 seconds. The second wait blocks until the child is reaped, and a
    // caller normally sees 137 (128 + 9) for this forced end.
    kill(pid_, SIGKILL);
    int st = wait_program(pid_, 0);
    pid_ = -1;
    return st;
}

int QmFixture::stop()
{
    if (pid_ <= 0)
        return -1;
    kill(pid_, SIGTERM);
    return wait();
}

int QmFixture::stop_now()
{
    if (pid_ <= 0)
        return -1;
    kill(pid_, SIGINT);
    return wait();
}

int QmFixture::stop_reconnect(int immediate)
{
    if (pid_ <= 0)
        return -1;
    union sigval value;
    value.sival_int = 1;
    sigqueue(pid_, immediate ? SIGINT : SIGTERM, value);
    return wait();
}

int QmFixture::kill9()
{
    if (pid_ <= 0)
        return -1;
    kill(pid_, SIGKILL);
    wait_program(pid_, 0);
    pid_ = -1;
    return 0;
}

// Joins qmgrd.log with the output captured in qmgrd.out, in that order. A file that cannot be
// opened adds nothing.
std::string QmFixture::log() const
{
    if (qmName_.empty())
        return "";
    std::ifstream f(home_ + "/" + qmName_ + "/qmgrd.log");
    std::stringstream ss;
    ss << f.rdbuf();
    std::ifstream o(home_ + "/" + qmName_ + "/qmgrd.out");
    std::stringstream so;
    so << o.rdbuf();
    return ss.str() + so.str();
}

// Ports are taken from below the system's ephemeral range, where neither a bind to port 0 nor
// the local end of an outgoing connection (both of which the system picks from that range) can
// take one between this choice and qmgrd's bind. Among tests running at the same time a port
// is reserved by a lock file that this process holds until it ends (the descriptor is kept
// open on purpose), so two tests never choose the same port; and it must still be free to
// bind, as a process outside the tests may hold it.
int QmFixture::free_port()
{
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    int ephemeralLow = 32768;
    if (FILE* f = fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        int lo = 0, hi = 0;
        if (fscanf(f, "%d %d", &lo, &hi) == 2 && lo > 0)
            ephemeralLow = lo;
        fclose(f);
    }
    const int low = 10000;
    const int span = ephemeralLow - 1 - low;
    if (span < 1000)
        return -1;
    const char* tmp = getenv("TMPDIR");
    std::string dir = std::string((tmp != nullptr && tmp[0] != '\0') ? tmp : "/tmp") + "/qmgr-test-ports";
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)
        return -1;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u ^ static_cast<unsigned>(now.tv_nsec);
    for (int attempt = 0; attempt < 4000; attempt++) {
        seed = seed * 1103515245u + 12345u;
        int port = low + static_cast<int>((seed >> 8) % static_cast<unsigned>(span));
        std::string path = dir + "/" + std::to_string(port);
        int lockFd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lockFd < 0)
            continue;
        if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
            close(lockFd);
            continue;
        }
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in a;
        memset(&a, 0, sizeof a);
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        int one = 1;
        // As qmgrd binds it: a connection of an earlier test still in TIME_WAIT does not count.
        int bound = fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0 &&
                    bind(fd, reinterpret_cast<struct sockaddr*>(&a), sizeof a) == 0;
        if (fd >= 0)
            close(fd);
        if (bound)
            return port;  // lockFd stays open: the reservation lasts as long as this process
        close(lockFd);
    }
    return -1;
}

std::string mask_regex(const std::string& text, const std::string& pattern, const std::string& replacement)
{
    return std::regex_replace(text, std::regex(pattern), replacement);
}

std::string mask_log_stamps(const std::string& text)
{
    // The closing bracket is not part of the pattern, so text after the nanoseconds survives:
    // "[24/01/02 03:04:05.123456789]" becomes "[TIMESTAMP]".
    return mask_regex(text, R"(\[\d\d/\d\d/\d\d \d\d:\d\d:\d\d\.\d{9})", "[TIMESTAMP");
}

// Matches have no word boundary: 96 digits in a row give two masks, and 50 digits give one mask
// followed by the last two digits.
std::string mask_hex_ids(const std::string& text) { return mask_regex(text, "[0-9A-Fa-f]{48}", "<ID48>"); }

std::string mask_elapsed(const std::string& text)
{
    return mask_regex(text, R"(Elapsed time = [0-9.]+ sec)", "Elapsed time = <ELAPSED> sec");
}

std::string mask_pids(const std::string& text)
{
    // Group 1 is the prefix that stays: "pid=", "pid " or "PID(".
    std::string t = mask_regex(text, R"(((pid[= ]|PID[(]))\d+)", "$1<PID>");
    // The second pass masks any number standing alone in brackets: "PID(77) [5]" becomes
    // "PID(<PID>) [<PID>]".
    return mask_regex(t, R"(\[\d+\])", "[<PID>]");
}

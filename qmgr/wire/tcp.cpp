// TCP connect and listen for client bindings, with the options every stream gets.
#include "qmgr/wire/tcp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

// Turns off the delay that collects small writes, so a short request goes out at once, and turns
// on probes that notice a vanished peer. Results are ignored: the socket still works without
// either option.
void wire_tcp_tune(int fd)
{
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
}

// Binds fd to the local address and a port of its range. Returns 0, or an errno.
static int wire_bind_local(int fd, int family, const WireLocalAddress& local)
{
    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    // Without a high port the range is a single port: 5000 and 0 try only 5000, while 5000 and
    // 5002 try three. A low port of 0 lets the system choose.
    int low = local.lowPort, high = local.highPort > 0 ? local.highPort : local.lowPort;
    int last = EADDRNOTAVAIL;
    for (int port = low; port <= high; port++) {
        std::string service = std::to_string(port);
        struct addrinfo* res = nullptr;
        // The family is that of the remote address, since a socket cannot bind to an address of
        // another family. An empty host with AI_PASSIVE means every local interface.
        if (getaddrinfo(local.host.empty() ? nullptr : local.host.c_str(), service.c_str(), &hints, &res) != 0)
            return EADDRNOTAVAIL;
        int rc = bind(fd, res->ai_addr, res->ai_addrlen);
        // Saved at once because freeaddrinfo may change errno; it means something only when bind
        // failed.
        last = errno;
        freeaddrinfo(res);
        if (rc == 0)
            return 0;
    }
    return last;
}

// Tries the resolved addresses in turn and returns the first connected socket, which the caller
// must close, or -1 with the last failure in *err. *refused becomes 0 when binding to the local
// address fails.
int wire_connect_tcp(const WireHostPort& to, const WireLocalAddress& local, std::string* err, int* refused)
{
    *refused = 1;
    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    std::string service = std::to_string(to.port);
    struct addrinfo* res = nullptr;
    int gai = getaddrinfo(to.host.c_str(), service.c_str(), &hints, &res);
    if (gai != 0) {
        *err = "cannot resolve " + to.host + ": " + gai_strerror(gai);
        return -1;
    }
    int fd = -1;
    *err = "no address for " + to.host;
    for (struct addrinfo* a = res; a != nullptr; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            *err = std::string("socket: ") + strerror(errno);
            continue;
        }
        if (!local.host.empty() || local.lowPort > 0) {
            int e = wire_bind_local(fd, a->ai_family, local);
            if (e != 0) {
                *err = "cannot bind to local address: " + std::string(strerror(e));
                *refused = 0;
                close(fd);
                // Resetting fd after each close keeps a closed descriptor from being returned when
                // no further address succeeds.
                fd = -1;
                continue;
            }
        }
        int rc;
        do {
            rc = connect(fd, a->ai_addr, a->ai_addrlen);
        } while (rc < 0 && errno == EINTR);
        if (rc == 0) {
            *refused = 1;
            break;
        }
        *err = to.host + "(" + service + "): " + strerror(errno);
        *refused = 1;
        close(fd);
        fd = -1;
    }
    freeaddrinfo(res);
    if (fd >= 0)
        wire_tcp_tune(fd);
    return fd;
}

// Returns a listening socket owned by the caller, or -1 with *err set. Only the first resolved
// address is used.
int wire_listen_tcp(const std::string& host, int port, int backlog, std::string* err)
{
    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    std::string service = std::to_string(port);
    struct addrinfo* res = nullptr;
    // An empty host listens on loopback only, so accepting remote clients takes an explicit host.
    const char* node = host.empty() ? "127.0.0.1" : host.c_str();
    int gai = getaddrinfo(node, service.c_str(), &hints, &res);
    if (gai != 0) {
        *err = std::string("cannot resolve ") + node + ": " + gai_strerror(gai);
        return -1;
    }
    int fd = socket(res->ai_family, res->ai_socktype | SOCK_CLOEXEC, res->ai_protocol);
    if (fd < 0) {
        *err = std::string("socket: ") + strerror(errno);
        freeaddrinfo(res);
        return -1;
    }
    int one = 1;
    // Has to be set before bind; it lets a restarted listener take its port while old connections
    // linger in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, res->ai_addr, res->ai_addrlen) != 0 || listen(fd, backlog > 0 ? backlog : SOMAXCONN) != 0) {
        *err = std::string("cannot listen on ") + node + "(" + service + "): " + strerror(errno);
        close(fd);
        freeaddrinfo(res);
        return -1;
    }
    freeaddrinfo(res);
    return fd;
}

// Returns an empty string and port 0 when the peer cannot be determined, for instance after it has
// disconnected.
std::string wire_peer_address(int fd, int* port)
{
    *port = 0;
    struct sockaddr_storage ss;
    socklen_t len = sizeof ss;
    if (getpeername(fd, reinterpret_cast<struct sockaddr*>(&ss), &len) != 0)
        return "";
    char host[NI_MAXHOST], serv[NI_MAXSERV];
    // The numeric flags avoid a name lookup, which could block.
    if (getnameinfo(reinterpret_cast<struct sockaddr*>(&ss), len, host, sizeof host, serv, sizeof serv,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "";
    *port = atoi(serv);
    std::string h = host;
    // An IPv4 peer on a dual-stack socket shows as its IPv4 address.
    if (h.rfind("::ffff:", 0) == 0 && h.find('.') != std::string::npos)
        h = h.substr(7);
    return h;
}

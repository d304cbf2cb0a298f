// Reading the password of `qmgrctl passwd`: from the terminal without echo, or one line of
// standard input.
#include "qmgr/ctl/ctl.h"

#include "qmgr/engine/auth.h"

#include <openssl/crypto.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

// Reads one line from fd into *out, up to AUTH_MAX_PASSWORD + 1 bytes (room reserved first, so
// that no copy of the password is left behind by a growing string). Returns 0 when a line (or
// the end of input after some text) was read, 1 at an end of input before any text.
static int ctl_read_line(int fd, std::string* out)
{
    out->clear();
    out->reserve(AUTH_MAX_PASSWORD + 1);
    char c;
    int any = 0;
    for (;;) {
        ssize_t n = read(fd, &c, 1);
        if (n <= 0)
            return any ? 0 : 1;
        any = 1;
        if (c == '\n')
            return 0;
        if (out->size() <= AUTH_MAX_PASSWORD)
            out->push_back(c);
    }
}

int ctl_read_password(int fromStdin, std::string* password, std::string* err)
{
    int rc;
    if (fromStdin) {
        rc = ctl_read_line(0, password);
    } else {
        int fd = open("/dev/tty", O_RDWR | O_NOCTTY);
        if (fd < 0) {
            *err = "no terminal to read the password from (use --stdin)";
            return 1;
        }
        struct termios old, quiet;
        int haveTerm = tcgetattr(fd, &old) == 0;
        if (haveTerm) {
            quiet = old;
            quiet.c_lflag &= ~(tcflag_t)ECHO;
            tcsetattr(fd, TCSAFLUSH, &quiet);
        }
        static const char prompt[] = "Password: ";
        (void)!write(fd, prompt, sizeof prompt - 1);
        rc = ctl_read_line(fd, password);
        (void)!write(fd, "\n", 1);
        if (haveTerm)
            tcsetattr(fd, TCSAFLUSH, &old);
        close(fd);
    }
    if (rc) {
        *err = "no password given";
        return 1;
    }
    if (!password->empty() && password->back() == '\r')
        password->pop_back();
    if (password->empty()) {
        *err = "the password is empty";
        return 1;
    }
    if (password->size() > AUTH_MAX_PASSWORD) {
        OPENSSL_cleanse(&(*password)[0], password->size());
        password->clear();
        *err = "the password is longer than 256 characters";
        return 1;
    }
    return 0;
}

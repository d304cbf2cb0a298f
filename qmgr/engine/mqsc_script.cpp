// Runs a whole MQSC script as an administrator's console does: joins continuation lines,
// skips comments and blank lines, echoes each command with its number, runs it, and ends
// with one summary line.
//
// Line rules: a line whose first character is '*' is a comment; a line ending in '+'
// continues with the next line's first non-blank character, one ending in '-' with the next
// line's first character; the word END on its own stops the script.
#include "qmgr/engine/mqsc_internal.h"

#include <cstdio>
#include <new>

namespace {

// The longest script line considered; longer lines are cut there.
constexpr size_t kMaxLine = 65536;

std::string rtrim(const std::string& s)
{
    size_t e = s.size();
    while (e > 0 && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) e--;
    return s.substr(0, e);
}

std::string ltrim(const std::string& s)
{
    size_t b = 0;
    while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) b++;
    return s.substr(b);
}

int is_end(const std::string& cmd)
{
    std::string t = ltrim(rtrim(cmd));
    while (!t.empty() && t.back() == ';') t.pop_back();
    if (t.size() != 3) return 0;
    return (t[0] | 0x20) == 'e' && (t[1] | 0x20) == 'n' && (t[2] | 0x20) == 'd';
}

}  // namespace

int mqsc_run_script(MqscSession* session, const std::string& text, std::string* out, int* failed)
{
    int read = 0, bad = 0;
    try {
        std::string pending;  // a command being joined from continuation lines
        int joining = 0;      // 1: '+' (skip leading blanks of the next line), 2: '-'
        size_t pos = 0;
        auto run = [&](const std::string& cmd) {
            read++;
            char head[32];
            snprintf(head, sizeof head, "%6d : ", read);
            out->append(head);
            out->append(cmd);
            out->push_back('\n');
            if (mqsc_run_command(session, cmd, out)) bad++;
        };
        while (pos < text.size()) {
            size_t nl = text.find('\n', pos);
            size_t end = nl == std::string::npos ? text.size() : nl;
            std::string line = text.substr(pos, std::min(end - pos, kMaxLine));
            pos = nl == std::string::npos ? text.size() : nl + 1;
            if (!line.empty() && line[0] == '*' && !joining) continue;
            line = rtrim(line);
            if (joining == 1) line = ltrim(line);
            int cont = 0;
            if (!line.empty() && line.back() == '+') cont = 1;
            else if (!line.empty() && line.back() == '-') cont = 2;
            if (cont) line.pop_back();
            if (joining) {
                pending += line;
            } else {
                if (ltrim(line).empty() && !cont) continue;
                pending = line;
            }
            joining = cont;
            if (joining) continue;
            std::string cmd = ltrim(pending);
            pending.clear();
            if (cmd.empty()) continue;
            if (is_end(cmd)) break;
            run(cmd);
        }
        if (joining && !ltrim(pending).empty()) run(ltrim(pending));
        mqsc_msg(out, MSG_SUMMARY, read, read - bad, bad);
    } catch (const std::bad_alloc&) {
        bad++;
        mqsc_msg(out, MSG_STORE, "out of memory");
    }
    *failed = bad;
    return bad ? 1 : 0;
}

// Reads the client configuration file named by $MQCLNTCF once per process.
#include "qmgr/client/client_ini.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

const WireClientIni& cl_client_ini()
{
    static WireClientIni ini;
    static std::once_flag once;
    std::call_once(once, [] {
        const char* path = getenv("MQCLNTCF");
        if (path == nullptr || path[0] == '\0')
            return;
        std::ifstream in(path);
        if (!in)
            return;
        std::ostringstream text;
        // A configuration file is small: read at most 1 MB of it.
        char buf[4096];
        size_t total = 0;
        while (in && total < (1u << 20)) {
            in.read(buf, sizeof buf);
            text.write(buf, in.gcount());
            total += static_cast<size_t>(in.gcount());
        }
        wire_parse_client_ini(text.str(), &ini);
    });
    return ini;
}

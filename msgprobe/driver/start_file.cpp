// The start file (-sf): polled until it can be opened, so that processes started together
// begin their work at the moment the file is created.
#include "msgprobe/driver/start_file.h"

#include <cstdio>
#include <unistd.h>

void wait_for_start_file(const char *path)
{
    if (path == nullptr)
        return;
    for (;;) {
        FILE *file = fopen(path, "r");
        if (file != nullptr) {
            fclose(file);
            return;
        }
        usleep(1000);
    }
}

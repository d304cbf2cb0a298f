// The file and directory sides of the two-queue workers, over the put-from-file and
// get-to-file workers.
#include "msgprobe/receive/relay_io.h"

#include <cerrno>
#include <cstdio>
#include <new>

#include "common/console.h"
#include "msgprobe/receive/save_file.h"
#include "msgprobe/send/put_file.h"

// Keeps one input file or directory walk open across the cycles of a transfer and picks the worker
// that puts or saves each message. The source starts empty; the first relay_put_source call opens
// what the block names, and later calls reuse it. relay_source_init must run before the first put
// and relay_source_close after the last, since the source owns both pointers.
void relay_source_init(RelaySource *source)
{
    source->file = nullptr;
    source->walk = nullptr;
}

void relay_source_close(RelaySource *source)
{
    if (source->file != nullptr)
        std::fclose(source->file);
    source->file = nullptr;
    if (source->walk != nullptr) {
        DirWalk *walk = static_cast<DirWalk *>(source->walk);
        dirwalk_close(walk);
        delete walk;
    }
    source->walk = nullptr;
}

// Returns -1 when the input cannot be opened or allocated, which Queue2Queue treats as fatal, else
// the worker's status.
int relay_put_source(ArgParam *block, MQHCONN hcon, RelaySource *source, const char *caller,
                     int commitFlag, int msgNo, int *exhausted)
{
    *exhausted = 0;
    if (block->inputFile != nullptr) {
        if (source->file == nullptr) {
            source->file = std::fopen(block->inputFile, "rb");
            if (source->file == nullptr) {
                int error = errno;
                perrinfo("fopen(_s)()", error);
                printf_td(block, caller, __LINE__, error, "fopen(_s)() failed. file name=%s\n",
                          block->inputFile);
                return -1;
            }
        }
        return PutFromFile2(block, hcon, commitFlag, source->file, msgNo);
    }
    DirWalk *walk = static_cast<DirWalk *>(source->walk);
    if (walk == nullptr) {
        walk = new (std::nothrow) DirWalk{};
        if (walk == nullptr) {
            perrinfo("malloc()", ENOMEM);
            printf_td(block, caller, __LINE__, ENOMEM, "malloc() failed. size=%d\n",
                      static_cast<int>(sizeof(DirWalk)));
            return -1;
        }
        if (dirwalk_open(block, walk) != 0) {
            delete walk;
            return -1;
        }
        // Stored only once open, so relay_source_close never gets a walk whose opening failed.
        source->walk = walk;
    }
    block->workState = walk;
    int rc = PutFromDir2(block, hcon, commitFlag, msgNo);
    // Tells a directory that ran out from a successful put, as both give status 0.
    if (rc == 0 && walk->count == 0)
        *exhausted = 1;
    return rc;
}

// The length starts at -1, so status 0 with a negative length tells Queue2Queue that nothing was
// got.
int relay_save(ArgParam *block, MQHCONN hcon, int commitFlag, int msgNo, MQBYTE *buffer,
               int *length)
{
    *length = -1;
    if (block->outputFile != nullptr)
        return GetToFile2(block, hcon, commitFlag, msgNo, buffer, length);
    return GetToDir2(block, hcon, commitFlag, msgNo, buffer, length);
}

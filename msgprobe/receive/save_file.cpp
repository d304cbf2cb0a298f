// The get workers that write messages to disk: the -o file worker (one message, an existing
// file replaced only when the user agrees) and the -g directory worker (one new file per
// message, never replacing one), both ending the unit of work by the end-of-work rule.
#include "msgprobe/receive/save_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "common/console.h"
#include "common/log_stamp.h"
#include "common/timing.h"
#include "msgprobe/mqi/mqi_calls.h"
#include "msgprobe/send/end_of_work.h"
#include "msgprobe/send/rfh2.h"

namespace {

const char END_PROGRAM[] = "end program.\n";

// The receive buffer of a call: the caller's, or one of -sz + 1 bytes made here.
struct SaveBuffer {
    std::vector<MQBYTE> own;
    MQBYTE *data;
};

// Refuses a negative -sz. Returns 0, or 1 after the message.
int check_receive_size(const ArgParam *block)
{
    if (block->maxMsgSize < 0) {
        printf_te(block, "Invalid number was specified(-sz)\n");
        return 1;
    }
    return 0;
}

// Points buf at the caller's buffer, or allocates -sz + 1 bytes. Returns 0, or 1 after the
// report from source.
int take_buffer(const ArgParam *block, const char *source, MQBYTE *given, SaveBuffer *buf)
{
    if (given != nullptr) {
        buf->data = given;
        return 0;
    }
    std::size_t size = static_cast<std::size_t>(block->maxMsgSize) + 1;
    try {
        buf->own.assign(size, 0);
    } catch (const std::bad_alloc &) {
        perrinfo("malloc()", ENOMEM);
        printf_td(block, source, __LINE__, ENOMEM, "malloc() failed. size=%d\n",
                  static_cast<int>(size));
        return 1;
    }
    buf->data = buf->own.data();
    return 0;
}

// Gets one message into data (size + 1 bytes), removes a leading MQRFH/MQRFH2 under -rh and
// works out the bytes held. Returns the receive's status with *length (the message length,
// the removed header excepted) and *held (the bytes of it in data) set on success.
int receive_one(ArgParam *block, MQHCONN hcon, MQHOBJ hobj, MQBYTE *data, int size, int *length,
                int *held)
{
    MQLONG got = 0;
    int rc = MQSeriesReceive(hcon, hobj, block, data, size, &got);
    if (rc != 0)
        return rc;
    // A truncated message reports its full length; only the bytes in the buffer are written.
    int inBuffer = got < 0 ? 0 : (got > size ? size : static_cast<int>(got));
    int full = got < 0 ? 0 : static_cast<int>(got);
    if (block->removeRfh) {
        int before = inBuffer;
        RemoveRFH(data, &inBuffer);
        full -= before - inBuffer;
    }
    *length = full;
    *held = inBuffer;
    return 0;
}

// Writes held bytes of data to the open file and closes it. Returns 0, or 1 after the report
// from source (a message of 0 bytes counts as written).
int write_and_close(const ArgParam *block, const char *source, FILE *file, const char *path,
                    const MQBYTE *data, int held)
{
    int rc = 0;
    if (held > 0 && std::fwrite(data, 1, static_cast<std::size_t>(held), file) !=
                        static_cast<std::size_t>(held)) {
        int err = errno;
        perrinfo("fwrite()", err);
        printf_td(block, source, __LINE__, err, "fwrite() failed. file name=%s\n", path);
        rc = 1;
    }
    // Buffered bytes reach the disk only here; a failure then is a lost message too.
    if (std::fclose(file) != 0 && rc == 0) {
        int err = errno;
        perrinfo("fclose()", err);
        printf_td(block, source, __LINE__, err, "fclose() failed. file name=%s\n", path);
        rc = 1;
    }
    return rc;
}

// Reports a file that could not be opened for writing.
void report_open_failure(const ArgParam *block, const char *source, int line, int err,
                         const char *path)
{
    perrinfo("fopen(_s)()", err);
    printf_td(block, source, line, err, "fopen(_s)() failed. file name=%s\n", path);
}

// With -br/-brv the message is browsed, not removed, as in the console get: the open asks for
// browsing and every get moves the browse cursor on.
void apply_browse(ArgParam *block)
{
    if (block->browseMode != 0) {
        block->openOptions |= MQOO_BROWSE;
        block->gmo.Options |= MQGMO_BROWSE_NEXT;
    }
}

// Creates the -g directory on the first call of a run and, for a run of its own (msgNo 0),
// asks before using one that exists. Returns 0 to go on, -1 when the user declined, or 1
// after a failure.
int prepare_directory(const ArgParam *block, const char *dir, int msgNo)
{
    if (msgNo != 0 && msgNo != 1)
        return 0;
    if (mkdir(dir, 0777) == 0) {
        printf_t(block, "mkdir success.\n");
        return 0;
    }
    int err = errno;
    struct stat st {};
    if (err == EEXIST && stat(dir, &st) == 0 && S_ISDIR(st.st_mode)) {
        if (msgNo != 0 || !block->interactive)
            return 0;
        if (lock_section(block) != 0)
            return 1;
        int yes = ask_yes_no(block, "directory already exist. overwrite? y/n : ");
        if (!yes)
            printf_t(block, END_PROGRAM);
        if (unlock_section(block) != 0)
            return 1;
        return yes ? 0 : -1;
    }
    // Something that is not a directory under that name cannot take the files.
    if (err == EEXIST)
        err = ENOTDIR;
    printf_te(block, "cannot create directory.\n");
    perrinfo("mkdir() or _mkdir()", err);
    printf_td(block, "GetToDir", __LINE__, err, "mkdir() or _mkdir() failed.\n");
    return 1;
}

} // namespace

int GetToFile(ArgParam *block, MQHCONN hcon)
{
    return GetToFile2(block, hcon, 1, 0, nullptr, nullptr);
}

int GetToFile2(ArgParam *block, MQHCONN hcon, int commitFlag, int msgNo, MQBYTE *buffer,
               int *dataLength)
{
    if (dataLength != nullptr)
        *dataLength = -1;
    if (check_receive_size(block) != 0)
        return 1;
    const char *path = block->outputFile != nullptr ? block->outputFile : "";
    apply_browse(block);

    MQHOBJ hobj = block->getHobj;
    int opened = 0;
    if (hobj == 0) {
        if (MQSeriesQOpenForInput(hcon, &hobj, block) != 0)
            return 1;
        opened = 1;
    }

    int rc = 0;
    int proceed = 1;
    // Only the first save of a run asks: a relaying worker's later saves (msgNo 2, 3, ...)
    // replace the file the run itself wrote.
    struct stat st {};
    if ((msgNo == 0 || msgNo == 1) && stat(path, &st) == 0) {
        if (lock_section(block) != 0) {
            rc = 1;
            proceed = 0;
        } else {
            if (block->interactive &&
                !ask_yes_no(block, "file already exist. overwrite? y/n : ")) {
                printf_t(block, END_PROGRAM);
                proceed = 0;
            }
            if (unlock_section(block) != 0) {
                rc = 1;
                proceed = 0;
            }
        }
    }

    SaveBuffer buf{};
    if (proceed && take_buffer(block, "GetToFile", buffer, &buf) != 0) {
        rc = 1;
        proceed = 0;
    }
    if (proceed) {
        int size = static_cast<int>(block->maxMsgSize);
        int length = 0;
        int held = 0;
        rc = receive_one(block, hcon, hobj, buf.data, size, &length, &held);
        if (rc == 0) {
            if (dataLength != nullptr)
                *dataLength = length;
            if (lock_section(block) != 0) {
                rc = 1;
            } else {
                char stamp[LOG_STAMP_SIZE];
                log_time_stamp(block, stamp, sizeof stamp);
                printf_t(block, "%s%d: message length: %d output filename : %s\n", stamp,
                         msgNo != 0 ? msgNo : 1, length, path);
                FILE *file = std::fopen(path, "wb");
                if (file == nullptr) {
                    report_open_failure(block, "GetToFile", __LINE__, errno, path);
                    rc = 1;
                } else {
                    rc = write_and_close(block, "GetToFile", file, path, buf.data, held);
                }
                if (unlock_section(block) != 0)
                    rc = 1;
            }
        }
    }

    rc = EndOfWork(block, hcon, commitFlag, rc);
    if (opened && MQSeriesQClose(hcon, &hobj, block) != 0)
        rc = 1;
    return rc;
}

int GetToDir(ArgParam *block, MQHCONN hcon)
{
    return GetToDir2(block, hcon, 1, 0, nullptr, nullptr);
}

int GetToDir2(ArgParam *block, MQHCONN hcon, int commitFlag, int msgNo, MQBYTE *buffer,
              int *dataLength)
{
    if (dataLength != nullptr)
        *dataLength = -1;
    if (check_receive_size(block) != 0)
        return 1;
    const char *dir = block->outputDir != nullptr ? block->outputDir : "";
    int prepared = prepare_directory(block, dir, msgNo);
    if (prepared != 0)
        return prepared < 0 ? 0 : 1;
    apply_browse(block);

    MQHOBJ hobj = block->getHobj;
    int opened = 0;
    if (hobj == 0) {
        if (MQSeriesQOpenForInput(hcon, &hobj, block) != 0)
            return 1;
        opened = 1;
    }
    SaveBuffer buf{};
    if (take_buffer(block, "GetToDir", buffer, &buf) != 0) {
        if (opened)
            MQSeriesQClose(hcon, &hobj, block);
        return 1;
    }

    int size = static_cast<int>(block->maxMsgSize);
    int count = block->msgCount == 0 ? 1 : block->msgCount;
    int files = 0;
    int rc = 0;
    const ArgParam saved = *block;
    std::string path;
    for (;;) {
        int length = 0;
        int held = 0;
        rc = receive_one(block, hcon, hobj, buf.data, size, &length, &held);
        if (rc != 0)
            break;
        if (dataLength != nullptr)
            *dataLength = length;
        if (lock_section(block) != 0) {
            rc = 1;
            break;
        }
        int number = msgNo != 0 ? msgNo : files + 1;
        files++;
        char name[MKFILENAME_SIZE];
        mkFileName(&block->md, name);
        // The file is made while the lock is held, so no other thread can take the name.
        FILE *file = nullptr;
        int failed = create_free_file(dir, name, block->fileExtension, &path, &file);
        int err = errno;
        char stamp[LOG_STAMP_SIZE];
        log_time_stamp(block, stamp, sizeof stamp);
        printf_t(block, "%s%d: write file : %s\n", stamp, number, path.c_str());
        if (unlock_section(block) != 0) {
            if (file != nullptr)
                std::fclose(file);
            rc = 1;
            break;
        }
        if (failed) {
            report_open_failure(block, "GetToDir", __LINE__, err, path.c_str());
            rc = 1;
            break;
        }
        rc = write_and_close(block, "GetToDir", file, path.c_str(), buf.data, held);
        if (rc != 0)
            break;
        if (!block->getRepeat && (files >= count || block->msgCount < 2))
            break;
        if (commitFlag == 0)
            break;
        fflush2(stdout, block->flushEach);
        fflush2(stderr, block->flushEach);
        if (block->intervalMs != 0)
            sleep_millisecond(block, block->intervalMs);
        *block = saved;
    }

    rc = EndOfWork(block, hcon, commitFlag, rc);
    if (opened && MQSeriesQClose(hcon, &hobj, block) != 0)
        rc = 1;
    return rc;
}

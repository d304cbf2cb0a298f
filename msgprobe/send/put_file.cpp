// The put workers of files and directories: one file read once into a put buffer (header, the
// bytes read, zero fill) and put -n times; a directory walked entry by entry, each regular file
// handed to the file worker, the unit of work ended once for the whole walk.
#include "msgprobe/send/put_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "common/console.h"
#include "common/timing.h"
#include "msgprobe/display/display.h"
#include "msgprobe/mqi/mqi_calls.h"
#include "msgprobe/send/end_of_work.h"
#include "msgprobe/send/msg_props.h"
#include "msgprobe/send/rfh2.h"
#include "msgprobe/send/segmentation.h"

namespace {

// Frees a header built by make_rfh2.
struct FreeDeleter {
    void operator()(MQBYTE *p) const { std::free(p); }
};
using HeaderPtr = std::unique_ptr<MQBYTE, FreeDeleter>;

// Refuses a negative -l or -as other than -1 (no meaning can be given to them).
// Returns 0, or 1 after the message.
int check_file_put_settings(const ArgParam *block)
{
    if (block->msgLength < -1) {
        printf_te(block, "Invalid number was specified(-l)\n");
        return 1;
    }
    if (block->segmentSize < -1) {
        printf_te(block, "Invalid number was specified(-as)\n");
        return 1;
    }
    return 0;
}

// Reports a failed system call on a file: perrinfo(call), then the diagnostic line from
// source with text (which takes the file name).
void report_file_error(const ArgParam *block, const char *source, int line, int err,
                       const char *call, FormatText<const char *> text, const char *path)
{
    perrinfo(call, err);
    printf_td(block, source, line, err, text, path);
}

// Opens path for reading a message body. A directory is refused as the open failure it is
// for this purpose (EISDIR). Returns the stream, or null after the report.
FILE *open_input_file(const ArgParam *block, const char *path)
{
    FILE *file = std::fopen(path, "rb");
    int err = errno;
    if (file != nullptr) {
        struct stat st {};
        if (fstat(fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
            std::fclose(file);
            file = nullptr;
            err = EISDIR;
        }
    }
    if (file == nullptr)
        report_file_error(block, "PutFromFile", __LINE__, err, "fopen(_s)()",
                          "fopen(_s)() failed. file name=%s\n", path);
    return file;
}

// Finds the size of file by seeking to its end, and goes back to its start.
// Returns 0 with *size set, or 1 after the report.
int file_size(const ArgParam *block, FILE *file, long *size)
{
    if (std::fseek(file, 0, SEEK_END) != 0) {
        int err = errno;
        perrinfo("fseek()", err);
        printf_td(block, "PutFromFile", __LINE__, err, "fseek() failed.\n");
        return 1;
    }
    long at = std::ftell(file);
    if (at < 0) {
        int err = errno;
        perrinfo("ftell()", err);
        printf_td(block, "PutFromFile", __LINE__, err, "ftell() failed.\n");
        return 1;
    }
    if (std::fseek(file, 0, SEEK_SET) != 0) {
        int err = errno;
        perrinfo("fseek()", err);
        printf_td(block, "PutFromFile", __LINE__, err, "fseek() failed.\n");
        return 1;
    }
    *size = at;
    return 0;
}

// Builds the put buffer of the file: the MQRFH2 (when asked for), then min(E, Z) bytes of the
// file, then zero bytes up to the put length P, and one zero byte more. Returns 0 with *putLength
// set, or 1 after the report.
int build_file_message(ArgParam *block, FILE *file, const char *path, std::vector<MQBYTE> *buffer,
                       int *putLength)
{
    long size = 0;
    if (file_size(block, file, &size) != 0)
        return 1;
    long long body = block->msgLength >= 0 ? block->msgLength : size;

    HeaderPtr header;
    long long headerLength = 0;
    if (block->useRfh2) {
        block->dispEncoding = block->md.Encoding;
        header.reset(make_rfh2(block));
        if (!header)
            return 1;
        headerLength = rfh2_struc_length(header.get(), block);
    }
    // The put length travels as an MQLONG, and the buffer holds one byte more.
    if (body + headerLength >= INT_MAX) {
        if (block->msgLength >= 0)
            printf_te(block, "Invalid number was specified(-l)\n");
        else
            printf_te(block, "file is too large. file name=%s\n", path);
        return 1;
    }
    std::size_t total = static_cast<std::size_t>(body + headerLength) + 1;
    try {
        buffer->assign(total, 0);
    } catch (const std::bad_alloc &) {
        perrinfo("malloc()", ENOMEM);
        printf_td(block, "PutFromFile", __LINE__, ENOMEM, "malloc() failed. size=%d\n",
                  static_cast<int>(total));
        return 1;
    }
    if (header)
        std::memcpy(buffer->data(), header.get(), static_cast<std::size_t>(headerLength));
    std::size_t wanted = static_cast<std::size_t>(body < size ? body : size);
    if (wanted > 0) {
        // A file that shrank since its size was taken leaves zero bytes; a read error is a
        // failure, not a shorter message.
        std::fread(buffer->data() + headerLength, 1, wanted, file);
        if (std::ferror(file)) {
            report_file_error(block, "PutFromFile", __LINE__, errno != 0 ? errno : EIO,
                              "fread()", "fread() failed. file name=%s\n", path);
            return 1;
        }
    }
    *putLength = static_cast<int>(body + headerLength);
    return 0;
}

// Announces and puts the buffer count times (once for a count of 0), each from the block as it
// was before the first put. Returns 0 or the status that ended the loop.
int file_put_loop(ArgParam *block, MQHCONN hcon, MQHOBJ hobj, const std::vector<MQBYTE> &buffer,
                  int putLength, int msgNo)
{
    int count = block->msgCount == 0 ? 1 : block->msgCount;
    int split = block->segmentSize != -1 || block->delimiter != nullptr;
    const ArgParam saved = *block;
    int rc = 0;
    for (int i = 0; i < count; i++) {
        *block = saved;
        fflush2(stdout, block->flushEach);
        fflush2(stderr, block->flushEach);
        if (i > 0 && block->intervalMs != 0)
            sleep_millisecond(block, block->intervalMs);
        int number = msgNo != 0 ? msgNo : i + 1;
        rc = dsp_message(block, nullptr, -1, DSP_PUT_FROM_FILE, -1, number - 1);
        if (rc != 0)
            break;
        if (split)
            rc = splitMessage(block, hcon, hobj, buffer.data(), putLength, i);
        else
            rc = MQSeriesPut(hcon, hobj, block, buffer.data(), putLength);
        if (rc != 0)
            break;
    }
    return rc;
}

// Tells whether a directory entry name is "." or "..".
int is_dot_entry(const char *name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

} // namespace

int dirwalk_open(ArgParam *block, DirWalk *walk)
{
    walk->count = 0;
    walk->openedHere = 0;
    walk->stream = opendir(block->inputDir != nullptr ? block->inputDir : "");
    if (walk->stream == nullptr) {
        int err = errno;
        perrinfo("opendir()", err);
        printf_td(block, "PutFromDir", __LINE__, err,
                  "opendir() failed. cannot open directory=%s\n",
                  block->inputDir != nullptr ? block->inputDir : "");
        return 1;
    }
    return 0;
}

void dirwalk_close(DirWalk *walk)
{
    if (walk->stream != nullptr)
        closedir(walk->stream);
    walk->stream = nullptr;
    walk->count = 0;
    walk->openedHere = 0;
}

int PutFromFile(ArgParam *block, MQHCONN hcon)
{
    return PutFromFile2(block, hcon, 1, nullptr, 0);
}

int PutFromFile2(ArgParam *block, MQHCONN hcon, int commitFlag, FILE *file, int msgNo)
{
    if (check_file_put_settings(block) != 0)
        return 1;
    const char *path = block->inputFile != nullptr ? block->inputFile : "";
    int ownFile = 0;
    if (file == nullptr) {
        file = open_input_file(block, path);
        if (file == nullptr)
            return 1;
        ownFile = 1;
    } else if (std::fseek(file, 0, SEEK_SET) != 0) {
        int err = errno;
        perrinfo("fseek()", err);
        printf_td(block, "PutFromFile", __LINE__, err, "fseek() failed.\n");
        return 1;
    }

    std::vector<MQBYTE> buffer;
    int putLength = 0;
    if (build_file_message(block, file, path, &buffer, &putLength) != 0) {
        if (ownFile)
            std::fclose(file);
        return 1;
    }

    MQHOBJ hobj = block->putHobj;
    int opened = 0;
    if (hobj == 0) {
        if (MQSeriesQOpenForOutput(hcon, &hobj, block) != 0) {
            if (ownFile)
                std::fclose(file);
            return 1;
        }
        opened = 1;
    }

    int rc = 0;
    int handle = 0;
    if (block->setMpSpec != nullptr) {
        if (MQSeriesCreateMH(hcon, block) != 0) {
            rc = 1;
        } else {
            handle = 1;
            if (make_mp(block, hcon) != 0)
                rc = 1;
        }
    }
    if (rc == 0)
        rc = file_put_loop(block, hcon, hobj, buffer, putLength, msgNo);

    if (handle && MQSeriesDeleteMH(hcon, block) != 0)
        rc = 1;
    rc = EndOfWork(block, hcon, commitFlag, rc);
    if (opened && MQSeriesQClose(hcon, &hobj, block) != 0)
        rc = 1;
    if (ownFile)
        std::fclose(file);
    return rc;
}

int PutFromDir(ArgParam *block, MQHCONN hcon)
{
    return PutFromDir2(block, hcon, 1, 0);
}

int PutFromDir2(ArgParam *block, MQHCONN hcon, int commitFlag, int msgNo)
{
    DirWalk *walk = static_cast<DirWalk *>(block->workState);
    const char *dirName = block->inputDir != nullptr ? block->inputDir : "";
    const char *inputFile = block->inputFile;
    DirWalk own{};
    if (walk == nullptr) {
        if (dirwalk_open(block, &own) != 0)
            return 1;
    } else if (walk->stream == nullptr) {
        walk->count = 0;
        return 0;
    }
    DIR *stream = walk != nullptr ? walk->stream : own.stream;

    int opened = 0;
    if (block->putHobj == 0) {
        if (MQSeriesQOpenForOutput(hcon, &block->putHobj, block) != 0) {
            block->putHobj = 0;
            if (walk == nullptr)
                dirwalk_close(&own);
            return 1;
        }
        opened = 1;
    }

    int count = block->msgCount == 0 ? 1 : block->msgCount;
    const ArgParam saved = *block;
    int rc = 0;
    int files = 0;  // files put by this call
    int tried = 0;  // a file put was started (something may be in the unit of work)
    std::string path;
    for (;;) {
        if (lock_section(block) != 0) {
            rc = 1;
            break;
        }
        errno = 0;
        struct dirent *entry = readdir(stream);
        int readErr = errno;
        unlock_section(block);
        if (entry == nullptr) {
            if (readErr != 0) {
                perrinfo("readdir()", readErr);
                printf_td(block, "PutFromDir", __LINE__, readErr,
                          "readdir() failed. cannot read directory=%s\n", dirName);
                rc = 1;
            }
            break;
        }
        *block = saved;
        path.assign(dirName).append("/").append(entry->d_name);
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) {
            // An entry that vanished or cannot be examined ends the walk as a failure, so
            // that the files after it are not silently left out of a successful run.
            report_file_error(block, "PutFromDir", __LINE__, errno, "stat()",
                              "stat() failed. file name=%s\n", path.c_str());
            rc = 1;
            break;
        }
        if (S_ISDIR(st.st_mode)) {
            if (!is_dot_entry(entry->d_name))
                printf_t(block, "%s is directory.\n", entry->d_name);
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            // A pipe or device could block the open or the read without end.
            printf_t(block, "%s is not a regular file.\n", entry->d_name);
            continue;
        }
        block->inputFile = path.c_str();
        fflush2(stdout, block->flushEach);
        fflush2(stderr, block->flushEach);
        if (files > 0 && block->intervalMs != 0)
            sleep_millisecond(block, block->intervalMs);
        tried = 1;
        rc = PutFromFile2(block, hcon, 0, nullptr, msgNo);
        if (rc != 0)
            break;
        files++;
        if (count <= 1 && walk != nullptr)
            break;
    }
    block->inputFile = inputFile;

    if (walk == nullptr) {
        dirwalk_close(&own);
    } else {
        walk->count = files;
        walk->openedHere = opened;
    }
    // A walk that started a put ends its unit of work, also when the first file failed part
    // way (-n above 1, segments), so that nothing of it is left for the disconnect to commit.
    if (tried)
        rc = EndOfWork(block, hcon, commitFlag, rc);
    if (opened) {
        if (MQSeriesQClose(hcon, &block->putHobj, block) != 0)
            rc = 1;
        block->putHobj = 0;
    }
    return rc;
}

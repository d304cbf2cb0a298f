// Console output: stream choice by output style, the diagnostic line, the section lock (taken
// only in threaded runs, recursive, failures reported) and the small stream helpers.
#include "common/console.h"

#include <cerrno>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/unit/common/capture.h"

namespace {

// A parameter record as msgprobe's: the mutex typed.
struct ThreadBlock {
    // The tests fill this record by position, so the order of the members matters: swapping two of
    // the integers would still compile but change what each test sets.
    int threadCount;
    int connThreadCount;
    pthread_mutex_t* outputMutex;
    int threadNo;
    // In the cases below, 1 moves printf_t to standard error, while 0 and 2 leave it on standard
    // output.
    int outputStyle;
};

// The same members with the mutex as an untyped reference.
struct VoidMutexBlock {
    int threadCount;
    int connThreadCount;
    void* outputMutex;
    int threadNo;
};

// A record without any thread member, as admprobe's.
struct PlainRecord {
    int verbose;
};

// A record with only some thread members is refused.
struct PartialBlock {
    int threadCount;
    void* outputMutex;
};

// Checked at compile time: a record qualifies with a typed or an untyped mutex and without an
// output style. PlainRecord has no thread member at all, and PartialBlock has some but not enough,
// which is what sets it apart from a plain one.
static_assert(ConsoleThreadFields<ThreadBlock> && ConsoleThreadFields<VoidMutexBlock>);
static_assert(!ConsoleAnyThreadField<PlainRecord>);
static_assert(!ConsoleThreadFields<PartialBlock> && ConsoleAnyThreadField<PartialBlock>);

// Owns a pthread mutex of the given type.
struct TestMutex {
    pthread_mutex_t m;
    explicit TestMutex(int type)
    {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        // The type decides what a second lock by the same thread does: a recursive mutex counts
        // it, an error-checking one returns an error.
        pthread_mutexattr_settype(&attr, type);
        pthread_mutex_init(&m, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    ~TestMutex() { pthread_mutex_destroy(&m); }
};

// True when another thread finds m locked.
bool held_elsewhere(pthread_mutex_t* m)
{
    int rc = 0;
    // The attempt has to come from another thread, because the owner of a recursive mutex could
    // lock it again and it would look free. A successful attempt is undone at once, so the check
    // leaves the mutex as it was.
    std::thread t([&] {
        rc = pthread_mutex_trylock(m);
        if (rc == 0)
            pthread_mutex_unlock(m);
    });
    // Joining before rc is read makes the other thread's write visible here.
    t.join();
    return rc == EBUSY;
}

// ---- which stream each helper writes to ----

struct RouteCase {
    const char* name;
    int outputStyle;
    int (*call)(const ThreadBlock* b);
    const char* out;
    const char* err;
};

const RouteCase ROUTE_CASES[] = {
    {"printf_t normal", 0, [](const ThreadBlock* b) { return printf_t(b, "n=%d\n", 7); }, "n=7\n",
     ""},
    {"printf_t raw moves to stderr", 1,
     [](const ThreadBlock* b) { return printf_t(b, "n=%d\n", 7); }, "", "n=7\n"},
    {"printf_t hex stays on stdout", 2,
     [](const ThreadBlock* b) { return printf_t(b, "n=%d\n", 7); }, "n=7\n", ""},
    {"printf_te", 0, [](const ThreadBlock* b) { return printf_te(b, "e=%s\n", "x"); }, "", "e=x\n"},
    {"printf_td", 0,
     [](const ThreadBlock* b) {
         // The arguments after the block are the source name, line and thread number, which form
         // the prefix "put_file,42,2: ".
         return printf_td(b, "put_file", 42, 2, "fopen() failed. file=%s\n", "a.txt");
     },
     "", "put_file,42,2: fopen() failed. file=a.txt\n"},
    {"printf_d", 1,
     [](const ThreadBlock*) { return printf_d("main", 7, 0, "malloc() failed. size=%d\n", 12); },
     "", "main,7,0: malloc() failed. size=12\n"},
    {"raw: message bytes on stdout, lines on stderr", 1,
     [](const ThreadBlock* b) {
         // Plain printf ignores the output style, so in raw mode the message bytes stay alone on
         // standard output while the text around them goes to standard error.
         printf_t(b, "message length: %d put message: ", 3);
         printf("a%cb", 1);
         return printf_t(b, "\n");
     },
     "a\001b", "message length: 3 put message: \n"},
    {"normal: both on stdout in order", 0,
     [](const ThreadBlock* b) {
         printf_t(b, "[");
         printf("ab");
         return printf_t(b, "]\n");
     },
     "[ab]\n", ""},
};

TEST(ConsoleOutput, EachHelperWritesToItsStreamThreadedOrNot)
{
    TestMutex mutex(PTHREAD_MUTEX_RECURSIVE);
    for (int threaded = 0; threaded <= 1; threaded++) {
        for (const RouteCase& c : ROUTE_CASES) {
            SCOPED_TRACE(std::string(c.name) + (threaded ? " (threaded)" : ""));
            // The unthreaded pass has a zero count and no mutex, the threaded one a count of 2 and
            // a real mutex; the output must be the same in both.
            ThreadBlock b{threaded ? 2 : 0, 0, threaded ? &mutex.m : nullptr, 1, c.outputStyle};
            Captured got = capture_std([&] { return c.call(&b); });
            EXPECT_GE(got.rc, 0);
            EXPECT_EQ(got.out, c.out);
            EXPECT_EQ(got.err, c.err);
            // Whatever the helper locked must be released by the time it returns.
            EXPECT_FALSE(held_elsewhere(&mutex.m));
        }
    }
}

// Threaded output is formatted before the lock is taken; it must come out exactly as printf
// makes it at every length (around the size of the formatting buffer too) and on both streams.
TEST(ConsoleOutput, ThreadedLinesOfAnyLengthComeOutExactly)
{
    TestMutex mutex(PTHREAD_MUTEX_RECURSIVE);
    const int lengths[] = {0, 1, 100, 500, 511, 512, 513, 4000, 70000};
    for (int threaded = 0; threaded <= 1; threaded++) {
        ThreadBlock b{threaded ? 3 : 0, 0, threaded ? &mutex.m : nullptr, 2, 0};
        for (int len : lengths) {
            SCOPED_TRACE(testing::Message() << "length " << len << (threaded ? " threaded" : ""));
            std::string body(static_cast<size_t>(len), 'x');
            // Every seventh character becomes a changing letter, such as 'h' at 7 and 'o' at 14,
            // so a lost or shifted piece shows up where a run of equal characters would hide it.
            for (int i = 0; i < len; i += 7) body[static_cast<size_t>(i)] = static_cast<char>('a' + i % 26);
            std::string want = "<" + body + ">" + std::to_string(len) + "\n";
            Captured got = capture_std([&] {
                int n = printf_t(&b, "<%s>%d\n", body.c_str(), len);
                n += printf_te(&b, "<%s>%d\n", body.c_str(), len);
                return n;
            });
            // Both calls return the full length of their line, hence twice its size. For length 0
            // the line is "<>0" and a newline, 4 characters, so the sum is 8.
            EXPECT_EQ(got.rc, static_cast<int>(2 * want.size()));
            EXPECT_EQ(got.out, want);
            EXPECT_EQ(got.err, want);
            got = capture_std([&] { return printf_td(&b, "src", 9, 4, "%s!\n", body.c_str()); });
            EXPECT_EQ(got.err, "src,9,4: " + body + "!\n");
            EXPECT_EQ(got.rc, static_cast<int>(got.err.size()));
            EXPECT_FALSE(held_elsewhere(&mutex.m));
        }
    }
}

// Lines of many threads each reach the stream whole, never mixed with another thread's.
TEST(ConsoleOutput, ThreadedLinesAreNeverMixed)
{
    TestMutex mutex(PTHREAD_MUTEX_RECURSIVE);
    const int threads = 8, lines = 200;
    Captured got = capture_std([&] {
        std::vector<std::thread> ts;
        for (int t = 0; t < threads; t++) {
            ts.emplace_back([&, t] {
                // Each thread has a block of its own; what they share is the mutex, and that is
                // what keeps the lines whole.
                ThreadBlock b{threads, 0, &mutex.m, t, 0};
                // Every thread has its own letter and length, from 600 to 950 characters, so a
                // piece of another thread's line cannot pass the comparison below.
                std::string run(static_cast<size_t>(600 + t * 50), static_cast<char>('A' + t));
                for (int i = 0; i < lines; i++) printf_t(&b, "%d:%s:%d\n", t, run.c_str(), i);
            });
        }
        // All threads must finish inside the capture, or late lines would miss it.
        for (auto& th : ts) th.join();
        return 0;
    });
    // Holds the next line number expected from each thread. Threads may interleave in any order,
    // but the lines of one thread must arrive as 0, 1, 2 and so on.
    std::vector<int> next(threads, 0);
    size_t at = 0, count = 0;
    while (at < got.out.size()) {
        size_t nl = got.out.find('\n', at);
        ASSERT_NE(nl, std::string::npos);
        std::string line = got.out.substr(at, nl - at);
        at = nl + 1;
        // The thread number is read from a single digit, which limits this test to ten threads.
        int t = line[0] - '0';
        ASSERT_TRUE(t >= 0 && t < threads) << line.substr(0, 40);
        std::string want = std::to_string(t) + ":" + std::string(static_cast<size_t>(600 + t * 50), static_cast<char>('A' + t)) +
                           ":" + std::to_string(next[static_cast<size_t>(t)]++);
        ASSERT_EQ(line, want);
        count++;
    }
    // 8 threads with 200 lines each make 1600; this catches lines lost at the end, which the loop
    // alone would not notice.
    EXPECT_EQ(count, static_cast<size_t>(threads * lines));
}

TEST(ConsoleOutput, ReturnsCharactersWritten)
{
    ThreadBlock b{};
    Captured got = capture_std([&] { return printf_t(&b, "%s", "hello"); });
    EXPECT_EQ(got.rc, 5);
    got = capture_std([&] { return printf_d("src", 1, 0, "x"); });
    // The prefix counts too: "src,1,0: x" is 10 characters.
    EXPECT_EQ(got.rc, 10);
}

TEST(ConsoleOutput, RecordWithoutThreadMembersAndNullBlockPrintPlainly)
{
    PlainRecord rec{1};
    Captured got = capture_std([&] {
        // With no thread members there is nothing to lock, yet both section calls must still
        // report success so that callers need no special case.
        if (lock_section(&rec) != 0)
            return -1;
        printf_t(&rec, "a=%d\n", 1);
        printf_te(&rec, "b\n");
        printf_td(&rec, "exec", 3, 0, "c\n");
        return unlock_section(&rec);
    });
    EXPECT_EQ(got.rc, 0);
    EXPECT_EQ(got.out, "a=1\n");
    EXPECT_EQ(got.err, "b\nexec,3,0: c\n");

    const ThreadBlock* none = nullptr;
    got = capture_std([&] { return printf_t(none, "z\n") + lock_section(none); });
    EXPECT_EQ(got.out, "z\n");
    EXPECT_EQ(got.err, "");
}

TEST(ConsoleOutput, AConsoleCtlServesAsTheBlock)
{
    TestMutex mutex(PTHREAD_MUTEX_RECURSIVE);
    // These values make the run threaded and the style raw, so the mutex is really held and the
    // output goes to standard error.
    ConsoleCtl ctl{1, &mutex.m, 4, 1};
    ASSERT_EQ(lock_section(&ctl), 0);
    EXPECT_TRUE(held_elsewhere(&mutex.m));
    // Prints while this thread already holds the lock, which works because the mutex is recursive.
    Captured got = capture_std([&] { return printf_t(&ctl, "raw\n"); });
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, "raw\n");
    EXPECT_EQ(unlock_section(&ctl), 0);
    EXPECT_FALSE(held_elsewhere(&mutex.m));
}

// ---- the section lock ----

struct LockCase {
    int threadCount;
    int connThreadCount;
    bool mutexSet;
    bool expectLocked;
};

const LockCase LOCK_CASES[] = {
    {0, 0, true, false},  // not threaded: no lock even with a mutex
    {4, 0, true, true},   // -nt
    {0, 3, true, true},   // -ni
    {4, 3, true, true},
    {4, 0, false, false}, // threaded but no mutex
};

TEST(SectionLock, TakenOnlyInThreadedRunsWithAMutex)
{
    TestMutex mutex(PTHREAD_MUTEX_RECURSIVE);
    for (const LockCase& c : LOCK_CASES) {
        SCOPED_TRACE(testing::Message() << "nt=" << c.threadCount << " ni=" << c.connThreadCount
                                        << " mutex=" << c.mutexSet);
        ThreadBlock b{c.threadCount, c.connThreadCount, c.mutexSet ? &mutex.m : nullptr, 0, 0};
        EXPECT_EQ(lock_section(&b), 0);
        EXPECT_EQ(held_elsewhere(&mutex.m), c.expectLocked);
        // Unlocking is tried for every row, so it must also succeed when no lock was taken.
        EXPECT_EQ(unlock_section(&b), 0);
        EXPECT_FALSE(held_elsewhere(&mutex.m));
    }
}

TEST(SectionLock, IsRecursiveSoOutputInsideASectionDoesNotBlock)
{
    TestMutex mutex(PTHREAD_MUTEX_RECURSIVE);
    // Uses the record with the untyped mutex, so that form is also exercised with real locking.
    VoidMutexBlock b{2, 0, &mutex.m, 5};
    Captured got = capture_std([&] {
        // Every step adds 0 when it goes as expected, so a final sum of 0 covers them all. After
        // two locks and one unlock the mutex must still be held, and only the second unlock frees
        // it.
        int rc = lock_section(&b);
        rc += printf_t(&b, "inside\n") > 0 ? 0 : 1;
        rc += lock_section(&b);
        rc += unlock_section(&b);
        rc += held_elsewhere(&mutex.m) ? 0 : 1; // still held once
        rc += unlock_section(&b);
        return rc;
    });
    EXPECT_EQ(got.rc, 0);
    EXPECT_EQ(got.out, "inside\n");
    EXPECT_FALSE(held_elsewhere(&mutex.m));
}

TEST(SectionLock, FailuresPrintTheDiagnosticLineAndSuppressOutput)
{
    // An error-checking mutex refuses a second lock and an unlock it does not own.
    TestMutex mutex(PTHREAD_MUTEX_ERRORCHECK);
    ThreadBlock b{2, 0, &mutex.m, 0, 0};
    // This lock is kept on purpose: the next attempts by the same thread then fail with EDEADLK
    // instead of waiting forever.
    ASSERT_EQ(lock_section(&b), 0);

    Captured got = capture_std([&] { return lock_section(&b); });
    EXPECT_EQ(got.rc, 1);
    EXPECT_EQ(got.out, "");
    // The line number is matched as any digits because it moves whenever the source is edited; the
    // rest of the text must match exactly.
    EXPECT_TRUE(std::regex_match(got.err, std::regex("lock_section,[0-9]+,0: pthread_mutex_lock\\(\\) "
                                                     "failed\\. return code=" +
                                                     std::to_string(EDEADLK) + "\n")))
        << got.err;

    // printf_t takes the lock itself, so it fails as well: it returns -1 and the text must appear
    // on neither stream.
    got = capture_std([&] { return printf_t(&b, "lost\n"); });
    EXPECT_EQ(got.rc, -1);
    EXPECT_EQ(got.out, "");
    EXPECT_NE(got.err.find("pthread_mutex_lock() failed"), std::string::npos);
    EXPECT_EQ(got.err.find("lost"), std::string::npos);

    ASSERT_EQ(unlock_section(&b), 0);
    // The mutex was released just above, so this unlock is by a thread that does not own it and
    // gives EPERM. The expected text has a blank after "code=", which the lock message does not.
    got = capture_std([&] { return unlock_section(&b); });
    EXPECT_EQ(got.rc, 1);
    EXPECT_TRUE(std::regex_match(got.err, std::regex("unlock_section,[0-9]+,0: pthread_mutex_unlock\\(\\) "
                                                     "failed\\. return code= " +
                                                     std::to_string(EPERM) + "\n")))
        << got.err;
}

// ---- perrinfo, fflush2, info ----

TEST(StreamHelpers, PerrinfoPrintsTheSystemTextOnlyForAnError)
{
    Captured got = capture_std([] {
        perrinfo("open", 0);
        return 0;
    });
    EXPECT_EQ(got.err, "");
    got = capture_std([] {
        // errno is cleared so that the text can only come from the code passed in.
        errno = 0;
        perrinfo("open", ENOENT);
        return 0;
    });
    EXPECT_EQ(got.err, std::string("open: ") + strerror(ENOENT) + "\n");
    EXPECT_EQ(got.out, "");
}

TEST(StreamHelpers, Fflush2FlushesOnlyWithTheFlag)
{
    // A memory stream updates size only on a flush or a close, so size shows whether fflush2
    // really flushed: 0 without the flag, 3 with it.
    char* data = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&data, &size);
    ASSERT_NE(f, nullptr);
    fputs("abc", f);
    EXPECT_EQ(fflush2(f, 0), 0);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(fflush2(f, 1), 0);
    EXPECT_EQ(size, 3u);
    // The buffer must outlive the stream: close first, then free.
    fclose(f);
    free(data);
}

TEST(StreamHelpers, InfoAppendsANewlineAndBoundsTheLine)
{
    std::string longText(300, 'x');
    // The text is cut to 255 characters and the newline is added after that, so the text of 300
    // comes out as 256 characters and still ends its line. The return value counts the newline.
    struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"Elapsed time = 1.000000 sec", "Elapsed time = 1.000000 sec\n"},
        {"", "\n"},
        {longText, std::string(255, 'x') + "\n"},
    };
    for (const auto& c : cases) {
        int rc = 0;
        std::string got = capture_stream([&](FILE* f) { rc = info(f, "%s", c.text.c_str()); });
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(rc, static_cast<int>(c.expected.size()));
    }
    // A null stream is refused with -1.
    EXPECT_EQ(info(nullptr, "x"), -1);
}

} // namespace

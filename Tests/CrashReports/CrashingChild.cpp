// A program that arms crash capture into the folder named by its first argument, says so on its standard output,
// and then crashes the way its second argument names. Built without the sanitizers, whose own handlers would take
// the fatal signals first.
#include "CrashCapture/Reporter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {

__attribute__((noinline)) void crashingChildStoreThroughNull()
{
    // The pointer itself is volatile: an optimiser that sees a store through null replaces it with a trap.
    volatile int *volatile nowhere = nullptr;
    *nowhere = 42;
}

__attribute__((noinline)) void crashingChildAbort()
{
    std::abort();
}

// Each call keeps a buffer alive on the stack, so the recursion reaches the end of the stack quickly. The depth
// test cannot end the recursion; it only keeps the compiler from calling it endless.
__attribute__((noinline)) int crashingChildRecurse(int depth)
{
    volatile char buffer[512];
    buffer[0] = static_cast<char>(depth);
    if (depth < 0) {
        return 0;
    }
    return crashingChildRecurse(depth + 1) + buffer[0];
}

// Says it is armed from here and then waits for a signal from outside, busy in its own code: the signal finds it
// either in this loop or, when it comes at once, still in the C library's write called from here.
__attribute__((noinline)) void crashingChildWait()
{
    std::printf("armed\n");
    std::fflush(stdout);
    volatile unsigned long turns = 0;
    for (;;) {
        turns = turns + 1;
    }
}
}

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <base path> <null-store|abort|stack-overflow|wait>\n", argv[0]);
        return 2;
    }
    CrashCapture::Configuration configuration;
    configuration.basePath = argv[1];
    configuration.applicationIdentifier = "com.harbrook.verrow";
    configuration.applicationVersion = "1.2.4";
    configuration.applicationMarketingVersion = "1.2.4";
    std::unique_ptr<CrashCapture::Reporter> reporter = CrashCapture::Reporter::create(configuration);
    if (!reporter) {
        std::fprintf(stderr, "no reporter\n");
        return 3;
    }
    if (std::optional<CrashCapture::EnableError> error = reporter->enable()) {
        std::fprintf(stderr, "not enabled: %s\n", error->description.c_str());
        return 4;
    }
    const char *mode = argv[2];
    if (std::strcmp(mode, "wait") == 0) {
        crashingChildWait();
    }
    std::printf("armed\n");
    std::fflush(stdout);

    if (std::strcmp(mode, "null-store") == 0) {
        crashingChildStoreThroughNull();
    } else if (std::strcmp(mode, "abort") == 0) {
        crashingChildAbort();
    } else if (std::strcmp(mode, "stack-overflow") == 0) {
        return crashingChildRecurse(0);
    }
    return 5;
}

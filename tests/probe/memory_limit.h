#pragma once

// Runs a piece of a test in a child process whose address space is capped,
// so that a decoder that allocates what a header claims fails the test
// instead of exhausting the machine.
#include <QFile>

#include <cstdio>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// AddressSanitizer reserves terabytes of address space, so a capped
// address space and its runtime cannot run together. The runtime is linked
// in as soon as any library was built with it, this file or not.
extern "C" void __asan_init() __attribute__((weak));
inline bool addressSpaceCanBeCapped()
{
    return &__asan_init == nullptr;
}

// The exit status of `body` run in a child allowed `extraBytes` of address
// space beyond what the test process already maps; 128 + signal when it
// was killed, 125 when `body` threw (a std::bad_alloc under the cap, say):
// the child never goes back into the test runner.
inline int runWithMemoryCap(long extraBytes, const std::function<int()>& body)
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const long mappedBytes = statm.readLine().split(' ').value(0).toLong() * sysconf(_SC_PAGESIZE);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const rlimit cap{rlim_t(mappedBytes + extraBytes), rlim_t(mappedBytes + extraBytes)};
        setrlimit(RLIMIT_AS, &cap);
        int status = 125;
        try {
            status = body();
        } catch (...) {
        }
        std::fflush(nullptr);
        _exit(status);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

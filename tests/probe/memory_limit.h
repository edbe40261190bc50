#pragma once

// Runs a test in a child process whose address space is capped, so that a
// decoder that allocates what a header claims fails the test instead of
// exhausting the machine. The child is this test executable started again
// for the current test alone, never a fork of a process that owns a
// QApplication.
#include "tests/support/child_run.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

// AddressSanitizer reserves terabytes of address space, so a capped
// address space and its runtime cannot run together. The runtime is linked
// in as soon as any library was built with it, this file or not.
extern "C" void __asan_init() __attribute__((weak));
inline bool addressSpaceCanBeCapped()
{
    return &__asan_init == nullptr;
}

// Caps this process's address space at `extraBytes` beyond what it maps
// now. Returns why it could not, or an empty text.
inline std::string capAddressSpace(long extraBytes)
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return "cannot read /proc/self/statm to cap the address space";
    const long mappedBytes = statm.readLine().split(' ').value(0).toLong() * sysconf(_SC_PAGESIZE);
    const rlimit cap{rlim_t(mappedBytes + extraBytes), rlim_t(mappedBytes + extraBytes)};
    if (setrlimit(RLIMIT_AS, &cap) != 0)
        return std::string("setrlimit(RLIMIT_AS) refused: ") + std::strerror(errno);
    return {};
}

// The first statement of a test whose body must run with `extraBytes` of
// address space beyond what the test process maps: the test runs again in
// a child, which caps itself and runs the body, and takes its outcome.
#define RUN_WITH_MEMORY_CAP(extraBytes)                                                                  \
    if (!addressSpaceCanBeCapped())                                                                      \
        GTEST_SKIP() << "a sanitized build cannot run in a capped address space";                        \
    if (!inChildRun())                                                                                   \
        return adoptChildOutcome(runTestInChild({}));                                                    \
    if (const std::string refused = capAddressSpace(extraBytes); !refused.empty())                       \
        GTEST_SKIP() << refused

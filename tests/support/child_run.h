#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A test that needs a process of its own (another root, another user, a
// mount, a umask from the start) runs again in a child: this executable,
// limited to the current test, started afresh rather than forked, since a
// fork of a process that owns a QApplication may deadlock.

// Whether this process is such a child run of the current test.
bool inChildRun();

// Marks a child started by hand (one that may end through _Exit) as a child
// run, so that it keeps its parent's temporary folders rather than making
// its own, which nothing would remove.
void markAsChildRun(QProcessEnvironment& environment);

struct ChildRun {
    bool reachedTest; // the child ran the test; else what started it stopped first
    QString output;   // the child's output, both channels
};

// Runs the current test in a child started through `launcher` (a command and
// its arguments put before the executable; none when empty), with
// `environment` added to this process's own.
ChildRun runTestInChild(const QStringList& launcher, const QProcessEnvironment& environment = {});

// Makes the child's outcome the current test's: its failures, or its skip
// with the reason. A child that never reached the test skips with the output
// of what stopped it: a namespace, a mount or a capability the machine refuses.
void adoptChildOutcome(const ChildRun& run);

#include "tests/support/temporary_root.h"

#include "tests/support/child_run.h"
#include "tests/support/files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const char* const rootVariable = "KELVORA_TEST_ROOT";

} // namespace

bool atTemporaryRoot(const QStringList& rootFiles)
{
    if (inChildRun())
        return true;
    QTemporaryDir root;
    const QString tmp = root.filePath(QStringLiteral("tmp"));
    if (!QDir().mkdir(tmp) || !QFile::setPermissions(tmp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        ADD_FAILURE() << "cannot make a temporary root";
        return false;
    }
    for (const QString& name : rootFiles)
        writeBytes(root.filePath(name), "x");

    QProcessEnvironment environment;
    environment.insert(rootVariable, root.path());
    environment.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    // Root may change its root; anyone else, where the system allows it, as
    // root of a user namespace of its own.
    const QStringList launcher =
        geteuid() == 0 ? QStringList() : QStringList{"unshare", "--user", "--map-root-user"};
    const ChildRun run = runTestInChild(launcher, environment);
    if (!run.reachedTest && rootFiles.isEmpty() && ::access("/", W_OK) != 0)
        return true;
    adoptChildOutcome(run);
    return false;
}

bool enterAskedTemporaryRoot()
{
    const QByteArray root = qgetenv(rootVariable);
    if (root.isEmpty())
        return true;
    // What Qt reads from the system on first use, read while it is still there.
    QFontDatabase::families();
    QApplication::style();
    // The current folder is not the root, so that a relative path does not pass for it.
    if (::chroot(root.constData()) != 0 || ::chdir("/tmp") != 0) {
        std::fprintf(stderr, "cannot change the root to %s: %s\n", root.constData(), std::strerror(errno));
        return false;
    }
    return true;
}

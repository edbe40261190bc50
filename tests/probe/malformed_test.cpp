// Every file of tests/data/probe/malformed holds one fault, named by the
// file: each must fail with an Error, never load, hang or crash.
#include "slides/probe/probe.h"
#include "tests/support/files.h"
#include "text/error.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

TEST(Malformed, EveryFixtureFailsWithAnError)
{
    const QDir folder(testData(QStringLiteral("probe/malformed")));
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        try {
            const Picture picture = probePicture(folder.filePath(name));
            ADD_FAILURE() << name.toStdString() << " loaded as " << picture.width << " x " << picture.height;
        } catch (const Error& error) {
            EXPECT_FALSE(error.message().isEmpty()) << name.toStdString();
        }
    }
}

} // namespace

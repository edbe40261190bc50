#include "shell/job_strip.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

TEST(JobStrip, TheBarSaysWhereTheJobIsOrWhereItWasCancelled)
{
    struct Case {
        int done, count;
        bool cancelled;
        const char* text;
    };
    const Case cases[] = {
        {12, 200, false, "12 / 200"},
        {12, 200, true, "Annulé: 12 / 200"},
        {0, 0, false, "0 / 0"},
        {0, 8, true, "Annulé: 0 / 8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(progressText(c.done, c.count, c.cancelled), QString::fromUtf8(c.text));
}

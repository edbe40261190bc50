/*
 * Checks that a typed delay comes back unchanged when it is accepted and as "5" otherwise.
 */
#include "slides/display_time.h"

#include <gtest/gtest.h>

TEST(CheckedDisplayTime, KeepsOnlyWhatABrowserReadsAsADelay)
{
    // The limit is on length as well as value: 254 spaces and a digit make 255 characters and
    // pass, while 255 zeros and a digit make 256 and fall back to "5". Leading blanks and zeros
    // are kept as typed; a trailing blank is refused.
    const QString longest = QString(254, u' ') + u'7';
    const struct {
        QString typed;
        QString checked;
    } cases[] = {
        {"7", "7"},
        {"07", "07"},
        {"010", "010"},
        {" 7", " 7"},
        {"\t \t12", "\t \t12"},
        {"0", "0"},
        {"2147483647", "2147483647"},
        {"0000000000000000007", "0000000000000000007"},
        {longest, longest},
        {"2147483648", "5"},
        {"99999999999999999999", "5"},
        {QString(255, u'0') + u'7', "5"},
        {"", "5"},
        {" ", "5"},
        {"abc", "5"},
        {"7 ", "5"},
        {"7\n", "5"},
        {"7.5", "5"},
        {"+7", "5"},
        {"-5", "5"},
        {"$10", "5"},
        {"0x10", "5"},
        {"x10", "5"},
        {"%101", "5"},
        {"&17", "5"},
        {"\u0667", "5"}, // a digit of another script
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(checkedDisplayTime(c.typed), c.checked);
    }
}

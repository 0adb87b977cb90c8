/*
 * Checks that a port argument is a whole decimal number from 0 to 65535.
 */
#include "base/program_main.h"

#include <gtest/gtest.h>

#include <stdexcept>

using vellumora::base::parsePortArgument;

TEST(ProgramMain, PortArgument)
{
    EXPECT_EQ(parsePortArgument("0"), 0);
    EXPECT_EQ(parsePortArgument("8090"), 8090);
    EXPECT_EQ(parsePortArgument("65535"), 65535);
    // 4294967376 is 2^32 + 80, which would pass as port 80 if cut to 32 bits.
    for (const char* bad : {"", "-1", "65536", "80x", " 80", "4294967376", "http"})
        EXPECT_THROW(parsePortArgument(bad), std::invalid_argument) << bad;
}

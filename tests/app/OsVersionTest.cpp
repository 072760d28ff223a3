/*
 * Feeds sample os-release texts to the function that builds the system's version string and
 * compares the results.
 */
#include "app/AppController.h"

#include <gtest/gtest.h>

namespace {

TEST(OsVersion, IsLinuxWithTheSystemsOwnName)
{
    struct Case {
        QByteArray osRelease;
        const char* expected;
    };
    // The name comes from PRETTY_NAME alone, in either quotes or none, with \" unescaped; when it
    // is missing or empty the result is plain "Linux".
    const Case cases[] = {
        { "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
            "Linux Debian GNU/Linux 12 (bookworm)" },
        { "PRETTY_NAME='Arch Linux'\n", "Linux Arch Linux" },
        { "PRETTY_NAME=Plain\n", "Linux Plain" },
        { "PRETTY_NAME=\"Quoted \\\"Edition\\\"\"\n", "Linux Quoted \"Edition\"" },
        { "PRETTY_NAME=\"\"\n", "Linux" },
        { "NAME=Something\n", "Linux" },
        { "", "Linux" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppController::osVersionFromOsRelease(c.osRelease), c.expected)
            << c.osRelease.toStdString();
    // The host's own name varies, so only the prefix is checked.
    EXPECT_TRUE(AppController::osVersion().startsWith("Linux"));
}

} // namespace

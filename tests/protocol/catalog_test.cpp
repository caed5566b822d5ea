#include <gtest/gtest.h>

#include "protocol/catalog.h"

using namespace navdigest;

namespace {

TEST(MsgName, BareTypeAndGtmIdentifierGiveTheSameName)
{
    EXPECT_STREQ(qbp::message_name(258), "GPS TIME");
    EXPECT_STREQ(qbp::message_name(0x30000102), "GPS TIME");
}

TEST(MsgName, FirstAndLastEntries)
{
    EXPECT_STREQ(qbp::message_name(17), "TRK STATE DETAILED");
    EXPECT_STREQ(qbp::message_name(65535), "HEARTBEAT");
    EXPECT_STREQ(qbp::message_name(30583), "SBAS RAW");
}

TEST(MsgName, UnknownIdentifiers)
{
    EXPECT_STREQ(qbp::message_name(0), "Unknown");
    EXPECT_STREQ(qbp::message_name(0xFFFE), "Unknown");
    // The top bit is not a family bit: it stays and matches nothing.
    EXPECT_STREQ(qbp::message_name(0x80000102), "Unknown");
}

}  // namespace

// The ESC key through a real terminal: the binary runs on a pseudo-terminal
// whose master side types the key.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unistd.h>
#include <vector>

#include "model/qbp_records.h"
#include "support/support.h"

using namespace navdigest;

namespace {

using testsupport::TempDir;

// Many blocks: the first progress check, after the first block, comes long
// before the end of the file.
void WriteLongLog(const std::string& path)
{
    testsupport::write_long_log(path, 8u << 20);
}

TEST(CliEscape, EscStopsTheBatchWithStatusOne)
{
    TempDir dir;
    WriteLongLog(dir.file("a1.qbp"));
    // Three names of one file, so that whichever comes first is long.
    ASSERT_EQ(link(dir.file("a1.qbp").c_str(), dir.file("a2.qbp").c_str()), 0);
    ASSERT_EQ(link(dir.file("a1.qbp").c_str(), dir.file("a3.qbp").c_str()), 0);

    const testsupport::RunResult r = testsupport::run_navdigest_on_terminal({"a*.qbp"}, dir.path(), "\x1b");
    EXPECT_EQ(r.status, 1);
    // The terminal turns each line end into CR LF (and may echo the key first).
    EXPECT_NE(r.output.find("navdigest v2.3.6. Press ESC to stop.\r\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" - aborted\r\n"), std::string::npos) << r.output;

    int started = 0;
    std::string stopped;
    for (const std::string name : {"a1", "a2", "a3"}) {
        if (r.output.find("./" + name + ".qbp      ") == std::string::npos) continue;
        ++started;
        stopped = name;
    }
    ASSERT_EQ(started, 1) << r.output;
    // Nothing of the stopped conversion is left, not even its errors file.
    EXPECT_EQ(testsupport::list_dir(dir.path()), (std::vector<std::string>{"a1.qbp", "a2.qbp", "a3.qbp"}));
}

}  // namespace

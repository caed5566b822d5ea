#include "platform/output_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "support/support.h"
#include "util/text_builder.h"

using namespace navdigest;

using navdigest::OutputFile;
using navdigest::TextBuilder;
using namespace testsupport;

namespace {

TEST(OutputFile, WritesAndBuildsInPlace)
{
    TempDir dir;
    const std::string path = dir.file("report.csv");
    OutputFile file(64);
    ASSERT_TRUE(file.create(path.c_str()));
    EXPECT_TRUE(file.is_open());
    file.write("head\r\n");
    std::string expected = "head\r\n";
    // More lines than the buffer holds: it goes to the file in pieces.
    for (uint32_t i = 0; i < 50; ++i) {
        char* const room = file.reserve(24);
        TextBuilder line(room, room + 24);
        line.u32(i).chr(',').fixed(i / 4.0, 2).crlf();
        file.commit(line.pos());
        char text[24];
        std::snprintf(text, sizeof text, "%u,%.2f\r\n", i, i / 4.0);
        expected += text;
    }
    // A piece larger than the buffer goes straight through.
    const std::string big(200, 'z');
    file.write(big);
    expected += big;
    EXPECT_EQ(file.close(), 0);
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(read_file(path), expected);
}

TEST(OutputFile, CreateTruncatesAndFailsWithItsReason)
{
    TempDir dir;
    const std::string path = dir.file("a.txt");
    write_file(path, "old content that is longer");
    OutputFile file;
    ASSERT_TRUE(file.create(path.c_str()));
    file.write("new");
    EXPECT_EQ(file.close(), 0);
    EXPECT_EQ(read_file(path), "new");

    EXPECT_FALSE(file.create(dir.file("missing/b.txt").c_str()));
    EXPECT_EQ(file.error(), ENOENT);
    EXPECT_FALSE(file.is_open());
    // A directory of that name is no file to write.
    EXPECT_FALSE(file.create(dir.path().c_str()));
    EXPECT_EQ(file.error(), EISDIR);
}

// A full disk shows at the write that meets it, or at the latest when the
// file is closed; the first error is the one kept.
TEST(OutputFile, KeepsTheFirstWriteError)
{
    OutputFile file(16);
    ASSERT_TRUE(file.create("/dev/full"));
    file.write("0123456789");
    EXPECT_EQ(file.error(), 0);  // still in the buffer
    file.write("0123456789");
    EXPECT_EQ(file.error(), ENOSPC);
    file.write("more");
    EXPECT_EQ(file.close(), ENOSPC);
}

TEST(OutputFile, DiscardRemovesWhatWasWritten)
{
    TempDir dir;
    const std::string path = dir.file("gone.plt");
    OutputFile file;
    ASSERT_TRUE(file.create(path.c_str()));
    file.write("text");
    file.discard();
    EXPECT_FALSE(file_exists(path));

    // Also after it was closed.
    ASSERT_TRUE(file.create(path.c_str()));
    EXPECT_EQ(file.close(), 0);
    EXPECT_TRUE(file_exists(path));
    file.discard();
    EXPECT_FALSE(file_exists(path));
}

TEST(OutputFile, TemporaryFileIsCopiedWhole)
{
    TempDir dir;
    OutputFile temp(32);
    ASSERT_TRUE(temp.create_temporary());
    EXPECT_TRUE(temp.path().empty());
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        const std::string piece = "segment " + std::to_string(i) + "\r\n";
        temp.write(piece);
        expected += piece;
    }
    const std::string path = dir.file("doc.kml");
    OutputFile doc(48);
    ASSERT_TRUE(doc.create(path.c_str()));
    doc.write("<a>");
    temp.copy_to(doc);
    doc.write("</a>");
    EXPECT_EQ(temp.close(), 0);
    EXPECT_EQ(doc.close(), 0);
    EXPECT_EQ(read_file(path), "<a>" + expected + "</a>");
    EXPECT_EQ(list_dir(dir.path()).size(), 1u);
}

}  // namespace

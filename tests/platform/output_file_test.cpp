#include "platform/output_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "support/support.h"
#include "util/text_builder.h"

using namespace navdigest;

using navdigest::OutputFile;
using navdigest::TextBuilder;
using namespace testsupport;

namespace {

// The one entry of the directory other than those named.
std::string OnlyOtherEntry(const std::string& dir, const std::vector<std::string>& known)
{
    std::string other;
    for (const std::string& name : list_dir(dir)) {
        if (std::find(known.begin(), known.end(), name) != known.end()) continue;
        EXPECT_TRUE(other.empty()) << "a second entry " << name;
        other = name;
    }
    return other;
}

// Makes the descriptor that writes the file's temporary path write to
// /dev/full instead: every write that reaches the file meets a full disk.
void RedirectToDevFull(const OutputFile& file)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(entry.path(), ec).string() != file.temporary_path()) continue;
        const int fd = std::stoi(entry.path().filename().string());
        const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(full, 0);
        ASSERT_EQ(dup2(full, fd), fd);
        close(full);
        return;
    }
    FAIL() << "no descriptor writes " << file.temporary_path();
}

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
    EXPECT_EQ(file.publish(), 0);
    EXPECT_EQ(read_file(path), expected);
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"report.csv"});
}

// Until it is published the text lives in a dot file named after the
// report; the previous file stays whole under the report's name.
TEST(OutputFile, ReplacesThePreviousFileOnlyWhenPublished)
{
    TempDir dir;
    const std::string path = dir.file("a.txt");
    write_file(path, "old content that is longer");
    OutputFile file;
    ASSERT_TRUE(file.create(path.c_str()));
    file.write("new");
    EXPECT_EQ(file.close(), 0);
    EXPECT_EQ(read_file(path), "old content that is longer");
    const std::string temporary = OnlyOtherEntry(dir.path(), {"a.txt"});
    EXPECT_EQ(temporary.rfind(".a.txt.navdigest-unfinished-", 0), 0u) << temporary;
    EXPECT_EQ(temporary.size(), std::string(".a.txt.navdigest-unfinished-").size() + 6);
    EXPECT_EQ(file.temporary_path(), dir.file(temporary));
    EXPECT_EQ(read_file(dir.file(temporary)), "new");

    EXPECT_EQ(file.publish(), 0);
    EXPECT_EQ(read_file(path), "new");
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"a.txt"});
    EXPECT_TRUE(file.temporary_path().empty());
    EXPECT_EQ(file.publish(), 0);  // nothing more to do
}

TEST(OutputFile, CreateFailsWithItsReason)
{
    TempDir dir;
    struct Case {
        std::string path;
        int error;
        std::string failure;
    };
    const std::string long_name(NAME_MAX + 1, 'n');
    const Case cases[] = {
        {dir.file("missing/b.txt"), ENOENT, "cannot create: No such file or directory"},
        // A directory of that name could not be replaced by the file.
        {dir.path(), EISDIR, "cannot create: Is a directory"},
        {dir.file(long_name), ENAMETOOLONG, "cannot create: File name too long"},
    };
    for (const Case& c : cases) {
        OutputFile file;
        EXPECT_FALSE(file.create(c.path.c_str())) << c.path;
        EXPECT_EQ(file.error(), c.error) << c.path;
        EXPECT_FALSE(file.is_open());
        EXPECT_EQ(file.failure(), c.path + ": " + c.failure);
        EXPECT_EQ(file.close(), c.error);  // the reason stays
        EXPECT_EQ(file.publish(), c.error);
    }
    EXPECT_TRUE(list_dir(dir.path()).empty());
}

// A name the file system takes whole gets a temporary name that fits too.
TEST(OutputFile, LongestNameGetsAShortenedTemporaryName)
{
    TempDir dir;
    const std::string name(NAME_MAX, 'x');
    OutputFile file;
    ASSERT_TRUE(file.create(dir.file(name).c_str()));
    file.write("long");
    EXPECT_EQ(file.publish(), 0);
    EXPECT_EQ(read_file(dir.file(name)), "long");
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{name});
}

// A full disk shows at the write that meets it, or at the latest when the
// file is closed; the first error is the one kept, and such a file is never
// put in place.
TEST(OutputFile, KeepsTheFirstWriteErrorAndNeverPublishesAnIncompleteFile)
{
    TempDir dir;
    const std::string path = dir.file("full.csv");
    write_file(path, "previous");
    OutputFile file(16);
    ASSERT_TRUE(file.create(path.c_str()));
    RedirectToDevFull(file);
    file.write("0123456789");
    EXPECT_EQ(file.error(), 0);  // still in the buffer
    file.write("0123456789");
    EXPECT_EQ(file.error(), ENOSPC);
    file.write("more");
    EXPECT_EQ(file.close(), ENOSPC);
    EXPECT_EQ(file.failure(), path + ": cannot write: No space left on device");
    EXPECT_EQ(file.publish(), ENOSPC);
    EXPECT_EQ(read_file(path), "previous");
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"full.csv"});

    // The error flushed at close() counts the same.
    OutputFile late(64);
    ASSERT_TRUE(late.create(path.c_str()));
    RedirectToDevFull(late);
    late.write("short");
    EXPECT_EQ(late.error(), 0);
    EXPECT_EQ(late.publish(), ENOSPC);
    EXPECT_EQ(read_file(path), "previous");
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"full.csv"});
}

TEST(OutputFile, DiscardAndDestructionRemoveWhatWasNotPublished)
{
    TempDir dir;
    const std::string path = dir.file("gone.plt");
    OutputFile file;
    ASSERT_TRUE(file.create(path.c_str()));
    file.write("text");
    file.discard();
    EXPECT_TRUE(list_dir(dir.path()).empty());

    // Also after it was closed.
    ASSERT_TRUE(file.create(path.c_str()));
    EXPECT_EQ(file.close(), 0);
    EXPECT_EQ(list_dir(dir.path()).size(), 1u);
    file.discard();
    EXPECT_TRUE(list_dir(dir.path()).empty());

    {
        OutputFile abandoned;
        ASSERT_TRUE(abandoned.create(path.c_str()));
        abandoned.write("text");
    }
    EXPECT_TRUE(list_dir(dir.path()).empty());

    // A published file is the user's: neither discard nor the end removes it.
    {
        OutputFile kept;
        ASSERT_TRUE(kept.create(path.c_str()));
        EXPECT_EQ(kept.publish(), 0);
        kept.discard();
    }
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"gone.plt"});
}

// A link at the report's name is replaced by the report, never written
// through: what it points to stays as it was.
TEST(OutputFile, LinkAtTheNameIsReplacedNotFollowed)
{
    TempDir dir;
    const std::string target = dir.file("target.txt");
    write_file(target, "precious");
    ASSERT_EQ(symlink(target.c_str(), dir.file("run.csv").c_str()), 0);
    OutputFile file;
    ASSERT_TRUE(file.create(dir.file("run.csv").c_str()));
    file.write("report");
    EXPECT_EQ(file.publish(), 0);
    EXPECT_EQ(read_file(target), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(dir.file("run.csv")));
    EXPECT_EQ(read_file(dir.file("run.csv")), "report");
}

// Two files for one name never share a temporary file; the last one put in
// place wins, whole.
TEST(OutputFile, TwoWritersOfOneNameLastPublishedWins)
{
    TempDir dir;
    const std::string path = dir.file("run.kml");
    OutputFile a, b;
    ASSERT_TRUE(a.create(path.c_str()));
    ASSERT_TRUE(b.create(path.c_str()));
    EXPECT_NE(a.temporary_path(), b.temporary_path());
    a.write(std::string(100000, 'a'));
    b.write(std::string(50000, 'b'));
    EXPECT_EQ(b.publish(), 0);
    EXPECT_EQ(read_file(path), std::string(50000, 'b'));
    EXPECT_EQ(a.publish(), 0);
    EXPECT_EQ(read_file(path), std::string(100000, 'a'));
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"run.kml"});
}

TEST(OutputFile, ScratchFileLeavesNoNameAndIsCopiedWhole)
{
    TempDir dir;
    const std::string path = dir.file("doc.kml");
    OutputFile scratch(32);
    ASSERT_TRUE(scratch.create_scratch(path.c_str()));
    EXPECT_EQ(scratch.path(), path);
    EXPECT_TRUE(scratch.temporary_path().empty());
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        const std::string piece = "segment " + std::to_string(i) + "\r\n";
        scratch.write(piece);
        expected += piece;
    }
    EXPECT_TRUE(list_dir(dir.path()).empty());
    OutputFile doc(48);
    ASSERT_TRUE(doc.create(path.c_str()));
    doc.write("<a>");
    scratch.copy_to(doc);
    doc.write("</a>");
    EXPECT_EQ(scratch.close(), 0);
    EXPECT_EQ(scratch.publish(), 0);  // nothing to put in place
    EXPECT_EQ(doc.publish(), 0);
    EXPECT_EQ(read_file(path), "<a>" + expected + "</a>");
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"doc.kml"});

    OutputFile nowhere;
    EXPECT_FALSE(nowhere.create_scratch(dir.file("missing/doc.kml").c_str()));
    EXPECT_EQ(nowhere.failure(), dir.file("missing/doc.kml") + ": cannot create a scratch file: No such file or directory");
}

}  // namespace

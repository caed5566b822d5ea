// The conversion writes its reports into the working directory, so the
// process moves once into a fresh temporary directory, which goes again when
// the fuzzer exits normally. The conversion prints nothing without an
// observer; the fuzzer itself reports on standard error.

#include "convert_driver.h"

#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_check.h"
#include "navdigest.h"

using namespace navdigest;

namespace {

std::string work_dir;

int remove_entry(const char* path, const struct stat*, int, struct FTW*)
{
    std::remove(path);
    return 0;
}

void remove_work_dir()
{
    if (chdir("/") == 0 && !work_dir.empty()) nftw(work_dir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

void enter_work_dir()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/navdigest-fuzz-XXXXXX";
    FUZZ_REQUIRE(mkdtemp(pattern.data()) != nullptr);
    work_dir = pattern;
    FUZZ_REQUIRE(chdir(work_dir.c_str()) == 0);
    std::atexit(remove_work_dir);
}

void write_log(const char* file_name, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(file_name, "wb");
    FUZZ_REQUIRE(f != nullptr);
    FUZZ_REQUIRE(size == 0 || std::fwrite(data, 1, size, f) == size);
    FUZZ_REQUIRE(std::fclose(f) == 0);
}

}  // namespace

void fuzz_convert(const uint8_t* data, size_t size, const char* file_name, bool binary)
{
    static const bool ready = (enter_work_dir(), true);
    (void)ready;

    write_log(file_name, data, size);

    Conversion conversion(file_name, Options{});
    FUZZ_REQUIRE(conversion.run() == Outcome::Done);

    // Every byte of a binary log is either part of a counted frame or a
    // bad-data record, never both and never neither.
    if (binary) {
        const Summary& summary = conversion.summary();
        FUZZ_REQUIRE(summary.valid_bytes + summary.error_bytes == size);
    }
}

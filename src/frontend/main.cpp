// navdigest: converts receiver logs into reports, one file after another.
#include <cstdio>

#include "frontend/cli.h"

int main(int argc, char** argv)
{
    using namespace navdigest;
    // One key per read, so that no key waits unseen in a stream buffer.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::printf("%s v%s.", GT_PROGRAM_NAME, GT_PROGRAM_VERSION);

    Options options;
    char file_name[1024];
    parse_command_line(argc, argv, options, file_name, sizeof file_name);
    if (convert_batch(file_name, options) == 0) {
        std::printf("%s\n", "\nERROR: no file(s) found.\n");
        return 1;
    }
    return 0;
}

// navdigest: converts receiver logs into reports, a batch of files at a time.
#include <cstdio>

#include "frontend/cli.h"

int main(int argc, char** argv)
{
    using namespace navdigest;
    std::printf("%s v%s.", PROGRAM_NAME, PROGRAM_VERSION);

    CommandLine command_line;
    parse_command_line(argc, argv, command_line);
    return run_batch(command_line);
}

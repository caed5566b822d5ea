// The program's name and version, as the banner and the reports print them.
#pragma once

namespace navdigest {

constexpr const char* PROGRAM_NAME = "navdigest";
constexpr const char* PROGRAM_VERSION = "2.3.6";

}  // namespace navdigest

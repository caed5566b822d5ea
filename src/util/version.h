// The program's name and version, as the banner and the reports print them.
#pragma once

namespace navdigest {

constexpr const char* PROGRAM_NAME = "navdigest";
// The version of the build's project() (CMakeLists.txt).
constexpr const char* PROGRAM_VERSION = NAVDIGEST_VERSION;

}  // namespace navdigest

// For the tests of the conversion run that need every writer: which of them
// are not built yet (they create no file when opened).
#pragma once

#include <string>

namespace testsupport {

// Names of the writers whose Open creates no file, joined by ", "; empty when
// all of them do. Probes in a temporary working directory.
std::string missing_writers();

}  // namespace testsupport

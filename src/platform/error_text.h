// The system's text for an errno value ("No space left on device"), safe to
// call from several conversions on threads at once.
#pragma once

#include <string>

namespace navdigest {

std::string error_text(int error);

}  // namespace navdigest

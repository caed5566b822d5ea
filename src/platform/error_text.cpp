#include "platform/error_text.h"

#include <cstring>

namespace navdigest {

std::string error_text(int error)
{
    char text[256];
    // The GNU strerror_r: returns its text, in the buffer or a static one.
    return strerror_r(error, text, sizeof text);
}

}  // namespace navdigest

// The percentage a conversion reports: of the input's size, in 64 bits so
// that logs beyond 4 GiB keep a true figure; 0 for an input of size 0.
#pragma once

#include <cstdint>

namespace navdigest {

double progress_percent(uint64_t bytes_so_far, uint64_t input_size);

}  // namespace navdigest

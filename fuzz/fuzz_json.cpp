// The JSON-line branch of the conversion run, end to end, on arbitrary text.

#include <cstddef>
#include <cstdint>

#include "convert_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_convert(data, size, "x.qbp.json", false);
    return 0;
}

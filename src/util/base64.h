// Standard Base64 (RFC 4648 alphabet, "=" padding).
#pragma once

#include <cstdint>

namespace navdigest::base64 {

// out_size: capacity in, characters written out. No terminator is written.
uint32_t encode(const uint8_t* in, uint32_t in_len, char* out, uint32_t* out_size);
// out_size: capacity in, bytes written out. Characters outside the alphabet
// decode as 0.
uint32_t decode(const char* in, uint32_t in_len, uint8_t* out, uint32_t* out_size);

}  // namespace navdigest::base64

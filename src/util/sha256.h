// SHA-256 of a byte stream, fed piece by piece as the bytes come
// (FIPS 180-4); the digest in lower-case hexadecimal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace navdigest {

class Sha256 {
public:
    static constexpr size_t HEX_LEN = 64;

    Sha256();
    Sha256& update(const void* data, size_t size);
    Sha256& update(const std::string& text) { return update(text.data(), text.size()); }
    // The digest in hexadecimal; the object must not be updated afterwards.
    std::string hex();

private:
    void block(const uint8_t* p);

    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> buffer_{};
    size_t fill_ = 0;
    uint64_t length_ = 0;  // bytes so far
};

std::string sha256_hex(const std::string& bytes);

}  // namespace navdigest

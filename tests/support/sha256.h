// SHA-256 of bytes and files, for the checksum manifests of the end-to-end
// tests (hexadecimal digests, lower case).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace testsupport {

class Sha256 {
public:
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

}  // namespace testsupport

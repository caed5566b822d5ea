// Little-endian field getters over a bounded buffer. A field that does not lie
// wholly inside the buffer reads as zero, so a short payload can never be read
// past its end whatever its length byte claims.
#pragma once

#include <cstdint>
#include <cstring>

namespace navdigest {

inline uint8_t le_u8(const uint8_t* buf, uint32_t len, uint32_t off)
{
    return off < len ? buf[off] : 0;
}

inline uint16_t le_u16(const uint8_t* buf, uint32_t len, uint32_t off)
{
    if (off > len || len - off < 2) return 0;
    return static_cast<uint16_t>(buf[off] | (buf[off + 1] << 8));
}

inline uint32_t le_u32(const uint8_t* buf, uint32_t len, uint32_t off)
{
    if (off > len || len - off < 4) return 0;
    return static_cast<uint32_t>(buf[off]) | (static_cast<uint32_t>(buf[off + 1]) << 8) |
           (static_cast<uint32_t>(buf[off + 2]) << 16) | (static_cast<uint32_t>(buf[off + 3]) << 24);
}

inline uint64_t le_u64(const uint8_t* buf, uint32_t len, uint32_t off)
{
    if (off > len || len - off < 8) return 0;
    return static_cast<uint64_t>(le_u32(buf, len, off)) |
           (static_cast<uint64_t>(le_u32(buf, len, off + 4)) << 32);
}

inline int8_t le_i8(const uint8_t* buf, uint32_t len, uint32_t off)
{
    return static_cast<int8_t>(le_u8(buf, len, off));
}

inline int16_t le_i16(const uint8_t* buf, uint32_t len, uint32_t off)
{
    return static_cast<int16_t>(le_u16(buf, len, off));
}

inline int32_t le_i32(const uint8_t* buf, uint32_t len, uint32_t off)
{
    return static_cast<int32_t>(le_u32(buf, len, off));
}

inline float le_f32(const uint8_t* buf, uint32_t len, uint32_t off)
{
    const uint32_t bits = le_u32(buf, len, off);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

inline double le_f64(const uint8_t* buf, uint32_t len, uint32_t off)
{
    const uint64_t bits = le_u64(buf, len, off);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

}  // namespace navdigest

// Little-endian field getters over a bounded buffer. A field cut short by the
// end of the buffer keeps the bytes that are inside it and reads zero for the
// missing high-order ones; a field that starts at or past the end reads as
// zero. So a short payload can never be read past its end whatever its length
// byte claims, and a value cut short is its present low-order bytes.
#pragma once

#include <cstdint>
#include <cstring>

namespace navdigest {

namespace le_detail {

// The first n bytes at p as an unsigned little-endian value.
template <typename U>
inline U assemble(const uint8_t* p, uint32_t n)
{
    U v = 0;
    for (uint32_t i = 0; i < n; ++i) v |= static_cast<U>(static_cast<U>(p[i]) << (8 * i));
    return v;
}

// The sizeof(U) bytes at off, those at or beyond len taken as zero.
template <typename U>
inline U read(const uint8_t* buf, uint32_t len, uint32_t off)
{
    if (off >= len) return 0;
    const uint32_t present = len - off;
    // A whole field, the common case, takes the fixed count that the compiler unrolls.
    return present >= sizeof(U) ? assemble<U>(buf + off, sizeof(U)) : assemble<U>(buf + off, present);
}

}  // namespace le_detail

inline uint8_t le_u8(const uint8_t* buf, uint32_t len, uint32_t off)
{
    return off < len ? buf[off] : 0;
}

inline uint16_t le_u16(const uint8_t* buf, uint32_t len, uint32_t off)
{
    return le_detail::read<uint16_t>(buf, len, off);
}

inline uint32_t le_u32(const uint8_t* buf, uint32_t len, uint32_t off)
{
    return le_detail::read<uint32_t>(buf, len, off);
}

inline uint64_t le_u64(const uint8_t* buf, uint32_t len, uint32_t off)
{
    return le_detail::read<uint64_t>(buf, len, off);
}

// A signed field cut short has its sign byte missing, so it reads as the
// non-negative value of the bytes that are present.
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

// A float or double cut short is its present low-order bytes under zero
// high-order ones: the sign is clear and the exponent near its bottom, so it
// reads as zero or a tiny positive value, never as a NaN or infinity.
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

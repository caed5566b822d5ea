#include "util/crc.h"

#include <array>

namespace {

constexpr std::array<uint16_t, 256> make_crc16_table()
{
    std::array<uint16_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i << 8;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
        table[i] = static_cast<uint16_t>(crc);
    }
    return table;
}

constexpr std::array<uint32_t, 256> make_crc24q_table()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i << 16;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x800000) ? (crc << 1) ^ 0x864CFB : crc << 1;
        table[i] = crc & 0xFFFFFF;
    }
    return table;
}

constexpr auto crc16_table = make_crc16_table();
constexpr auto crc24qtab = make_crc24q_table();

static_assert(crc16_table[1] == 0x1021 && crc16_table[3] == 0x3063);
static_assert(crc24qtab[1] == 0x864CFB && crc24qtab[2] == 0x8AD50D && crc24qtab[3] == 0x0C99F6);

}  // namespace

uint16_t GT_UTIL_Crc16(const uint8_t* data, int32_t len, uint32_t init)
{
    uint16_t crc = static_cast<uint16_t>(init);
    for (int32_t i = 0; i < len; ++i)
        crc = static_cast<uint16_t>((crc << 8) ^ crc16_table[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

uint32_t GT_UTIL_Crc24Q(const uint8_t* data, int32_t len, uint32_t init)
{
    uint32_t crc = init & 0xFFFFFF;
    for (int32_t i = 0; i < len; ++i)
        crc = ((crc << 8) & 0xFFFFFF) ^ crc24qtab[((crc >> 16) ^ data[i]) & 0xFF];
    return crc;
}

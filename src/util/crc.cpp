#include "util/crc.h"

#include <array>

namespace navdigest {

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

constexpr auto crc16_table = make_crc16_table();

static_assert(crc16_table[1] == 0x1021 && crc16_table[3] == 0x3063);

// Slice-by-16: every frame passes through the CRC, and a byte at a time it
// costs a dependent table lookup per byte. Slice k holds the CRC of byte b
// followed by k zero bytes, so sixteen bytes fold into the CRC with sixteen
// independent lookups, and the last one to fifteen bytes of a frame with as
// many. Slice 0 is the byte table above; the result is the same CRC bit for
// bit. The tables take 8 KiB.
constexpr int CRC16_SLICES = 16;

constexpr std::array<std::array<uint16_t, 256>, CRC16_SLICES> make_crc16_slices()
{
    std::array<std::array<uint16_t, 256>, CRC16_SLICES> slices{};
    slices[0] = crc16_table;
    for (int k = 1; k < CRC16_SLICES; ++k) {
        for (uint32_t b = 0; b < 256; ++b) {
            const uint16_t prev = slices[k - 1][b];
            slices[k][b] = static_cast<uint16_t>((prev << 8) ^ crc16_table[prev >> 8]);
        }
    }
    return slices;
}

constexpr auto crc16_slices = make_crc16_slices();

}  // namespace

uint16_t crc16(const uint8_t* data, int32_t len, uint32_t init)
{
    uint32_t crc = init & 0xFFFF;
    int32_t i = 0;
    // The running CRC enters through the first two bytes of each block.
    for (; i + CRC16_SLICES <= len; i += CRC16_SLICES) {
        const uint8_t* b = data + i;
        const auto& s = crc16_slices;
        crc = s[15][b[0] ^ (crc >> 8)] ^ s[14][b[1] ^ (crc & 0xFF)] ^ s[13][b[2]] ^ s[12][b[3]] ^ s[11][b[4]] ^
              s[10][b[5]] ^ s[9][b[6]] ^ s[8][b[7]] ^ s[7][b[8]] ^ s[6][b[9]] ^ s[5][b[10]] ^ s[4][b[11]] ^
              s[3][b[12]] ^ s[2][b[13]] ^ s[1][b[14]] ^ s[0][b[15]];
    }
    const int32_t rest = len - i;
    if (rest <= 0) return static_cast<uint16_t>(crc);
    const uint8_t* b = data + i;
    if (rest == 1) return static_cast<uint16_t>((crc << 8) ^ crc16_table[(crc >> 8) ^ b[0]]);
    // The last bytes as one shorter block: byte j is followed by rest - 1 - j others.
    crc = crc16_slices[rest - 1][b[0] ^ (crc >> 8)] ^ crc16_slices[rest - 2][b[1] ^ (crc & 0xFF)];
    for (int32_t j = 2; j < rest; ++j) crc ^= crc16_slices[rest - 1 - j][b[j]];
    return static_cast<uint16_t>(crc);
}

}  // namespace navdigest

/*
 * Checks qbp::decode_payload and qbp::decode_frame against hand-built payloads. Each Case pairs a
 * message type with a Payload, the size of the record it must leave, a check lambda and optional
 * CutField tables. The parameterized DecodeType suite runs every case four ways: whole, for every
 * prefix, against a zero-filled copy, and framed by testsupport::message_part. RecordBuffer holds
 * the reused qbp::Record variant. The decode helper copies each payload into an exact-size heap
 * block, so a read past the end is caught. Separate tests cover list capacities, text filtering
 * and truncation, unknown types and bad frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "protocol/decoder.h"
#include "model/qbp_records.h"
#include "support/support.h"

using namespace navdigest;

namespace {

using testsupport::Payload;
using qbp::Record;

// The record a decode leaves, as a run reuses it: it starts with a record of
// another type, so that a decode that keeps or mixes in the one before shows up.
struct RecordBuffer {
    // Its nonzero fields would show up in the all-zero and memcmp checks if a decode left any byte
    // of it behind.
    qbp::Record record = qbp::Dops{1, 2, 3, 4, 5, 6, 7};

    // The held record's bytes and their number (none for no record).
    const uint8_t* bytes() const
    {
        // Points at the active alternative's storage, whatever its type; callers bound their reads
        // with size(), which is 0 for monostate.
        return std::visit([](const auto& r) { return reinterpret_cast<const uint8_t*>(&r); }, record);
    }
    uint32_t size() const
    {
        // monostate counts as no record (0), and any other alternative counts as its sizeof, which
        // cases compare with sizeof(qbp::X).
        return std::visit([](const auto& r) -> uint32_t {
            if constexpr (std::is_same_v<std::decay_t<decltype(r)>, std::monostate>) return 0;
            else return sizeof r;
        }, record);
    }
    // True when bytes [from, to) all equal v. With to = size() and an empty record, the range is
    // empty and the result is true.
    bool all(uint8_t v, size_t from, size_t to) const
    {
        for (size_t i = from; i < to; ++i)
            if (bytes()[i] != v) return false;
        return true;
    }
};

// Decodes from a heap copy of exactly the payload's size, so that a read past
// its end trips the address sanitizer. size: the size of the record left.
uint32_t decode(const std::vector<uint8_t>& payload, uint32_t type, RecordBuffer& buf, uint32_t* size)
{
    // new uint8_t[0] yields a valid non-null pointer, so an empty payload is still passed as a
    // real block of length 0; the memcpy is skipped because there is nothing to copy.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[payload.size()]);
    if (!payload.empty()) std::memcpy(exact.get(), payload.data(), payload.size());
    // The decoder replaces the variant in place. A result of 0 means success and 1 means failure,
    // as the tests below expect.
    const uint32_t result = qbp::decode_payload(exact.get(), static_cast<uint32_t>(payload.size()), type, buf.record);
    *size = buf.size();
    return result;
}

template <typename R>
const R& as(const qbp::Record& record)
{
    // std::get throws if the decode left a different alternative, so the test fails instead of
    // reading the wrong bytes.
    return std::get<R>(record);
}

// A field of a case's payload and what it reads as when a prefix of the
// payload ends inside it: expected[k] with k of its bytes present, from none
// to all. A cut field keeps its present low-order bytes; the missing ones are zero.
struct CutField {
    const char* field;
    // Byte offset of the field in the payload: a prefix of n bytes holds n - offset of the field's
    // bytes.
    uint32_t offset;
    // Reads the field from the decoded record, widened to double so every field type fits one
    // table.
    double (*read)(const qbp::Record& record);
    std::vector<double> expected;
};

struct Case {
    std::string name;
    uint16_t type;
    std::vector<uint8_t> payload;
    uint32_t record_size;
    std::function<void(const qbp::Record&)> check;
    // Empty for most cases; only a listed field is checked byte by byte when a prefix cuts it.
    std::vector<CutField> cuts = {};
};

// Makes gtest print the case name instead of raw bytes when a parameterized test fails.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The float and the double with the given bits.
double f32_bits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

double f64_bits(uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

std::string repeat(char c, size_t n)
{
    return std::string(n, c);
}

std::vector<Case> time_and_position_cases()
{
    std::vector<Case> c;
    // The payload fields are in declaration order, and each one lands unscaled in the field of the
    // same name.
    c.push_back({"ExtEvent", qbp::msg::EXT_EVENT, Payload().u16(2200).u32(123456789).i32(-5).u8(0x0A).u8(3),
                 sizeof(qbp::ExtEvent), [](const Record& p) {
                     const auto& r = as<qbp::ExtEvent>(p);
                     EXPECT_EQ(r.wn, 2200);
                     EXPECT_EQ(r.tow_ms, 123456789u);
                     EXPECT_EQ(r.ns_residual, -5);
                     EXPECT_EQ(r.flags, 0x0A);
                     EXPECT_EQ(r.pin, 3);
                 }});
    // A trailing byte where EXT EVENT has its pin is not a GPS TIME field.
    c.push_back({"GpsTime", qbp::msg::GPS_TIME, Payload().u16(2301).u32(604799999).i32(-999999).u8(1).u8(0x77),
                 sizeof(qbp::GpsTime), [](const Record& p) {
                     const auto& r = as<qbp::GpsTime>(p);
                     EXPECT_EQ(r.wn, 2301);
                     EXPECT_EQ(r.tow_ms, 604799999u);
                     EXPECT_EQ(r.ns_residual, -999999);
                     EXPECT_EQ(r.flags, 1);
                     EXPECT_EQ(r.pin, 0);
                 },
                 {{"wn", 0, [](const Record& p) -> double { return as<qbp::GpsTime>(p).wn; }, {0, 0xFD, 2301}},
                  {"tow_ms", 2, [](const Record& p) -> double { return as<qbp::GpsTime>(p).tow_ms; },
                   {0, 0xFF, 0x83FF, 0x0C83FF, 604799999}},
                  // A negative value cut short has lost its sign byte.
                  {"ns_residual", 6, [](const Record& p) -> double { return as<qbp::GpsTime>(p).ns_residual; },
                   {0, 0xC1, 0xBDC1, 0xF0BDC1, -999999}},
                  {"flags", 10, [](const Record& p) -> double { return as<qbp::GpsTime>(p).flags; }, {0, 1}}}});
    // The nanoseconds join the seconds: 58 s and 750000000 ns give 58.75.
    c.push_back({"UtcTime", qbp::msg::UTC_TIME,
                 Payload().u8(0x09).u32(345600500).u16(2024).u8(2).u8(29).u8(23).u8(59).u8(58).u32(750000000),
                 sizeof(qbp::UtcTime), [](const Record& p) {
                     const auto& r = as<qbp::UtcTime>(p);
                     EXPECT_EQ(r.flags, 0x09);
                     EXPECT_EQ(r.tow_ms, 345600500u);
                     EXPECT_EQ(r.year, 2024);
                     EXPECT_EQ(r.month, 2);
                     EXPECT_EQ(r.day, 29);
                     EXPECT_EQ(r.hours, 23);
                     EXPECT_EQ(r.minutes, 59);
                     EXPECT_DOUBLE_EQ(r.seconds, 58.75);
                 }});
    // Each DOP is the raw u16 times 0.01: 250 gives 2.5 and 65535 gives 655.35, read unsigned.
    c.push_back({"Dops", qbp::msg::DOPS, Payload().u32(1000).u16(250).u16(180).u16(65535).u16(95).u16(1).u8(0x04),
                 sizeof(qbp::Dops), [](const Record& p) {
                     const auto& r = as<qbp::Dops>(p);
                     EXPECT_EQ(r.tow_ms, 1000u);
                     EXPECT_DOUBLE_EQ(r.gdop, 2.5);
                     EXPECT_DOUBLE_EQ(r.pdop, 1.8);
                     EXPECT_DOUBLE_EQ(r.tdop, 655.35);  // unsigned
                     EXPECT_DOUBLE_EQ(r.hdop, 0.95);
                     EXPECT_DOUBLE_EQ(r.vdop, 0.01);
                     EXPECT_EQ(r.flags, 0x04);
                 }});
    // The doubles pass through unchanged; the u16 accuracy is scaled by 0.001, so 1234 gives
    // 1.234.
    c.push_back({"PosEcef", qbp::msg::POS_ECEF,
                 Payload().u32(2000).f64(-2694685.25).f64(-4293642.5).f64(3857878.125).u16(1234).u8(17).u8(0x02),
                 sizeof(qbp::PosEcef), [](const Record& p) {
                     const auto& r = as<qbp::PosEcef>(p);
                     EXPECT_EQ(r.tow_ms, 2000u);
                     EXPECT_EQ(r.x_m, -2694685.25);
                     EXPECT_EQ(r.y_m, -4293642.5);
                     EXPECT_EQ(r.z_m, 3857878.125);
                     EXPECT_DOUBLE_EQ(r.accuracy_m, 1.234);
                     EXPECT_EQ(r.n_sats, 17);
                     EXPECT_EQ(r.flags, 0x02);
                 }});
    // Both accuracies are u16 values times 0.001: 15 gives 0.015 and 65535 gives 65.535.
    c.push_back({"PosLla", qbp::msg::POS_LLA,
                 Payload().u32(3000).f64(-33.5).f64(151.25).f64(42.125).u16(15).u16(65535).u8(12).u8(0x0C),
                 sizeof(qbp::PosLla), [](const Record& p) {
                     const auto& r = as<qbp::PosLla>(p);
                     EXPECT_EQ(r.tow_ms, 3000u);
                     EXPECT_EQ(r.lat_deg, -33.5);
                     EXPECT_EQ(r.lon_deg, 151.25);
                     EXPECT_EQ(r.height_m, 42.125);
                     EXPECT_DOUBLE_EQ(r.h_accuracy_m, 0.015);
                     EXPECT_DOUBLE_EQ(r.v_accuracy_m, 65.535);
                     EXPECT_EQ(r.n_sats, 12);
                     EXPECT_EQ(r.flags, 0x0C);
                 }});
    const auto vec_ecef = [](const Record& p) {
        const auto& r = as<qbp::VecEcef>(p);
        EXPECT_EQ(r.tow_ms, 4000u);
        EXPECT_DOUBLE_EQ(r.x, -1.5);
        EXPECT_DOUBLE_EQ(r.y, 2147483.647);
        EXPECT_DOUBLE_EQ(r.z, -2147483.648);
        EXPECT_DOUBLE_EQ(r.accuracy, 0.25);
        EXPECT_EQ(r.n_sats, 9);
        EXPECT_EQ(r.flags, 0x03);
    };
    // The components are i32 values times 0.001, so INT32_MAX gives 2147483.647 and INT32_MIN
    // gives -2147483.648. The two types share this payload and check.
    const Payload ecef = Payload().u32(4000).i32(-1500).i32(INT32_MAX).i32(INT32_MIN).u16(250).u8(9).u8(0x03);
    c.push_back({"BaselineEcef", qbp::msg::BASELINE_ECEF, ecef, sizeof(qbp::VecEcef), vec_ecef});
    c.push_back({"VelEcef", qbp::msg::VEL_ECEF, ecef, sizeof(qbp::VecEcef), vec_ecef});
    const auto vec_ned = [](const Record& p) {
        const auto& r = as<qbp::VecNed>(p);
        EXPECT_EQ(r.tow_ms, 5000u);
        EXPECT_DOUBLE_EQ(r.n, 12.345);
        EXPECT_DOUBLE_EQ(r.e, -0.001);
        EXPECT_DOUBLE_EQ(r.d, -7.0);
        EXPECT_DOUBLE_EQ(r.h_accuracy, 0.02);
        EXPECT_DOUBLE_EQ(r.v_accuracy, 0.04);
        EXPECT_EQ(r.n_sats, 14);
        EXPECT_EQ(r.flags, 0x0C);
    };
    // Same scale as the ECEF vectors: 12345 gives 12.345, -1 gives -0.001 and the accuracies 20
    // and 40 give 0.02 and 0.04.
    const Payload ned = Payload().u32(5000).i32(12345).i32(-1).i32(-7000).u16(20).u16(40).u8(14).u8(0x0C);
    c.push_back({"BaselineNed", qbp::msg::BASELINE_NED, ned, sizeof(qbp::VecNed), vec_ned});
    c.push_back({"VelNed", qbp::msg::VEL_NED, ned, sizeof(qbp::VecNed), vec_ned});
    // The heading is read unsigned before the 0.001 scale: 0xFFFFFFFF gives 4294967.295, not a
    // negative angle.
    c.push_back({"BaselineHdg", qbp::msg::BASELINE_HDG, Payload().u32(6000).u32(0xFFFFFFFF).u8(11).u8(0x04),
                 sizeof(qbp::BaselineHdg), [](const Record& p) {
                     const auto& r = as<qbp::BaselineHdg>(p);
                     EXPECT_EQ(r.tow_ms, 6000u);
                     EXPECT_DOUBLE_EQ(r.heading_deg, 4294967.295);  // unsigned
                     EXPECT_EQ(r.n_sats, 11);
                     EXPECT_EQ(r.flags, 0x04);
                 }});
    // The age is the u16 times 0.1, so 35 gives 3.5. In the cuts, 7000 is 0x1B58, so one byte
    // reads 0x58; 35 fits its low byte, so one age byte already gives 3.5.
    c.push_back({"CorrAge", qbp::msg::CORR_AGE, Payload().u32(7000).u16(35), sizeof(qbp::CorrAge), [](const Record& p) {
                     const auto& r = as<qbp::CorrAge>(p);
                     EXPECT_EQ(r.tow_ms, 7000u);
                     EXPECT_EQ(r.age_valid, 1);
                     EXPECT_DOUBLE_EQ(r.age_s, 3.5);
                 },
                 {{"tow_ms", 0, [](const Record& p) -> double { return as<qbp::CorrAge>(p).tow_ms; },
                   {0, 0x58, 7000, 7000, 7000}},
                  {"age_s", 4, [](const Record& p) -> double { return as<qbp::CorrAge>(p).age_s; }, {0, 3.5, 3.5}}}});
    // 0xFFFF marks the age unknown: age_valid is 0 and age_s is 0. With one byte, 0x00FF reads as
    // a known 255 × 0.1 = 25.5.
    c.push_back({"CorrAgeUnknown", qbp::msg::CORR_AGE, Payload().u32(7100).u16(0xFFFF), sizeof(qbp::CorrAge),
                 [](const Record& p) {
                     const auto& r = as<qbp::CorrAge>(p);
                     EXPECT_EQ(r.tow_ms, 7100u);
                     EXPECT_EQ(r.age_valid, 0);
                     EXPECT_EQ(r.age_s, 0.0);
                 },
                 // Cut short, the unknown age 0xFFFF is the known age 0x00FF.
                 {{"age_valid", 4, [](const Record& p) -> double { return as<qbp::CorrAge>(p).age_valid; }, {1, 1, 0}},
                  {"age_s", 4, [](const Record& p) -> double { return as<qbp::CorrAge>(p).age_s; }, {0, 25.5, 0}}}});
    const auto pos_cov = [](const Record& p) {
        const auto& r = as<qbp::PosCov>(p);
        EXPECT_EQ(r.tow_ms, 8000u);
        EXPECT_EQ(r.pos[0], 1.5);
        EXPECT_EQ(r.pos[1], -2.5);
        EXPECT_EQ(r.pos[2], 3.5);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(r.cov[i], 0.5f * static_cast<float>(i + 1)) << i;
        EXPECT_EQ(r.n_sats, 20);
        EXPECT_EQ(r.flags, 0x01);
    };
    // Three doubles, six floats, then the satellite count and flags. The LLA and ECEF covariance
    // types share this layout and record type.
    const Payload pcov = Payload().u32(8000).f64(1.5).f64(-2.5).f64(3.5).f32(0.5f).f32(1.0f).f32(1.5f).f32(2.0f)
                             .f32(2.5f).f32(3.0f).u8(20).u8(0x01);
    c.push_back({"PosLlaCov", qbp::msg::POS_LLA_COV, pcov, sizeof(qbp::PosCov), pos_cov});
    c.push_back({"PosEcefCov", qbp::msg::POS_ECEF_COV, pcov, sizeof(qbp::PosCov), pos_cov});
    const auto vel_cov = [](const Record& p) {
        const auto& r = as<qbp::VelCov>(p);
        EXPECT_EQ(r.tow_ms, 9000u);
        EXPECT_DOUBLE_EQ(r.vel[0], -0.25);
        EXPECT_DOUBLE_EQ(r.vel[1], 10.0);
        EXPECT_DOUBLE_EQ(r.vel[2], 0.001);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(r.cov[i], static_cast<float>(i) - 2.0f) << i;
        EXPECT_EQ(r.n_sats, 5);
        EXPECT_EQ(r.flags, 0x0A);
    };
    // The velocities are i32 values times 0.001 (-250 gives -0.25, 10000 gives 10.0), and the
    // covariances are raw floats.
    const Payload vcov = Payload().u32(9000).i32(-250).i32(10000).i32(1).f32(-2.0f).f32(-1.0f).f32(0.0f).f32(1.0f)
                             .f32(2.0f).f32(3.0f).u8(5).u8(0x0A);
    c.push_back({"VelNedCov", qbp::msg::VEL_NED_COV, vcov, sizeof(qbp::VelCov), vel_cov});
    c.push_back({"VelEcefCov", qbp::msg::VEL_ECEF_COV, vcov, sizeof(qbp::VelCov), vel_cov});
    // The last byte is split into the two mode fields, and the vector uses the same 0.001 scale as
    // VelCov.
    c.push_back({"VelBody", qbp::msg::VEL_BODY,
                 Payload().u32(9500).i32(3000).i32(-4000).i32(5).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6).u8(7)
                     .u8(0xEB),
                 sizeof(qbp::VelBody), [](const Record& p) {
                     const auto& r = as<qbp::VelBody>(p);
                     EXPECT_EQ(r.vel_mode, 3);  // 0xEB: bits 0-2 = 3, bits 3-4 = 1
                     EXPECT_EQ(r.ins_mode, 1);
                     EXPECT_EQ(r.tow_ms, 9500u);
                     EXPECT_DOUBLE_EQ(r.x, 3.0);
                     EXPECT_DOUBLE_EQ(r.y, -4.0);
                     EXPECT_DOUBLE_EQ(r.z, 0.005);
                     for (int i = 0; i < 6; ++i) EXPECT_EQ(r.cov[i], static_cast<float>(i + 1)) << i;
                     EXPECT_EQ(r.n_sats, 7);
                 }});
    // The components are i32 values times 2^-31: 1<<30 gives 0.5, INT32_MIN gives -1.0, 1 gives
    // about 4.66e-10 and -(1<<29) gives -0.25. Of the flags byte 0xFD only the low bits remain,
    // giving 5.
    c.push_back({"OrientQuat", qbp::msg::ORIENT_QUAT,
                 Payload().u32(10000).i32(1 << 30).i32(INT32_MIN).i32(1).i32(-(1 << 29)).f32(0.125f).f32(0.25f)
                     .f32(0.5f).f32(1.0f).u8(0xFD),
                 sizeof(qbp::OrientQuat), [](const Record& p) {
                     const auto& r = as<qbp::OrientQuat>(p);
                     EXPECT_EQ(r.flags, 5);
                     EXPECT_EQ(r.tow_ms, 10000u);
                     EXPECT_DOUBLE_EQ(r.w, 0.5);
                     EXPECT_DOUBLE_EQ(r.x, -1.0);
                     EXPECT_DOUBLE_EQ(r.y, 4.656612873077393e-10);
                     EXPECT_DOUBLE_EQ(r.z, -0.25);
                     EXPECT_EQ(r.w_acc, 0.125f);
                     EXPECT_EQ(r.x_acc, 0.25f);
                     EXPECT_EQ(r.y_acc, 0.5f);
                     EXPECT_EQ(r.z_acc, 1.0f);
                 }});
    // The angles are i32 values times 1e-6, so 359999999 gives 359.999999. The flags byte 0x09
    // reads as 1.
    c.push_back({"OrientEuler", qbp::msg::ORIENT_EULER,
                 Payload().u32(11000).i32(-1500000).i32(2250000).i32(359999999).f32(0.1f).f32(0.2f).f32(0.3f)
                     .u8(0x09),
                 sizeof(qbp::OrientEuler), [](const Record& p) {
                     const auto& r = as<qbp::OrientEuler>(p);
                     EXPECT_EQ(r.flags, 1);
                     EXPECT_EQ(r.tow_ms, 11000u);
                     EXPECT_DOUBLE_EQ(r.roll_deg, -1.5);
                     EXPECT_DOUBLE_EQ(r.pitch_deg, 2.25);
                     EXPECT_DOUBLE_EQ(r.yaw_deg, 359.999999);
                     EXPECT_EQ(r.roll_acc, 0.1f);
                     EXPECT_EQ(r.pitch_acc, 0.2f);
                     EXPECT_EQ(r.yaw_acc, 0.3f);
                 },
                 // A float cut short is its present low bytes under a zero top byte.
                 {{"roll_acc", 16, [](const Record& p) -> double { return as<qbp::OrientEuler>(p).roll_acc; },
                   {0, f32_bits(0xCD), f32_bits(0xCCCD), f32_bits(0xCCCCCD), 0.1f}}}});
    // The rates use the same 1e-6 scale (-10000000 gives -10.0), and the flags byte 0xFA reads as
    // 2.
    c.push_back({"AngularRate", qbp::msg::ANGULAR_RATE, Payload().u32(12000).i32(-10000000).i32(500000).i32(1).u8(0xFA),
                 sizeof(qbp::AngularRate), [](const Record& p) {
                     const auto& r = as<qbp::AngularRate>(p);
                     EXPECT_EQ(r.flags, 2);
                     EXPECT_EQ(r.tow_ms, 12000u);
                     EXPECT_DOUBLE_EQ(r.x, -10.0);
                     EXPECT_DOUBLE_EQ(r.y, 0.5);
                     EXPECT_DOUBLE_EQ(r.z, 1e-6);
                 }});
    c.push_back({"BasePosEcef", qbp::msg::BASE_POS_ECEF, Payload().f64(4000000.5).f64(-100.25).f64(4900000.75),
                 sizeof(qbp::BasePosEcef), [](const Record& p) {
                     const auto& r = as<qbp::BasePosEcef>(p);
                     EXPECT_EQ(r.x_m, 4000000.5);
                     EXPECT_EQ(r.y_m, -100.25);
                     EXPECT_EQ(r.z_m, 4900000.75);
                 }});
    // 0.1 is 0x3FB999999999999A. Each extra byte of the prefix adds the next higher byte of those
    // bits, and the missing top bytes stay zero.
    c.push_back({"BasePosEcefFullMantissas", qbp::msg::BASE_POS_ECEF,
                 Payload().f64(0.1).f64(-2694685.123456789).f64(1.0 / 3.0), sizeof(qbp::BasePosEcef),
                 [](const Record& p) {
                     const auto& r = as<qbp::BasePosEcef>(p);
                     EXPECT_EQ(r.x_m, 0.1);
                     EXPECT_EQ(r.y_m, -2694685.123456789);
                     EXPECT_EQ(r.z_m, 1.0 / 3.0);
                 },
                 {{"x_m", 0, [](const Record& p) -> double { return as<qbp::BasePosEcef>(p).x_m; },
                   {0, f64_bits(0x9A), f64_bits(0x999A), f64_bits(0x99999A), f64_bits(0x9999999A),
                    f64_bits(0x999999999A), f64_bits(0x99999999999A), f64_bits(0xB999999999999A), 0.1}}}});
    // The velocity is the i32 times 0.001. Flags 0x1A splits as 2 in bits 0-2 for time_source and
    // 3 in bits 3-4 for vel_source.
    c.push_back({"Odometry", qbp::msg::ODOMETRY, Payload().u32(13000).i32(-2500).u8(0x1A), sizeof(qbp::Odometry),
                 [](const Record& p) {
                     const auto& r = as<qbp::Odometry>(p);
                     EXPECT_EQ(r.tow_ms, 13000u);
                     EXPECT_DOUBLE_EQ(r.velocity_mps, -2.5);
                     EXPECT_EQ(r.time_source, 2);
                     EXPECT_EQ(r.vel_source, 3);
                 }});
    return c;
}

std::vector<Case> tracking_cases()
{
    std::vector<Case> c;
    // Each entry takes 9 bytes (u8, u16, u8, u8, f32), so 19 bytes hold two whole entries and the
    // 19th byte is dropped.
    c.push_back({"TrkStateDepB", qbp::msg::TRK_STATE_DEP_B,
                 Payload().u8(1).u16(300).u8(2).u8(9).f32(45.5f).u8(0).u16(7).u8(0).u8(0).f32(-1.0f).u8(0x11),
                 sizeof(qbp::TrkStateDepB), [](const Record& p) {
                     const auto& r = as<qbp::TrkStateDepB>(p);
                     ASSERT_EQ(r.n_entries, 2u);  // the 19th byte is a partial entry
                     EXPECT_EQ(r.entries[0].state, 1);
                     EXPECT_EQ(r.entries[0].sat, 300);
                     EXPECT_EQ(r.entries[0].code, 2);
                     EXPECT_EQ(r.entries[0].reserved, 9);
                     EXPECT_EQ(r.entries[0].cn0, 45.5f);
                     EXPECT_EQ(r.entries[1].sat, 7);
                     EXPECT_EQ(r.entries[1].cn0, -1.0f);
                     EXPECT_EQ(r.entries[2].sat, 0);
                 }});
    // 4-byte entries, with cn0 as a byte times 0.25 (170 gives 42.5). The two trailing bytes are
    // less than an entry and are ignored.
    c.push_back({"TrkStateTrailingBytes", qbp::msg::TRK_STATE, Payload().u8(5).u8(1).u8(200).u8(170).u8(9).u8(9),
                 sizeof(qbp::TrkState), [](const Record& p) {
                     const auto& r = as<qbp::TrkState>(p);
                     ASSERT_EQ(r.n_entries, 1u);
                     EXPECT_EQ(r.entries[0].sat, 5);
                     EXPECT_EQ(r.entries[0].code, 1);
                     EXPECT_EQ(r.entries[0].fcn, 200);
                     EXPECT_EQ(r.entries[0].cn0, 42.5f);
                     EXPECT_EQ(r.entries[1].sat, 0);
                 }});
    // 3-byte entries of sat, code and cn0 times 0.25: 181 gives 45.25 and 255 gives 63.75.
    c.push_back({"MeasState", qbp::msg::MEAS_STATE, Payload().u8(3).u8(0).u8(181).u8(200).u8(14).u8(255),
                 sizeof(qbp::MeasState), [](const Record& p) {
                     const auto& r = as<qbp::MeasState>(p);
                     ASSERT_EQ(r.n_entries, 2u);
                     EXPECT_EQ(r.entries[0].sat, 3);
                     EXPECT_EQ(r.entries[0].code, 0);
                     EXPECT_EQ(r.entries[0].cn0, 45.25f);
                     EXPECT_EQ(r.entries[1].sat, 200);
                     EXPECT_EQ(r.entries[1].code, 14);
                     EXPECT_EQ(r.entries[1].cn0, 63.75f);
                 }});
    // 4-byte entries. The azimuth byte is doubled (180 gives 360, 255 gives 510), and the
    // elevation is signed.
    c.push_back({"SvAzEl", qbp::msg::SV_AZ_EL, Payload().u8(12).u8(0).u8(180).i8(-5).u8(30).u8(3).u8(255).i8(90),
                 sizeof(qbp::SvAzEl), [](const Record& p) {
                     const auto& r = as<qbp::SvAzEl>(p);
                     ASSERT_EQ(r.n_entries, 2u);
                     EXPECT_EQ(r.entries[0].sat, 12);
                     EXPECT_EQ(r.entries[0].az_deg, 360);
                     EXPECT_EQ(r.entries[0].el_deg, -5);
                     EXPECT_EQ(r.entries[1].sat, 30);
                     EXPECT_EQ(r.entries[1].code, 3);
                     EXPECT_EQ(r.entries[1].az_deg, 510);
                     EXPECT_EQ(r.entries[1].el_deg, 90);
                 }});
    // An 11-byte header, then 17-byte entries. The high nibble of 0x32 is n_obs_total 3 and its
    // low nibble is n_obs_index 2. In the first entry, pseudorange is 1e9 × 0.02 = 2e7 m, carrier
    // is -100 + 128/256 = -99.5, Doppler is -1000 + 64/256 = -999.75 and cn0 is 180 × 0.25 = 45.
    // The second entry shows the extremes, and the trailing 0xEE is less than an entry.
    c.push_back({"Obs", qbp::msg::OBS,
                 Payload().u32(14000).i32(-120).u16(2300).u8(0x32)
                     .u32(1000000000).i32(-100).u8(128).i16(-1000).u8(64).u8(180).u8(15).u8(0x0F).u8(5).u8(0)
                     .u32(0xFFFFFFFF).i32(12345678).u8(1).i16(32767).u8(255).u8(0).u8(0).u8(0).u8(33).u8(14)
                     .u8(0xEE),
                 sizeof(qbp::Obs), [](const Record& p) {
                     const auto& r = as<qbp::Obs>(p);
                     EXPECT_EQ(r.tow_ms, 14000u);
                     EXPECT_EQ(r.ns_residual, -120);
                     EXPECT_EQ(r.wn, 2300);
                     EXPECT_EQ(r.n_obs_total, 3);
                     EXPECT_EQ(r.n_obs_index, 2);
                     ASSERT_EQ(r.n_entries, 2);
                     const qbp::ObsEntry& a = r.entries[0];
                     EXPECT_DOUBLE_EQ(a.pseudorange_m, 20000000.0);
                     EXPECT_EQ(a.carrier_phase_cyc, -99.5f);
                     EXPECT_EQ(a.doppler_hz, -999.75f);
                     EXPECT_EQ(a.cn0, 45.0f);
                     EXPECT_EQ(a.lock, 15);
                     EXPECT_EQ(a.flags, 0x0F);
                     EXPECT_EQ(a.sat, 5);
                     EXPECT_EQ(a.code, 0);
                     const qbp::ObsEntry& b = r.entries[1];
                     EXPECT_DOUBLE_EQ(b.pseudorange_m, 4294967295.0 * 0.02);
                     EXPECT_EQ(b.carrier_phase_cyc, static_cast<float>(12345678.0 + 1.0 / 256.0));
                     EXPECT_EQ(b.doppler_hz, 32767.99609375f);
                     EXPECT_EQ(b.cn0, 0.0f);
                     EXPECT_EQ(b.sat, 33);
                     EXPECT_EQ(b.code, 14);
                 }});
    // A header with no entry bytes decodes to zero entries; 0x10 splits into total 1 and index 0.
    c.push_back({"ObsHeaderOnly", qbp::msg::OBS, Payload().u32(15000).i32(7).u16(2301).u8(0x10), sizeof(qbp::Obs),
                 [](const Record& p) {
                     const auto& r = as<qbp::Obs>(p);
                     EXPECT_EQ(r.tow_ms, 15000u);
                     EXPECT_EQ(r.ns_residual, 7);
                     EXPECT_EQ(r.wn, 2301);
                     EXPECT_EQ(r.n_obs_total, 1);
                     EXPECT_EQ(r.n_obs_index, 0);
                     EXPECT_EQ(r.n_entries, 0);
                 }});
    // The biases are i16 values times 0.02: -50 gives -1.0, 100 gives 2.0 and -32768 gives
    // -655.36.
    c.push_back({"GloBiases", qbp::msg::GLO_BIASES, Payload().u8(0x0F).i16(-50).i16(100).i16(0).i16(-32768),
                 sizeof(qbp::GloBiases), [](const Record& p) {
                     const auto& r = as<qbp::GloBiases>(p);
                     EXPECT_EQ(r.mask, 0x0F);
                     EXPECT_DOUBLE_EQ(r.l1ca_bias_m, -1.0);
                     EXPECT_DOUBLE_EQ(r.l1p_bias_m, 2.0);
                     EXPECT_DOUBLE_EQ(r.l2ca_bias_m, 0.0);
                     EXPECT_DOUBLE_EQ(r.l2p_bias_m, -655.36);
                 }});
    // The five ephemeris types share this header layout and the EphHeader record. The 100 zero
    // bytes after the header are not read into it.
    const Payload eph =
        Payload().u8(21).u8(14).u32(345600).u16(2300).f32(2.0f).u32(14400).u8(1).u8(0x3F).zeros(100);
    for (const uint16_t type : {qbp::msg::EPH_BDS, qbp::msg::EPH_GPS, qbp::msg::EPH_GLO, qbp::msg::EPH_SBAS, qbp::msg::EPH_GAL}) {
        c.push_back({"Eph" + std::to_string(type), type, eph, sizeof(qbp::EphHeader), [](const Record& p) {
                         const auto& r = as<qbp::EphHeader>(p);
                         EXPECT_EQ(r.sat, 21);
                         EXPECT_EQ(r.code, 14);
                         EXPECT_EQ(r.toe_tow, 345600u);
                         EXPECT_EQ(r.toe_wn, 2300);
                         EXPECT_EQ(r.ura, 2.0f);
                         EXPECT_EQ(r.fit_interval, 14400u);
                         EXPECT_EQ(r.valid, 1);
                         EXPECT_EQ(r.health_bits, 0x3F);
                     }});
    }
    return c;
}

std::vector<Case> settings_and_system_cases()
{
    std::vector<Case> c;
    // Three NUL-terminated strings in order: section, name, value. The index and status fields
    // stay zero for this type.
    c.push_back({"SettingsRead", qbp::msg::SETTINGS_READ_RESP,
                 Payload().str("system_info").str("firmware_version").str("v2.3.6"), sizeof(qbp::Settings),
                 [](const Record& p) {
                     const auto& r = as<qbp::Settings>(p);
                     EXPECT_STREQ(r.section, "system_info");
                     EXPECT_STREQ(r.name, "firmware_version");
                     EXPECT_STREQ(r.value, "v2.3.6");
                     EXPECT_EQ(r.index, 0);
                     EXPECT_EQ(r.status, 0);
                 }});
    // The by-index response starts with a u16 index, then carries the same three strings.
    c.push_back({"SettingsReadByIdx", qbp::msg::SETTINGS_READ_BY_IDX_RESP,
                 Payload().u16(0x1234).str("solution").str("soln_freq").str("10"), sizeof(qbp::Settings),
                 [](const Record& p) {
                     const auto& r = as<qbp::Settings>(p);
                     EXPECT_EQ(r.index, 0x1234);
                     EXPECT_STREQ(r.section, "solution");
                     EXPECT_STREQ(r.name, "soln_freq");
                     EXPECT_STREQ(r.value, "10");
                 }});
    // The write response starts with a status byte; an empty string is only its NUL, and the next
    // string still follows it.
    c.push_back({"SettingsWrite", qbp::msg::SETTINGS_WRITE_RESP, Payload().u8(2).str("a").str("").str("c"),
                 sizeof(qbp::Settings), [](const Record& p) {
                     const auto& r = as<qbp::Settings>(p);
                     EXPECT_EQ(r.status, 2);
                     EXPECT_STREQ(r.section, "a");
                     EXPECT_STREQ(r.name, "");
                     EXPECT_STREQ(r.value, "c");
                 }});
    // Each string is cut to its field, and the next one still starts after the NUL.
    c.push_back({"SettingsLongStrings", qbp::msg::SETTINGS_READ_RESP,
                 Payload().str(repeat('s', 70)).str(repeat('n', 63)).str(repeat('v', 110), false),
                 sizeof(qbp::Settings), [](const Record& p) {
                     const auto& r = as<qbp::Settings>(p);
                     EXPECT_EQ(std::string(r.section), repeat('s', 63));
                     EXPECT_EQ(std::string(r.name), repeat('n', 63));
                     EXPECT_EQ(std::string(r.value), repeat('v', 110));  // ends with the payload, no NUL
                 }});
    // Tab, CR, LF, DEL and 0x01 are dropped from the text, leaving only printable characters.
    c.push_back({"Log", qbp::msg::LOG, Payload().u8(6).str("GNSS\tfix\r\nlost\x7f\x01!", false), sizeof(qbp::Log),
                 [](const Record& p) {
                     const auto& r = as<qbp::Log>(p);
                     EXPECT_EQ(r.level, 6);
                     EXPECT_STREQ(r.text, "GNSSfixlost!");
                 }});
    // The name field keeps 19 of the 20 bytes. The u16 that follows is CPU load times 0.1, so 123
    // gives 12.3.
    c.push_back({"ThreadState", qbp::msg::THREAD_STATE, Payload().str(repeat('t', 20), false).u16(123).u32(4096),
                 sizeof(qbp::ThreadState), [](const Record& p) {
                     const auto& r = as<qbp::ThreadState>(p);
                     EXPECT_EQ(std::string(r.name), repeat('t', 19));
                     EXPECT_EQ(r.cpu_pct, 12.3f);
                     EXPECT_EQ(r.stack_free, 4096u);
                 }});
    // Three channel blocks of two floats, two u16 counts and two level bytes, where a level byte
    // is divided by 255 (255 gives 1.0, 51 gives 0.2). Eight i32 millisecond values follow.
    Payload uart;
    for (int ch = 0; ch < 3; ++ch)
        uart.f32(1.5f * static_cast<float>(ch + 1)).f32(-2.0f).u16(static_cast<uint16_t>(ch + 10)).u16(65535)
            .u8(255).u8(51);
    uart.i32(1500).i32(-250).i32(2000).i32(1).i32(1000).i32(900).i32(1100).i32(-1000);
    // The i32 values are divided by 1000: 1500 gives 1.5 and 1 gives 0.001.
    c.push_back({"UartState", qbp::msg::UART_STATE, uart, sizeof(qbp::UartState), [](const Record& p) {
                     const auto& r = as<qbp::UartState>(p);
                     for (int ch = 0; ch < 3; ++ch) {
                         EXPECT_EQ(r.channel[ch].tx_throughput, 1.5f * static_cast<float>(ch + 1)) << ch;
                         EXPECT_EQ(r.channel[ch].rx_throughput, -2.0f) << ch;
                         EXPECT_EQ(r.channel[ch].crc_error_count, ch + 10) << ch;
                         EXPECT_EQ(r.channel[ch].io_error_count, 65535) << ch;
                         EXPECT_EQ(r.channel[ch].tx_buffer_level, 1.0f) << ch;
                         EXPECT_EQ(r.channel[ch].rx_buffer_level, 0.2f) << ch;
                     }
                     EXPECT_EQ(r.latency_avg, 1.5f);
                     EXPECT_EQ(r.latency_lmin, -0.25f);
                     EXPECT_EQ(r.latency_lmax, 2.0f);
                     EXPECT_EQ(r.latency_current, 0.001f);
                     EXPECT_EQ(r.period_avg, 1.0f);
                     EXPECT_EQ(r.period_pmin, 0.9f);
                     EXPECT_EQ(r.period_pmax, 1.1f);
                     EXPECT_EQ(r.period_current, -1.0f);
                 }});
    // The voltages are i16 values divided by 1000 (5000 gives 5.0), and the temperatures are i16
    // values divided by 100 (4567 gives 45.67).
    c.push_back({"DeviceMonitor", qbp::msg::DEVICE_MONITOR, Payload().i16(5000).i16(1200).i16(-1800).i16(4567).i16(-1234),
                 sizeof(qbp::DeviceMonitor), [](const Record& p) {
                     const auto& r = as<qbp::DeviceMonitor>(p);
                     EXPECT_EQ(r.dev_vin_v, 5.0f);
                     EXPECT_EQ(r.cpu_vint_v, 1.2f);
                     EXPECT_EQ(r.cpu_vaux_v, -1.8f);
                     EXPECT_EQ(r.cpu_temperature_c, 45.67f);
                     EXPECT_EQ(r.fe_temperature_c, -12.34f);
                 }});
    // 2^24 + 1 ms is not a single-precision value: it goes to 2^24 before the division.
    c.push_back({"NetBandwidth", qbp::msg::NET_BANDWIDTH_USAGE,
                 Payload().u64(1500).u64(0x100000000ull).u32(70000).u32(3).str(repeat('e', 16), false)
                     .u64((1ull << 24) + 1).u64(5).u32(1).u32(2).str("wlan0").zeros(10).u8(0x99),
                 sizeof(qbp::NetBandwidth), [](const Record& p) {
                     const auto& r = as<qbp::NetBandwidth>(p);
                     ASSERT_EQ(r.n_entries, 2);
                     EXPECT_EQ(r.entries[0].duration_s, 1.5f);
                     EXPECT_EQ(r.entries[0].total_bytes, 0x100000000ull);
                     EXPECT_EQ(r.entries[0].rx_bytes, 70000u);
                     EXPECT_EQ(r.entries[0].tx_bytes, 3u);
                     EXPECT_EQ(std::string(r.entries[0].interface_name), repeat('e', 15));
                     EXPECT_EQ(r.entries[1].duration_s, 16777216.0f / 1000.0f);
                     EXPECT_STREQ(r.entries[1].interface_name, "wlan0");
                 }});
    c.push_back({"CellModem", qbp::msg::CELL_MODEM_STATUS, Payload().i8(-70).f32(0.25f), sizeof(qbp::CellModem),
                 [](const Record& p) {
                     const auto& r = as<qbp::CellModem>(p);
                     EXPECT_EQ(r.signal_strength, -70);
                     EXPECT_EQ(r.signal_error_rate, 0.25f);
                 },
                 {{"signal_strength", 0,
                   [](const Record& p) -> double { return as<qbp::CellModem>(p).signal_strength; }, {0, -70}}}});
    // The time of week keeps its top bit as a raw u32. In the cuts, acc_x starts at byte 5, and
    // one byte of -1 reads 0xFF. gyr_y starts at byte 13, and one byte of -300 (0xFED4) reads
    // 0xD4.
    c.push_back({"ImuRaw", qbp::msg::IMU_RAW,
                 Payload().u32(0x80000010).u8(200).i16(-1).i16(2).i16(-32768).i16(32767).i16(-300).i16(400),
                 sizeof(qbp::ImuRaw), [](const Record& p) {
                     const auto& r = as<qbp::ImuRaw>(p);
                     EXPECT_EQ(r.tow, 0x80000010u);
                     EXPECT_EQ(r.tow_f, 200);
                     EXPECT_EQ(r.acc_x, -1);
                     EXPECT_EQ(r.acc_y, 2);
                     EXPECT_EQ(r.acc_z, -32768);
                     EXPECT_EQ(r.gyr_x, 32767);
                     EXPECT_EQ(r.gyr_y, -300);
                     EXPECT_EQ(r.gyr_z, 400);
                 },
                 {{"acc_x", 5, [](const Record& p) -> double { return as<qbp::ImuRaw>(p).acc_x; }, {0, 0xFF, -1}},
                  {"gyr_y", 13, [](const Record& p) -> double { return as<qbp::ImuRaw>(p).gyr_y; }, {0, 0xD4, -300}}}});
    // The temperature is 23 + raw/512, so 512 gives 24.0. The range byte 0x21 has accelerometer
    // index 1 in its low nibble (4 g) and gyro index 2 in its high nibble (500 dps).
    c.push_back({"ImuAux", qbp::msg::IMU_AUX, Payload().u8(1).i16(512).u8(0x21), sizeof(qbp::ImuAux), [](const Record& p) {
                     const auto& r = as<qbp::ImuAux>(p);
                     EXPECT_EQ(r.imu_type, 1);
                     EXPECT_EQ(r.temp_valid, 1);
                     EXPECT_EQ(r.temp_c, 24.0f);
                     EXPECT_EQ(r.acc_range_g, 4);
                     EXPECT_EQ(r.gyr_range_dps, 500);
                 }});
    // -32768 marks the temperature unavailable, so temp_valid is 0 and temp_c is 0. Range byte
    // 0x43 gives indexes 3 and 4, which read 16 g and 125 dps.
    c.push_back({"ImuAuxNoTemperature", qbp::msg::IMU_AUX, Payload().u8(0).i16(-32768).u8(0x43), sizeof(qbp::ImuAux),
                 [](const Record& p) {
                     const auto& r = as<qbp::ImuAux>(p);
                     EXPECT_EQ(r.temp_valid, 0);
                     EXPECT_EQ(r.temp_c, 0.0f);
                     EXPECT_EQ(r.acc_range_g, 16);
                     EXPECT_EQ(r.gyr_range_dps, 125);
                 }});
    // -2560 gives 23 - 5 = 18 degrees. Range byte 0x5F gives indexes 15 and 5, both past their
    // tables, so both ranges read 0.
    c.push_back({"ImuAuxRangesOutsideTables", qbp::msg::IMU_AUX, Payload().u8(0).i16(-2560).u8(0x5F),
                 sizeof(qbp::ImuAux), [](const Record& p) {
                     const auto& r = as<qbp::ImuAux>(p);
                     EXPECT_EQ(r.temp_valid, 1);
                     EXPECT_EQ(r.temp_c, 18.0f);
                     EXPECT_EQ(r.acc_range_g, 0);
                     EXPECT_EQ(r.gyr_range_dps, 0);
                 }});
    c.push_back({"ImuAuxFirstEntries", qbp::msg::IMU_AUX, Payload().u8(0).i16(0).u8(0x04), sizeof(qbp::ImuAux),
                 [](const Record& p) {
                     const auto& r = as<qbp::ImuAux>(p);
                     EXPECT_EQ(r.temp_c, 23.0f);
                     EXPECT_EQ(r.acc_range_g, 0);  // index 4 has no accelerometer entry
                     EXPECT_EQ(r.gyr_range_dps, 2000);
                 }});
    c.push_back({"MagRaw", qbp::msg::MAG_RAW, Payload().u32(16000).u8(7).i16(-45).i16(12).i16(-32000),
                 sizeof(qbp::MagRaw), [](const Record& p) {
                     const auto& r = as<qbp::MagRaw>(p);
                     EXPECT_EQ(r.tow, 16000u);
                     EXPECT_EQ(r.tow_f, 7);
                     EXPECT_EQ(r.mag_x, -45);
                     EXPECT_EQ(r.mag_y, 12);
                     EXPECT_EQ(r.mag_z, -32000);
                 }});
    c.push_back({"Startup", qbp::msg::STARTUP, Payload().u8(1).u8(2).u16(0xBEEF), sizeof(qbp::Startup),
                 [](const Record& p) {
                     const auto& r = as<qbp::Startup>(p);
                     EXPECT_EQ(r.cause, 1);
                     EXPECT_EQ(r.startup_type, 2);
                     EXPECT_EQ(r.reserved, 0xBEEF);
                 }});
    c.push_back({"DgnssStatus", qbp::msg::DGNSS_STATUS, Payload().u8(0x02).u16(25).u8(18).str("NTRIP caster", false),
                 sizeof(qbp::DgnssStatus), [](const Record& p) {
                     const auto& r = as<qbp::DgnssStatus>(p);
                     EXPECT_EQ(r.flags, 0x02);
                     EXPECT_EQ(r.latency_s, 2.5f);
                     EXPECT_EQ(r.num_signals, 18);
                     EXPECT_STREQ(r.source, "NTRIP caster");
                 }});
    // 0x6AC splits as 4 in bits 0-2, 1 in bit 3, 0xA in bits 4-7, 2 in bits 8-9 and 1 in bit 10.
    c.push_back({"InsStatus", qbp::msg::INS_STATUS, Payload().u32(0x6AC), sizeof(qbp::InsStatus), [](const Record& p) {
                     const auto& r = as<qbp::InsStatus>(p);
                     EXPECT_EQ(r.mode, 4);
                     EXPECT_EQ(r.gnss_fix, 1);
                     EXPECT_EQ(r.error, 0x0A);
                     EXPECT_EQ(r.odo_status, 2);
                     EXPECT_EQ(r.odo_synch, 1);
                 }});
    c.push_back({"Heartbeat", qbp::msg::HEARTBEAT, Payload().u32(0xC0000001), sizeof(qbp::Heartbeat),
                 [](const Record& p) { EXPECT_EQ(as<qbp::Heartbeat>(p).flags, 0xC0000001u); }});
    return c;
}

// Concatenates the three groups in a fixed order; each group is built fresh on every call.
std::vector<Case> all_cases()
{
    std::vector<Case> all = time_and_position_cases();
    for (auto part : {tracking_cases(), settings_and_system_cases()}) all.insert(all.end(), part.begin(), part.end());
    return all;
}

class DecodeType : public ::testing::TestWithParam<Case> {};

TEST_P(DecodeType, ConvertsEveryField)
{
    const Case& c = GetParam();
    RecordBuffer buf;
    uint32_t size = 0;
    // The case must succeed and leave exactly its record type before the check lambda runs.
    ASSERT_EQ(decode(c.payload, c.type, buf, &size), 0u);
    ASSERT_EQ(size, c.record_size);
    c.check(buf.record);
}

// Every prefix of the payload decodes without reading past it (the decode
// copies it to an exact-size heap block), and a field that the prefix cuts
// short keeps the bytes it has.
TEST_P(DecodeType, TruncatedPayloadsStayInsideAndReadZero)
{
    const Case& c = GetParam();
    for (size_t n = 0; n <= c.payload.size(); ++n) {
        SCOPED_TRACE(n);
        RecordBuffer buf;
        uint32_t size = 0;
        const std::vector<uint8_t> prefix(c.payload.begin(), c.payload.begin() + static_cast<long>(n));
        ASSERT_EQ(decode(prefix, c.type, buf, &size), 0u);
        ASSERT_EQ(size, c.record_size);
        for (const CutField& f : c.cuts) {
            // Skips fields that the prefix has not reached, and fields it already covers beyond
            // their expected table.
            if (n < f.offset || n - f.offset >= f.expected.size()) continue;
            EXPECT_EQ(f.read(buf.record), f.expected[n - f.offset]) << f.field << " with " << n - f.offset << " bytes";
        }
    }
}

// Whatever field a prefix ends in, the record is the one of the whole-length
// payload whose missing bytes are zero. Not for the list messages, whose entry
// count follows the length.
TEST_P(DecodeType, TruncatedPayloadReadsAsIfZeroFilled)
{
    const Case& c = GetParam();
    // List messages are skipped: a cut payload yields fewer entries than its zero-filled copy, so
    // the two records legitimately differ.
    for (const uint16_t list : {qbp::msg::TRK_STATE_DEP_B, qbp::msg::TRK_STATE, qbp::msg::MEAS_STATE, qbp::msg::SV_AZ_EL,
                                qbp::msg::OBS, qbp::msg::NET_BANDWIDTH_USAGE})
        if (c.type == list) GTEST_SKIP();
    for (size_t n = 0; n < c.payload.size(); ++n) {
        SCOPED_TRACE(n);
        RecordBuffer cut;
        RecordBuffer filled;
        uint32_t cut_size = 0;
        uint32_t filled_size = 0;
        std::vector<uint8_t> zero_filled = c.payload;
        std::fill(zero_filled.begin() + static_cast<long>(n), zero_filled.end(), 0);
        ASSERT_EQ(decode(std::vector<uint8_t>(c.payload.begin(), c.payload.begin() + static_cast<long>(n)), c.type, cut,
                         &cut_size),
                  0u);
        ASSERT_EQ(decode(zero_filled, c.type, filled, &filled_size), 0u);
        ASSERT_EQ(cut_size, filled_size);
        // The memcmp covers padding too, so the decoder must clear every byte of the record, not
        // just the named fields.
        EXPECT_EQ(std::memcmp(cut.bytes(), filled.bytes(), cut_size), 0);
    }
}

// The decode frames the same payload and comes to the same record.
TEST_P(DecodeType, FramedMessageGivesSenderIdentifierAndSameRecord)
{
    const Case& c = GetParam();
    // message_part frames with a single length byte, so longer payloads cannot be framed.
    if (c.payload.size() > 255) GTEST_SKIP();
    const std::vector<uint8_t> m = testsupport::message_part(c.type, 0xBEEF, c.payload);
    RecordBuffer buf;
    uint32_t sender = 0;
    uint32_t id = 0;
    ASSERT_EQ(qbp::decode_frame(m.data(), static_cast<uint32_t>(m.size()), &sender, &id, buf.record), 0u);
    EXPECT_EQ(sender, 0xBEEFu);
    // The frame's identifier is the bare type plus 0x30000000, as in the catalog, where 0x30000102
    // and 258 share a name.
    EXPECT_EQ(id, 0x30000000u + c.type);
    ASSERT_EQ(buf.size(), c.record_size);
    c.check(buf.record);
}

INSTANTIATE_TEST_SUITE_P(AllTypes, DecodeType, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// An empty payload gives an all-zero record, except where a zero raw value is
// itself meaningful: a corrections age of 0 and an IMU temperature of 23 degrees
// with the first entries of both range tables.
TEST(DecodeShortPayload, EmptyPayloadClearsTheWholeRecord)
{
    for (const Case& c : all_cases()) {
        // These two types read a raw zero as meaningful values, so they are checked separately
        // below.
        if (c.type == qbp::msg::CORR_AGE || c.type == qbp::msg::IMU_AUX) continue;
        SCOPED_TRACE(c.name);
        RecordBuffer buf;
        uint32_t size = 0;
        ASSERT_EQ(decode({}, c.type, buf, &size), 0u);
        ASSERT_EQ(size, c.record_size);
        EXPECT_TRUE(buf.all(0, 0, size));
    }

    RecordBuffer buf;
    uint32_t size = 0;
    ASSERT_EQ(decode({}, qbp::msg::CORR_AGE, buf, &size), 0u);
    // A raw age of 0 is a known age of 0 s, so age_valid stays 1.
    EXPECT_EQ(as<qbp::CorrAge>(buf.record).age_valid, 1);
    EXPECT_EQ(as<qbp::CorrAge>(buf.record).age_s, 0.0);
    ASSERT_EQ(decode({}, qbp::msg::IMU_AUX, buf, &size), 0u);
    const auto& aux = as<qbp::ImuAux>(buf.record);
    EXPECT_EQ(aux.temp_valid, 1);
    EXPECT_EQ(aux.temp_c, 23.0f);
    // With an empty payload both range indexes are 0, which give 2 g and 2000 dps.
    EXPECT_EQ(aux.acc_range_g, 2);
    EXPECT_EQ(aux.gyr_range_dps, 2000);
}

TEST(DecodeShortPayload, FieldsPartlyMissingKeepTheirBytesWhollyMissingReadZero)
{
    RecordBuffer buf;
    uint32_t size = 0;

    // Three bytes of the time of week are its low three bytes; nothing else is filled.
    ASSERT_EQ(decode(Payload().u8(1).u8(2).u8(3), qbp::msg::POS_LLA, buf, &size), 0u);
    EXPECT_EQ(size, sizeof(qbp::PosLla));
    EXPECT_EQ(as<qbp::PosLla>(buf.record).tow_ms, 0x030201u);
    EXPECT_TRUE(buf.all(0, sizeof(uint32_t), size));

    // POS LLA cut one byte into the longitude.
    ASSERT_EQ(decode(Payload().u32(77).f64(12.5).u8(0xFF), qbp::msg::POS_LLA, buf, &size), 0u);
    const auto& lla = as<qbp::PosLla>(buf.record);
    EXPECT_EQ(lla.tow_ms, 77u);
    EXPECT_EQ(lla.lat_deg, 12.5);
    EXPECT_EQ(lla.lon_deg, f64_bits(0xFF));
    EXPECT_EQ(lla.height_m, 0.0);
    EXPECT_EQ(lla.flags, 0);

    // A one-byte settings payload without a terminator.
    ASSERT_EQ(decode(Payload().str("A", false), qbp::msg::SETTINGS_READ_RESP, buf, &size), 0u);
    const auto& set = as<qbp::Settings>(buf.record);
    EXPECT_STREQ(set.section, "A");
    EXPECT_STREQ(set.name, "");
    EXPECT_STREQ(set.value, "");

    ASSERT_EQ(decode(Payload().u8(9), qbp::msg::SETTINGS_WRITE_RESP, buf, &size), 0u);
    EXPECT_EQ(set.status, 9);
    EXPECT_STREQ(set.section, "");

    // The latency u16 times 0.1 gives 1.0 s. With no bytes left for it, the source is empty.
    ASSERT_EQ(decode(Payload().u8(1).u16(10).u8(2), qbp::msg::DGNSS_STATUS, buf, &size), 0u);
    EXPECT_EQ(as<qbp::DgnssStatus>(buf.record).latency_s, 1.0f);
    EXPECT_STREQ(as<qbp::DgnssStatus>(buf.record).source, "");

    // A thread name shorter than its field ends with the payload.
    ASSERT_EQ(decode(Payload().str("idle", false), qbp::msg::THREAD_STATE, buf, &size), 0u);
    EXPECT_STREQ(as<qbp::ThreadState>(buf.record).name, "idle");
    EXPECT_EQ(as<qbp::ThreadState>(buf.record).cpu_pct, 0.0f);
}

// limit is the longest payload that still decodes; entries_at_limit is the entry count it yields.
struct ListLimit {
    uint16_t type;
    uint32_t limit;
    uint32_t entries_at_limit;
};

class DecodeListLimit : public ::testing::TestWithParam<ListLimit> {};

TEST_P(DecodeListLimit, LimitDecodesFullRecordAndOneMoreFailsWithAllZeroRecord)
{
    const ListLimit& l = GetParam();
    // Filled with nonzero bytes so that an over-limit decode that kept any entry would show.
    const std::vector<uint8_t> payload(l.limit + 1, 0x21);
    RecordBuffer buf;
    uint32_t size = 0;

    ASSERT_EQ(decode(std::vector<uint8_t>(payload.begin(), payload.end() - 1), l.type, buf, &size), 0u);
    uint32_t n_entries = 0;
    // Relies on n_entries being the record's first four bytes.
    std::memcpy(&n_entries, buf.bytes(), sizeof n_entries);
    EXPECT_EQ(n_entries, l.entries_at_limit);
    const uint32_t record_size = size;

    RecordBuffer over;
    // One byte past the limit gives one more whole entry than fits. The decode then fails but
    // still leaves a zeroed record of the list type.
    EXPECT_EQ(decode(payload, l.type, over, &size), 1u);
    EXPECT_EQ(size, record_size);
    EXPECT_TRUE(over.all(0, 0, size));
}

INSTANTIATE_TEST_SUITE_P(ListMessages, DecodeListLimit,
                         ::testing::Values(ListLimit{qbp::msg::TRK_STATE_DEP_B, 296, 32},
                                           ListLimit{qbp::msg::TRK_STATE, 259, 64},
                                           ListLimit{qbp::msg::MEAS_STATE, 257, 85},
                                           ListLimit{qbp::msg::SV_AZ_EL, 255, 63}));

TEST(DecodeList, MeasStateOf258BytesFailsWithZeroEntries)
{
    RecordBuffer buf;
    uint32_t size = 0;
    // 258 bytes of 3-byte entries is 86 entries, one more than the 85 that fit.
    EXPECT_EQ(decode(std::vector<uint8_t>(258, 0x40), qbp::msg::MEAS_STATE, buf, &size), 1u);
    EXPECT_EQ(size, sizeof(qbp::MeasState));
    EXPECT_EQ(as<qbp::MeasState>(buf.record).n_entries, 0u);
    EXPECT_EQ(as<qbp::MeasState>(buf.record).entries[0].cn0, 0.0f);
}

// A JSON line carries up to 1024 bytes: OBS keeps every entry, and a longer
// payload handed straight to the decoder still stays inside the record.
TEST(DecodeList, ObsKeepsEveryEntryOfALongPayload)
{
    for (const uint32_t len : {1024u, 4000u}) {
        SCOPED_TRACE(len);
        std::vector<uint8_t> payload(len, 0);
        // After the 11-byte header, each whole 17-byte entry gets its 1-based index in its sat
        // byte, at offset 15. 1024 bytes hold (1024 - 11) / 17 = 59 whole entries.
        for (uint32_t i = 11; i + 17 <= len; i += 17) payload[i + 15] = static_cast<uint8_t>((i - 11) / 17 + 1);
        RecordBuffer buf;
        uint32_t size = 0;
        ASSERT_EQ(decode(payload, qbp::msg::OBS, buf, &size), 0u);
        const auto& obs = as<qbp::Obs>(buf.record);
        ASSERT_EQ(obs.n_entries, qbp::OBS_MAX);
        EXPECT_EQ(obs.entries[0].sat, 1);
        EXPECT_EQ(obs.entries[qbp::OBS_MAX - 1].sat, qbp::OBS_MAX);
    }
}

TEST(DecodeList, NetBandwidthKeepsAtMostSixEntries)
{
    Payload p;
    // Each entry is a u64 duration and 32 zero bytes, 40 in all. Seven are offered, and the sixth
    // reads 6000 ms as 6.0 s.
    for (uint32_t i = 0; i < 7; ++i) p.u64(1000 * (i + 1)).zeros(32);
    RecordBuffer buf;
    uint32_t size = 0;
    ASSERT_EQ(decode(p, qbp::msg::NET_BANDWIDTH_USAGE, buf, &size), 0u);
    const auto& net = as<qbp::NetBandwidth>(buf.record);
    ASSERT_EQ(net.n_entries, 6);
    EXPECT_EQ(net.entries[5].duration_s, 6.0f);
}

TEST(DecodeText, LogKeepsAtMost255PrintableCharacters)
{
    Payload p;
    p.u8(3);
    // 300 bytes alternating newline and 'x' leave 150 x's. The 300 y's that follow are cut so the
    // text holds at most 255 characters.
    for (int i = 0; i < 300; ++i) p.u8(i % 2 ? 'x' : '\n');
    p.str(repeat('y', 300), false);
    RecordBuffer buf;
    uint32_t size = 0;
    ASSERT_EQ(decode(p, qbp::msg::LOG, buf, &size), 0u);
    const auto& log = as<qbp::Log>(buf.record);
    EXPECT_EQ(std::string(log.text), repeat('x', 150) + repeat('y', 105));
}

TEST(DecodeText, SettingsValueOf200CharactersKeepsItsFirst127)
{
    RecordBuffer buf;
    uint32_t size = 0;
    const std::string value = repeat('a', 100) + repeat('b', 100);
    ASSERT_EQ(decode(Payload().str("sec").str("name").str(value), qbp::msg::SETTINGS_READ_RESP, buf, &size), 0u);
    // The value field keeps its first 127 characters of the 200.
    EXPECT_EQ(std::string(as<qbp::Settings>(buf.record).value), value.substr(0, 127));
}

TEST(DecodeText, DgnssSourceIsCopiedUnchangedUpToItsField)
{
    RecordBuffer buf;
    uint32_t size = 0;
    ASSERT_EQ(decode(Payload().u8(0).u16(0).u8(0).str("a\tb", false).u8(0xC3), qbp::msg::DGNSS_STATUS, buf, &size), 0u);
    // Unlike the log text, the source keeps the tab and the 0xC3 byte unchanged.
    EXPECT_STREQ(as<qbp::DgnssStatus>(buf.record).source, "a\tb\xC3");

    // 1020 characters from the longest JSON payload; a longer one is cut at the field.
    for (const uint32_t len : {1024u, 2000u}) {
        std::vector<uint8_t> payload(len, 'z');
        ASSERT_EQ(decode(payload, qbp::msg::DGNSS_STATUS, buf, &size), 0u);
        EXPECT_EQ(std::strlen(as<qbp::DgnssStatus>(buf.record).source), std::min(len - 4, 1023u));
    }
}

TEST(DecodeFailure, UnknownTypesGiveNoRecord)
{
    // None of these types has a decoder. 0x10102 fails even though its low 16 bits are GPS TIME's
    // 0x102, so the upper bits take part in the match.
    for (const uint32_t type : {0u, 17u, 30u, 112u, 166u, 1024u, 1026u, 1600u, 30583u, 65534u, 0x10102u}) {
        SCOPED_TRACE(type);
        RecordBuffer buf;
        uint32_t size = 0;
        EXPECT_EQ(decode(Payload().u32(1).u32(2), type, buf, &size), 1u);
        EXPECT_EQ(size, 0u);
        // A failed decode leaves monostate, not the Dops the buffer started with.
        EXPECT_FALSE(qbp::has_record(buf.record)) << "the record before is gone";
    }
}

// The run reuses one record: each decode leaves the record of its own type,
// all of it its own, whatever the one before was.
TEST(DecodeReuse, EachDecodeReplacesTheRecordBefore)
{
    const std::vector<uint8_t> lla = Payload().u32(1).f64(47.0).f64(8.0).f64(400.0).u16(1).u16(2).u8(9).u8(4);
    const std::vector<uint8_t> short_lla = Payload().u32(2);
    RecordBuffer buf;
    uint32_t size = 0;

    ASSERT_EQ(decode(lla, qbp::msg::POS_LLA, buf, &size), 0u);
    EXPECT_EQ(as<qbp::PosLla>(buf.record).lat_deg, 47.0);
    // A 4-byte POS LLA decode zeroes every field after the time of week, including the ones the
    // previous decode filled.
    ASSERT_EQ(decode(short_lla, qbp::msg::POS_LLA, buf, &size), 0u);
    EXPECT_EQ(as<qbp::PosLla>(buf.record).tow_ms, 2u);
    EXPECT_TRUE(buf.all(0, sizeof(uint32_t), size)) << "nothing kept of the position before";

    ASSERT_EQ(decode(lla, qbp::msg::POS_LLA, buf, &size), 0u);
    // A failing list decode still replaces the position with an all-zero MeasState.
    EXPECT_EQ(decode(std::vector<uint8_t>(258, 1), qbp::msg::MEAS_STATE, buf, &size), 1u);
    EXPECT_EQ(size, sizeof(qbp::MeasState));
    EXPECT_TRUE(buf.all(0, 0, size));
}

TEST(DecodeFrame, BadFramesLeaveNoRecordAndSenderAndIdentifierAlone)
{
    // The frame is a 5-byte header plus 11 payload bytes, 16 in all.
    const std::vector<uint8_t> m = testsupport::message_part(qbp::msg::GPS_TIME, 0x42, Payload().zeros(11));
    struct Bad {
        const char* what;
        uint32_t frame_len;
    };
    // 4 is shorter than the header, 15 cuts the payload by a byte, and 17 adds one byte more than
    // the length byte states.
    const Bad bad[] = {
        {"no header", 4},
        {"length byte beyond frame", 15},
        {"frame longer than length byte", 17},
    };
    std::vector<uint8_t> padded = m;
    // The extra byte keeps the 17-byte case inside the buffer.
    padded.push_back(0);
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        RecordBuffer buf;
        uint32_t sender = 7;
        uint32_t id = 8;
        // On failure the sender and identifier outputs keep their earlier values.
        EXPECT_EQ(qbp::decode_frame(padded.data(), b.frame_len, &sender, &id, buf.record), 1u);
        EXPECT_FALSE(qbp::has_record(buf.record));
        EXPECT_EQ(sender, 7u);
        EXPECT_EQ(id, 8u);
    }
}

TEST(DecodeFrame, UnknownTypeStillNamesSenderAndIdentifier)
{
    const std::vector<uint8_t> m = testsupport::message_part(1600, 0x1234, Payload().zeros(3));
    RecordBuffer buf;
    uint32_t sender = 0;
    uint32_t id = 0;
    // The header is read, so the sender and the identifier (0x30000000 + 1600 = 0x30000640) are
    // filled even though the decode fails with no record.
    EXPECT_EQ(qbp::decode_frame(m.data(), static_cast<uint32_t>(m.size()), &sender, &id, buf.record), 1u);
    EXPECT_FALSE(qbp::has_record(buf.record));
    EXPECT_EQ(sender, 0x1234u);
    EXPECT_EQ(id, 0x30000640u);
}

TEST(DecodeFrame, EmptyPayloadFrame)
{
    const std::vector<uint8_t> m = testsupport::message_part(qbp::msg::HEARTBEAT, 0, {});
    RecordBuffer buf;
    uint32_t sender = 1;
    uint32_t id = 0;
    // A 5-byte frame is the header alone; the empty payload decodes to a heartbeat with zero
    // flags.
    ASSERT_EQ(qbp::decode_frame(m.data(), 5, &sender, &id, buf.record), 0u);
    EXPECT_EQ(sender, 0u);
    EXPECT_EQ(id, 0x3000FFFFu);
    EXPECT_EQ(buf.size(), sizeof(qbp::Heartbeat));
    EXPECT_EQ(as<qbp::Heartbeat>(buf.record).flags, 0u);
}

}  // namespace

/*
 * Tests the CSV message log line by line: each case fills one decoded record, writes it through
 * MessageLog under a fixed sender, and compares the rendered line, so every case pins both the TOW
 * column and the Data text for its type and flags. Helpers give each run a fresh log in a
 * temporary directory, reset one shared record before each fill, and strip the header before
 * comparing. Further tests cover the bad-data hex dump and its length limit, the head columns of
 * many sender and identifier pairs, the order of open, close and publish, and the columns every
 * line shares.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "protocol/catalog.h"
#include "protocol/msglog.h"
#include "protocol/parser.h"
#include "model/qbp_records.h"
#include "support/support.h"

using namespace navdigest;

namespace {

using testsupport::read_file;
using testsupport::split_lines;
using testsupport::TempDir;
using qbp::Record;

// The first line of every log; render and the file tests compare against it, and like every line
// it ends in CR LF in the file.
const std::string header = "Sender ID,Msg ID (dec),Msg ID (hex),Msg Name,Msg Length [B],TOW [s],Data";

// The record of type R, made all zero (as the decoder starts it) unless it
// already is one.
template <typename R>
R& as(qbp::Record& record)
{
    // get_if gives a pointer only when the variant already holds R, so a second call on the same
    // record keeps the fields set before; otherwise emplace<R>() value-initializes R, the all-zero
    // start every expectation below builds on.
    if (R* r = std::get_if<R>(&record)) return *r;
    return record.emplace<R>();
}

// One message from sender 4660, its record filled from all zero as the
// decoder leaves it, and the whole line expected (without its CR LF).
struct Case {
    // Label streamed with a failing comparison so the report names the case.
    const char* what;
    // Bare message type; render adds MESSAGE_FAMILY_QBP so the log sees the key a binary frame
    // gets.
    uint16_t type;
    // Printed in the Msg Length column as given, e.g. 255 in the bandwidth case below.
    uint32_t length;
    // Captureless lambdas convert to this plain function pointer, and each sets only the fields
    // its expected line depends on.
    void (*fill)(qbp::Record& record);
    // Expected line without its CR LF, compared with the split line of the file.
    std::string line;
};

// Writes the cases to a fresh log and returns its lines after the header,
// checking that every line ends in CR LF.
std::vector<std::string> render(const std::vector<Case>& cases)
{
    // Each render gets its own temporary directory, so no other test's log shares the file.
    TempDir dir;
    const std::string path = dir.file("log-msg.csv");
    MessageLog log;
    EXPECT_TRUE(log.open(path.c_str()));
    // One record for all cases and all calls; being static it outlives each call, so the reset
    // below is what keeps a case from inheriting fields from the case before.
    static qbp::Record record;
    for (const Case& c : cases) {
        // Back to monostate, so as<R> inside fill always emplaces a zeroed R, even when two cases
        // in a row use the same type.
        record = std::monostate{};
        c.fill(record);
        // All cases share sender 4660, the first column of every expected line.
        log.message(4660, MESSAGE_FAMILY_QBP + c.type, record, c.length);
    }
    // Close then publish: as HeaderAndLifecycle shows, the file is only at its path after publish.
    EXPECT_EQ(log.close(), 0);
    EXPECT_EQ(log.publish(), 0);

    const std::string content = read_file(path);
    // The split lines carry no line ends, so this is where the CR LF ending of the file is
    // checked.
    EXPECT_EQ(content.substr(content.size() - 2), "\r\n");
    std::vector<std::string> lines = split_lines(content);
    // The header comes first; erasing it leaves one line per case, in case order.
    EXPECT_EQ(lines.front(), header);
    lines.erase(lines.begin());
    return lines;
}

// Renders the cases and compares each line with the case at the same position, labelling a failure
// with the case's name.
void check(const std::vector<Case>& cases)
{
    const std::vector<std::string> lines = render(cases);
    // An ASSERT, so a missing or extra line stops the test before the loop indexes past either
    // vector.
    ASSERT_EQ(lines.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(lines[i], cases[i].line) << cases[i].what;
    }
}

// Unlike DOPS, position messages keep their TOW when the low three flag bits are 0 and print No
// Fix as their only data.
TEST(MsgLogNav, Positions)
{
    check({
        {"fix 0 keeps the TOW", qbp::msg::POS_LLA, 42,
         [](Record& p) {
             // Flags stay 0, so the latitude and satellite count set here never reach the line.
             auto& r = as<qbp::PosLla>(p);
             r.tow_ms = 1000;
             r.lat_deg = 47.0;
             r.n_sats = 3;
         },
         "4660,522,0x020A,POS LLA,42,1.000,No Fix"},
        {"SPS with INS mode 1", qbp::msg::POS_LLA, 42,
         [](Record& p) {
             auto& r = as<qbp::PosLla>(p);
             r.tow_ms = 123456;
             r.lat_deg = 47.1234567;
             r.lon_deg = -8.7654321;
             // Heights print with three decimals, 500.1234 becoming 500.123, while latitude and
             // longitude keep seven.
             r.height_m = 500.1234;
             r.n_sats = 12;
             // 0x09: low three bits 1 read SPS, and the bits above them set to 1 add the + INS
             // suffix.
             r.flags = 0x09;
         },
         "4660,522,0x020A,POS LLA,42,123.456,SPS + INS | Lat: 47.1234567 deg | Lon: -8.7654321 deg | "
         "Alt: 500.123 m | Used SVs: 12"},
        {"DR takes no INS suffix", qbp::msg::POS_ECEF, 40,
         [](Record& p) {
             auto& r = as<qbp::PosEcef>(p);
             r.tow_ms = 2000;
             r.x_m = 1.5;
             r.y_m = -2.25;
             r.z_m = 3.0;
             r.n_sats = 7;
             // 0x0D: low three bits 5 read DR, and although the INS bits are 1 again, the expected
             // line has no suffix.
             r.flags = 0x0D;
         },
         "4660,521,0x0209,POS ECEF,40,2.000,DR | X: 1.500 m | Y: -2.250 m | Z: 3.000 m | Used SVs: 7"},
        {"POS ECEF fix 0", qbp::msg::POS_ECEF, 40, [](Record& p) { as<qbp::PosEcef>(p).tow_ms = 5; },
         "4660,521,0x0209,POS ECEF,40,0.005,No Fix"},
        {"POS LLA COV", qbp::msg::POS_LLA_COV, 62,
         [](Record& p) {
             auto& r = as<qbp::PosCov>(p);
             r.tow_ms = 3000;
             r.pos[0] = 1.0;
             r.pos[1] = 2.0;
             r.pos[2] = 3.0;
             const float cov[6] = {0.5f, 0.25f, 0.125f, 1.0f, 2.0f, 4.0f};
             // Six floats copied over the covariance array, printed in array order as NN NE ND EE
             // ED DD with three decimals.
             std::memcpy(r.cov, cov, sizeof cov);
             r.n_sats = 9;
             // 0x04 reads RTK Fixed with no INS bits.
             r.flags = 0x04;
         },
         "4660,529,0x0211,POS LLA COV,62,3.000,RTK Fixed | Lat: 1.0000000 deg | Lon: 2.0000000 deg | Alt: 3.000 m | "
         "COV NN: 0.500 NE: 0.250 ND: 0.125 EE: 1.000 ED: 2.000 DD: 4.000 | Used SVs: 9"},
        {"POS ECEF COV with INS mode 2", qbp::msg::POS_ECEF_COV, 62,
         [](Record& p) {
             auto& r = as<qbp::PosCov>(p);
             r.tow_ms = 4000;
             r.pos[0] = -1.0;
             r.pos[1] = 0.5;
             r.pos[2] = 10.0;
             const float cov[6] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
             std::memcpy(r.cov, cov, sizeof cov);
             r.n_sats = 4;
             // 0x12: low bits 2 read DGNSS, and the INS bits at 2 give Unknown INS.
             r.flags = 0x12;
         },
         "4660,532,0x0214,POS ECEF COV,62,4.000,DGNSS Unknown INS | X: -1.000 m | Y: 0.500 m | Z: 10.000 m | "
         "COV XX: 1.000 XY: 2.000 XZ: 3.000 YY: 4.000 YZ: 5.000 ZZ: 6.000 | Used SVs: 4"},
        {"POS COV fix 0", qbp::msg::POS_LLA_COV, 62, [](Record& p) { as<qbp::PosCov>(p).tow_ms = 3000; },
         "4660,529,0x0211,POS LLA COV,62,3.000,No Fix"},
        {"DOPS without fix", qbp::msg::DOPS, 23, [](Record& p) { as<qbp::Dops>(p).tow_ms = 1000; },
         "4660,520,0x0208,DOPS,23,,"},
        {"DOPS", qbp::msg::DOPS, 23,
         [](Record& p) {
             auto& r = as<qbp::Dops>(p);
             r.tow_ms = 1000;
             r.hdop = 0.87;
             r.pdop = 1.62;
             // With flags 0 the case before prints neither TOW nor values; 0x03 lets both through,
             // and 0.87 and 1.62 print with one decimal as 0.9 and 1.6.
             r.flags = 0x03;
         },
         "4660,520,0x0208,DOPS,23,1.000,HDOP: 0.9 | PDOP: 1.6"},
        {"base position with its geodetic coordinates", qbp::msg::BASE_POS_ECEF, 32,
         [](Record& p) {
             auto& r = as<qbp::BasePosEcef>(p);
             // A point on the x axis alone: latitude and longitude come out 0, and the expected
             // 100 m altitude is x less the equatorial radius the log uses, 6378137 m.
             r.x_m = 6378237.0;
         },
         "4660,72,0x0048,BASE POS ECEF,32,,X: 6378237.000 m | Y: 0.000 m | Z: 0.000 m "
         "(Lat: 0.0000000 deg | Lon: 0.0000000 deg | Alt: 100.000 m)"},
    });
}

// Baselines print only for the modes the expectations show, 3 RTK Float and 4 RTK Fixed; modes 0,
// 1 and 5 leave TOW and data empty, while heading prints for any nonzero mode.
TEST(MsgLogNav, Baselines)
{
    check({
        {"NED fix 1 is reserved", qbp::msg::BASELINE_NED, 30,
         [](Record& p) {
             auto& r = as<qbp::VecNed>(p);
             r.tow_ms = 1000;
             r.n = 1.0;
             // Mode 1 with a nonzero vector still leaves the line empty.
             r.flags = 0x01;
         },
         "4660,524,0x020C,BASELINE NED,30,,"},
        {"NED fix 0", qbp::msg::BASELINE_NED, 30, [](Record& p) { as<qbp::VecNed>(p).tow_ms = 1000; },
         "4660,524,0x020C,BASELINE NED,30,,"},
        {"NED fixed", qbp::msg::BASELINE_NED, 30,
         [](Record& p) {
             auto& r = as<qbp::VecNed>(p);
             r.tow_ms = 1000;
             r.n = 3.0;
             r.e = 4.0;
             // The baseline length is the 3-D norm: sqrt(3² + 4² + 12²) = sqrt(169) = 13.000.
             r.d = 12.0;
             r.flags = 0x04;
         },
         "4660,524,0x020C,BASELINE NED,30,1.000,RTK Fixed | N: 3.000 m | E: 4.000 m | D: 12.000 m | "
         "Baseline: 13.000 m"},
        {"ECEF float", qbp::msg::BASELINE_ECEF, 28,
         [](Record& p) {
             auto& r = as<qbp::VecEcef>(p);
             r.tow_ms = 2500;
             r.x = 1.0;
             r.y = 2.0;
             r.z = -3.5;
             r.flags = 0x03;
         },
         "4660,523,0x020B,BASELINE ECEF,28,2.500,RTK Float | X: 1.000 m | Y: 2.000 m | Z: -3.500 m"},
        {"ECEF fix 5", qbp::msg::BASELINE_ECEF, 28,
         [](Record& p) {
             auto& r = as<qbp::VecEcef>(p);
             r.tow_ms = 2500;
             r.flags = 0x05;
         },
         "4660,523,0x020B,BASELINE ECEF,28,,"},
        {"heading prints any fix but 0", qbp::msg::BASELINE_HDG, 18,
         [](Record& p) {
             auto& r = as<qbp::BaselineHdg>(p);
             r.tow_ms = 7000;
             // Heading prints two decimals, 123.456 becoming 123.46, after the mode word, here
             // Reserved for mode 1.
             r.heading_deg = 123.456;
             r.flags = 0x01;
         },
         "4660,527,0x020F,BASELINE HDG,18,7.000,Reserved | Hdg: 123.46 deg"},
        {"heading fix 0", qbp::msg::BASELINE_HDG, 18,
         [](Record& p) {
             auto& r = as<qbp::BaselineHdg>(p);
             r.tow_ms = 7000;
             // A heading value with flags 0 gives empty TOW and data.
             r.heading_deg = 10.0;
         },
         "4660,527,0x020F,BASELINE HDG,18,,"},
    });
}

// Velocity mode 0 prints Invalid with no TOW; otherwise NED forms print course over ground, speed
// over ground from all three components, and vertical velocity as minus the down component.
TEST(MsgLogNav, Velocities)
{
    check({
        {"mode 0 has no TOW", qbp::msg::VEL_NED, 30,
         [](Record& p) {
             auto& r = as<qbp::VecNed>(p);
             r.tow_ms = 1000;
             // n is set but flags are 0, so only Invalid appears.
             r.n = 3.0;
         },
         "4660,526,0x020E,VEL NED,30,,Invalid"},
        {"north and down: 3-D speed", qbp::msg::VEL_NED, 30,
         [](Record& p) {
             auto& r = as<qbp::VecNed>(p);
             r.tow_ms = 1000;
             r.n = 3.0;
             r.d = -4.0;
             // SOG takes the down component too: sqrt(3² + (-4)²) = 5.00; d = -4 gives Vert Vel
             // 4.00, and a purely northward course is 0.00.
             r.flags = 0x01;
         },
         "4660,526,0x020E,VEL NED,30,1.000,Meas. Doppler | COG: 0.00 deg | SOG: 5.00 m/s | Vert Vel: 4.00 m/s"},
        {"due west", qbp::msg::VEL_NED, 30,
         [](Record& p) {
             auto& r = as<qbp::VecNed>(p);
             r.tow_ms = 1000;
             r.e = -2.0;
             r.d = 1.5;
             // East -2 with north 0 is course 270.00; SOG is sqrt(4 + 2.25) = 2.50 and d = 1.5
             // gives -1.50. 0x0A reads mode 2, Comp. Doppler, with INS bits 1.
             r.flags = 0x0A;
         },
         "4660,526,0x020E,VEL NED,30,1.000,Comp. Doppler + INS | COG: 270.00 deg | SOG: 2.50 m/s | "
         "Vert Vel: -1.50 m/s"},
        {"DR takes no INS suffix", qbp::msg::VEL_NED, 30,
         [](Record& p) {
             auto& r = as<qbp::VecNed>(p);
             r.tow_ms = 1000;
             r.n = -1.0;
             r.e = 1.0;
             r.d = 0.5;
             // North -1 and east 1 give course 135.00; SOG is sqrt(1 + 1 + 0.25) = 1.50. Mode 3
             // reads DR, which again drops the INS suffix.
             r.flags = 0x0B;
         },
         "4660,526,0x020E,VEL NED,30,1.000,DR | COG: 135.00 deg | SOG: 1.50 m/s | Vert Vel: -0.50 m/s"},
        {"ECEF", qbp::msg::VEL_ECEF, 28,
         [](Record& p) {
             auto& r = as<qbp::VecEcef>(p);
             r.tow_ms = 1500;
             r.x = 0.1;
             r.y = -0.2;
             r.z = 0.3;
             // 0x1C: mode 4 has no word and prints as Mode 4, the INS bits at 3 give Unknown INS;
             // ECEF components print three decimals with one unit at the end.
             r.flags = 0x1C;
         },
         "4660,525,0x020D,VEL ECEF,28,1.500,Mode 4 Unknown INS | X: 0.100 | Y: -0.200 | Z: 0.300 [m/s]"},
        {"ECEF mode 0", qbp::msg::VEL_ECEF, 28, [](Record& p) { as<qbp::VecEcef>(p).flags = 0x08; },
         "4660,525,0x020D,VEL ECEF,28,,Invalid"},
        {"NED COV", qbp::msg::VEL_NED_COV, 50,
         [](Record& p) {
             auto& r = as<qbp::VelCov>(p);
             r.tow_ms = 2000;
             r.vel[1] = 1.0;
             r.vel[2] = -0.5;
             const float cov[6] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
             std::memcpy(r.cov, cov, sizeof cov);
             // vel holds north, east, down: east 1 and down -0.5 give COG 90.00, SOG sqrt(1 +
             // 0.25) = 1.118 printed 1.12, and Vert Vel 0.50.
             r.flags = 0x01;
         },
         "4660,530,0x0212,VEL NED COV,50,2.000,Meas. Doppler | COG: 90.00 deg | SOG: 1.12 m/s | Vert Vel: 0.50 m/s | "
         "COV NN: 1.000 NE: 2.000 ND: 3.000 EE: 4.000 ED: 5.000 DD: 6.000"},
        {"ECEF COV", qbp::msg::VEL_ECEF_COV, 50,
         [](Record& p) {
             auto& r = as<qbp::VelCov>(p);
             r.tow_ms = 2000;
             r.vel[0] = 1.0;
             r.vel[1] = 2.0;
             r.vel[2] = 3.0;
             const float cov[6] = {0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 2.0f};
             std::memcpy(r.cov, cov, sizeof cov);
             // 0x02 reads Comp. Doppler; the ECEF covariance is labelled XX XY XZ YY YZ ZZ in
             // array order.
             r.flags = 0x02;
         },
         "4660,533,0x0215,VEL ECEF COV,50,2.000,Comp. Doppler | X: 1.000 | Y: 2.000 | Z: 3.000 [m/s] | "
         "COV XX: 0.500 XY: 0.000 XZ: 0.000 YY: 0.500 YZ: 0.000 ZZ: 2.000"},
        {"COV mode 0", qbp::msg::VEL_NED_COV, 50, [](Record& p) { as<qbp::VelCov>(p).tow_ms = 2000; },
         "4660,530,0x0212,VEL NED COV,50,,Invalid"},
        {"body", qbp::msg::VEL_BODY, 50,
         [](Record& p) {
             auto& r = as<qbp::VelBody>(p);
             r.tow_ms = 3000;
             r.vel_mode = 1;
             r.ins_mode = 1;
             r.x = 1.24;
             r.y = -0.34;
             // The body record keeps velocity and INS modes in two fields, not packed flags;
             // components print one decimal, so 1.24, -0.34 and 0.04 give 1.2, -0.3 and 0.0.
             r.z = 0.04;
         },
         "4660,531,0x0213,VEL BODY,50,3.000,Meas. Doppler + INS | X: 1.2 | Y: -0.3 | Z: 0.0 [m/s]"},
        {"body mode 0", qbp::msg::VEL_BODY, 50,
         [](Record& p) {
             auto& r = as<qbp::VelBody>(p);
             r.tow_ms = 3000;
             // ins_mode alone is not enough: vel_mode 0 still prints Invalid.
             r.ins_mode = 1;
         },
         "4660,531,0x0213,VEL BODY,50,,Invalid"},
    });
}

// Correction age prints only with age_valid set; orientation and rate messages print for flags 1
// in these cases, while flags 0, 2 and 3 leave TOW and data empty.
TEST(MsgLogNav, CorrectionsAndAttitude)
{
    check({
        {"age unavailable", qbp::msg::CORR_AGE, 14, [](Record& p) { as<qbp::CorrAge>(p).tow_ms = 1000; },
         "4660,528,0x0210,CORR AGE,14,,"},
        {"age", qbp::msg::CORR_AGE, 14,
         [](Record& p) {
             auto& r = as<qbp::CorrAge>(p);
             r.tow_ms = 1000;
             r.age_valid = 1;
             // The age prints one decimal and a unit of seconds; the TOW column still shows 1.000.
             r.age_s = 2.3;
         },
         "4660,528,0x0210,CORR AGE,14,1.000,2.3 s"},
        {"quaternion", qbp::msg::ORIENT_QUAT, 45,
         [](Record& p) {
             auto& r = as<qbp::OrientQuat>(p);
             r.flags = 1;
             r.tow_ms = 1000;
             r.w = 1.0;
             // -0.0004 rounds to -0.000 and keeps its sign; the four accuracies follow in
             // parentheses with three decimals.
             r.z = -0.0004;
             r.w_acc = 0.5f;
             r.x_acc = 0.25f;
             r.y_acc = 0.125f;
             r.z_acc = 1.0f;
         },
         "4660,544,0x0220,ORIENT QUAT,45,1.000,w: 1.000 | x: 0.000 | y: 0.000 | z: -0.000 | "
         "(0.500 | 0.250 | 0.125 | 1.000)"},
        {"quaternion without INS", qbp::msg::ORIENT_QUAT, 45,
         [](Record& p) {
             auto& r = as<qbp::OrientQuat>(p);
             // Flags 2 empties the line even though a TOW is set.
             r.flags = 2;
             r.tow_ms = 1000;
         },
         "4660,544,0x0220,ORIENT QUAT,45,,"},
        {"euler", qbp::msg::ORIENT_EULER, 37,
         [](Record& p) {
             auto& r = as<qbp::OrientEuler>(p);
             r.flags = 1;
             r.tow_ms = 1000;
             r.roll_deg = 1.23;
             r.pitch_deg = -4.56;
             r.yaw_deg = 359.94;
             r.roll_acc = 0.5f;
             r.pitch_acc = 0.75f;
             // Angles print one decimal, so 359.94 gives 359.9 and -4.56 gives -4.6; the
             // accuracies print two.
             r.yaw_acc = 2.0f;
         },
         "4660,545,0x0221,ORIENT EULER,37,1.000,Roll: 1.2 | Pitch: -4.6 | Yaw: 359.9 | (0.50 | 0.75 | 2.00) [deg]"},
        {"euler invalid", qbp::msg::ORIENT_EULER, 37, [](Record& p) { as<qbp::OrientEuler>(p).tow_ms = 1; },
         "4660,545,0x0221,ORIENT EULER,37,,"},
        {"angular rate", qbp::msg::ANGULAR_RATE, 25,
         [](Record& p) {
             auto& r = as<qbp::AngularRate>(p);
             r.flags = 1;
             r.tow_ms = 1000;
             r.x = 1.04;
             // 1.04 and -2.06 round to 1.0 and -2.1, and z left at 0 prints 0.0.
             r.y = -2.06;
         },
         "4660,546,0x0222,ANGULAR RATE,25,1.000,Roll Rate: 1.0 | Pitch Rate: -2.1 | Yaw Rate: 0.0 [deg/s]"},
        {"angular rate without INS", qbp::msg::ANGULAR_RATE, 25, [](Record& p) { as<qbp::AngularRate>(p).flags = 3; },
         "4660,546,0x0222,ANGULAR RATE,25,,"},
    });
}

// The low three flag bits of time messages name the source: 1 GNSS, 2 Propagated, other nonzero
// values Unknown, and 0 leaves TOW and data empty.
TEST(MsgLogTime, TimeMessages)
{
    check({
        {"GPS TIME", qbp::msg::GPS_TIME, 19,
         [](Record& p) {
             auto& r = as<qbp::GpsTime>(p);
             r.wn = 2000;
             r.tow_ms = 123456;
             // The nanosecond residual leaves the TOW column at whole milliseconds: 123456 ms is
             // 123.456.
             r.ns_residual = 999;
             r.flags = 0x01;
         },
         "4660,258,0x0102,GPS TIME,19,123.456,Wk: 2000 (GNSS)"},
        {"GPS TIME without source", qbp::msg::GPS_TIME, 19,
         [](Record& p) {
             auto& r = as<qbp::GpsTime>(p);
             r.wn = 2000;
             r.tow_ms = 123456;
             // 0xF8 sets every bit but the low three, which still means no source.
             r.flags = 0xF8;
         },
         "4660,258,0x0102,GPS TIME,19,,"},
        {"GPS TIME propagated", qbp::msg::GPS_TIME, 19,
         [](Record& p) {
             auto& r = as<qbp::GpsTime>(p);
             r.wn = 1;
             // Propagated time with week 1 and TOW 0 still prints, its TOW as 0.000.
             r.flags = 0x02;
         },
         "4660,258,0x0102,GPS TIME,19,0.000,Wk: 1 (Propagated)"},
        {"GPS TIME source 5", qbp::msg::GPS_TIME, 19, [](Record& p) { as<qbp::GpsTime>(p).flags = 0x05; },
         "4660,258,0x0102,GPS TIME,19,0.000,Wk: 0 (Unknown)"},
        {"UTC TIME", qbp::msg::UTC_TIME, 24,
         [](Record& p) {
             auto& r = as<qbp::UtcTime>(p);
             // 0x11: source 1 reads GNSS, and the bits above give the UTC offset as Decoded.
             r.flags = 0x11;
             r.tow_ms = 1000;
             r.year = 2024;
             r.month = 3;
             r.day = 5;
             r.hours = 7;
             r.minutes = 8;
             // 999900000 ns past 9 s prints as .999.
             r.seconds = 9.0 + 999900000 * 1e-9;
         },
         "4660,259,0x0103,UTC TIME,24,1.000,2024-03-05 07:08:09.999 (GNSS) | UTC Offset: Decoded"},
        {"UTC seconds are cut to milliseconds", qbp::msg::UTC_TIME, 24,
         [](Record& p) {
             auto& r = as<qbp::UtcTime>(p);
             // 0x1A: source 2 reads Propagated, and the offset bits give Unknown.
             r.flags = 0x1A;
             r.tow_ms = 2000;
             r.year = 2023;
             r.month = 12;
             r.day = 31;
             r.hours = 23;
             r.minutes = 59;
             // 59.999999999 s shows 59.999: rounding would carry to 60.000 and into the next
             // minute, so the seconds are cut, not rounded.
             r.seconds = 59.0 + 999999999 * 1e-9;
         },
         "4660,259,0x0103,UTC TIME,24,2.000,2023-12-31 23:59:59.999 (Propagated) | UTC Offset: Unknown"},
        {"UTC TIME without source", qbp::msg::UTC_TIME, 24,
         [](Record& p) {
             auto& r = as<qbp::UtcTime>(p);
             // Bit 3 alone leaves source 0, so even a set year prints nothing.
             r.flags = 0x08;
             r.year = 2024;
         },
         "4660,259,0x0103,UTC TIME,24,,"},
        {"event wraps into the next week", qbp::msg::EXT_EVENT, 20,
         [](Record& p) {
             auto& r = as<qbp::ExtEvent>(p);
             r.wn = 2000;
             r.tow_ms = 604799000;
             // The event time is TOW plus residual: 604799.000 s + 1.5 s = 604800.5 s, one week
             // and 0.5 s, so the column shows 0.5 with nine decimals.
             r.ns_residual = 1500000000;
             // As the three event cases trace it, bit 1 marks the time Good and bit 0 a rising
             // edge; 0x02 below gives Falling, 0x01 an Unknown time.
             r.flags = 0x03;
             r.pin = 2;
         },
         "4660,257,0x0101,EXT EVENT,20,0.500000000,Time: Good | Pin: 2 | Edge: Rising"},
        {"event wraps into the previous week", qbp::msg::EXT_EVENT, 20,
         [](Record& p) {
             auto& r = as<qbp::ExtEvent>(p);
             // 0 ms less 0.5 s wraps back to 604799.5 s of the week before.
             r.ns_residual = -500000000;
             r.flags = 0x02;
         },
         "4660,257,0x0101,EXT EVENT,20,604799.500000000,Time: Good | Pin: 0 | Edge: Falling"},
        {"event time unknown", qbp::msg::EXT_EVENT, 20,
         [](Record& p) {
             auto& r = as<qbp::ExtEvent>(p);
             r.tow_ms = 1000;
             r.flags = 0x01;
             // Without bit 1 the time is Unknown: the TOW column stays empty, but pin and edge
             // still print.
             r.pin = 1;
         },
         "4660,257,0x0101,EXT EVENT,20,,Time: Unknown | Pin: 1 | Edge: Rising"},
    });
}

// Raw sensor messages print only their time and no data; IMU AUX prints its ranges and a
// temperature only when valid; odometry prints its TOW only with a time source.
TEST(MsgLogSensors, InertialAndOdometry)
{
    check({
        {"IMU RAW", qbp::msg::IMU_RAW, 25,
         [](Record& p) {
             auto& r = as<qbp::ImuRaw>(p);
             // tow counts milliseconds, 5000 giving 5.000; the next case sets the top bit over the
             // same 5000, as 0x80001388, and the column goes empty.
             r.tow = 5000;
             r.acc_x = 100;
         },
         "4660,2304,0x0900,IMU RAW,25,5.000,"},
        {"IMU RAW without time", qbp::msg::IMU_RAW, 25, [](Record& p) { as<qbp::ImuRaw>(p).tow = 0x80001388u; },
         "4660,2304,0x0900,IMU RAW,25,,"},
        {"MAG RAW", qbp::msg::MAG_RAW, 19, [](Record& p) { as<qbp::MagRaw>(p).tow = 604799999; },
         "4660,2306,0x0902,MAG RAW,19,604799.999,"},
        {"MAG RAW without time", qbp::msg::MAG_RAW, 19, [](Record& p) { as<qbp::MagRaw>(p).tow = 0xFFFFFFFFu; },
         "4660,2306,0x0902,MAG RAW,19,,"},
        {"IMU AUX without temperature", qbp::msg::IMU_AUX, 12,
         [](Record& p) {
             auto& r = as<qbp::ImuAux>(p);
             r.acc_range_g = 4;
             // temp_valid stays 0, so the temperature part is left out.
             r.gyr_range_dps = 500;
         },
         "4660,2305,0x0901,IMU AUX,12,,Acc: 4 g | Gyr: 500 deg/s"},
        {"IMU AUX with temperature", qbp::msg::IMU_AUX, 12,
         [](Record& p) {
             auto& r = as<qbp::ImuAux>(p);
             r.temp_valid = 1;
             // Timu: 31.5 C appears only because temp_valid is set.
             r.temp_c = 31.5f;
             r.acc_range_g = 16;
             r.gyr_range_dps = 2000;
         },
         "4660,2305,0x0901,IMU AUX,12,,Acc: 16 g | Gyr: 2000 deg/s | Timu: 31.5 C"},
        {"IMU AUX with unknown ranges", qbp::msg::IMU_AUX, 12, [](Record& p) { as<qbp::ImuAux>(p); },
         "4660,2305,0x0901,IMU AUX,12,,Acc: 0 g | Gyr: 0 deg/s"},
        {"odometry without time source", qbp::msg::ODOMETRY, 17,
         [](Record& p) {
             auto& r = as<qbp::Odometry>(p);
             r.tow_ms = 1234;
             r.velocity_mps = -1.5;
             // time_source 0 empties the TOW column, yet Time in the data still shows 1.234 s.
             r.vel_source = 2;
         },
         "4660,2307,0x0903,ODOMETRY,17,,Time Src: 0 | Vel Src: 2 | Time: 1.234 s | Vel: -1.500 m/s"},
        {"odometry with GNSS time", qbp::msg::ODOMETRY, 17,
         [](Record& p) {
             auto& r = as<qbp::Odometry>(p);
             r.tow_ms = 1234;
             // Velocity prints three decimals, so 12.345 stays as it is.
             r.velocity_mps = 12.345;
             r.time_source = 1;
             r.vel_source = 1;
         },
         "4660,2307,0x0903,ODOMETRY,17,1.234,Time Src: 1 | Vel Src: 1 | Time: 1.234 s | Vel: 12.345 m/s"},
    });
}

// Status messages carry no TOW. Traced through the heartbeat cases: bit 0 is SYS, bit 1 IO, bit 2
// NAP, bit 31 an antenna present and bit 30 a short, which wins when both are set.
TEST(MsgLogStatus, ReceiverStatus)
{
    check({
        {"heartbeat all clear", qbp::msg::HEARTBEAT, 12, [](Record& p) { as<qbp::Heartbeat>(p); },
         "4660,65535,0xFFFF,HEARTBEAT,12,,NO ANT | NAP OK | IO OK | SYS OK"},
        {"heartbeat errors", qbp::msg::HEARTBEAT, 12, [](Record& p) { as<qbp::Heartbeat>(p).flags = 0x80000007u; },
         "4660,65535,0xFFFF,HEARTBEAT,12,,ANT OK | NAP Error | IO Error | SYS Error"},
        {"heartbeat short wins", qbp::msg::HEARTBEAT, 12, [](Record& p) { as<qbp::Heartbeat>(p).flags = 0xC0000002u; },
         "4660,65535,0xFFFF,HEARTBEAT,12,,ANT SHORT | NAP OK | IO Error | SYS OK"},
        {"heartbeat system error only", qbp::msg::HEARTBEAT, 12,
         [](Record& p) { as<qbp::Heartbeat>(p).flags = 0x40000001u; },
         "4660,65535,0xFFFF,HEARTBEAT,12,,ANT SHORT | NAP OK | IO OK | SYS Error"},
        {"startup", qbp::msg::STARTUP, 12,
         [](Record& p) {
             auto& r = as<qbp::Startup>(p);
             r.cause = 1;
             // Cause 1 reads Software Reset and type 2 Hot Start; the next case shows other values
             // as Unknown.
             r.startup_type = 2;
         },
         "4660,65280,0xFF00,STARTUP,12,,Software Reset | Hot Start"},
        {"startup unknown", qbp::msg::STARTUP, 12,
         [](Record& p) {
             auto& r = as<qbp::Startup>(p);
             r.cause = 3;
             r.startup_type = 255;
         },
         "4660,65280,0xFF00,STARTUP,12,,Unknown | Unknown"},
        {"DGNSS invalid", qbp::msg::DGNSS_STATUS, 16,
         [](Record& p) {
             auto& r = as<qbp::DgnssStatus>(p);
             // 0x30 has its low four bits at 0, Invalid, so signals and source are hidden.
             r.flags = 0x30;
             r.num_signals = 3;
             std::strcpy(r.source, "base");
         },
         "4660,65282,0xFF02,DGNSS STATUS,16,,Invalid"},
        {"DGNSS RTK", qbp::msg::DGNSS_STATUS, 30,
         [](Record& p) {
             auto& r = as<qbp::DgnssStatus>(p);
             r.flags = 0x02;
             // Latency prints one decimal in seconds.
             r.latency_s = 1.5f;
             r.num_signals = 10;
             // The source is quoted as it stands, its own quotes and comma inside the outer
             // quotes.
             std::strcpy(r.source, "ntrip,\"mount\"");
         },
         "4660,65282,0xFF02,DGNSS STATUS,30,,RTK | Signals: 10 | Latency: 1.5 s | \"ntrip,\"mount\"\""},
        {"DGNSS type 15", qbp::msg::DGNSS_STATUS, 12, [](Record& p) { as<qbp::DgnssStatus>(p).flags = 0x0F; },
         "4660,65282,0xFF02,DGNSS STATUS,12,,Unknown | Signals: 0 | Latency: 0.0 s | \"\""},
        {"INS running", qbp::msg::INS_STATUS, 12,
         [](Record& p) {
             auto& r = as<qbp::InsStatus>(p);
             r.mode = 2;
             r.error = 1;
             r.odo_status = 2;
             // Mode 2 reads Running, gnss_fix 0 GNSS and error 1 IMU Data Error; the odometer
             // fields print as plain numbers.
             r.odo_synch = 1;
         },
         "4660,65283,0xFF03,INS STATUS,12,,Mode: Running | GNSS | Status: IMU Data Error | ODO: 2 | ODO LATE: 1"},
        {"INS numbered states", qbp::msg::INS_STATUS, 12,
         [](Record& p) {
             auto& r = as<qbp::InsStatus>(p);
             r.mode = 7;
             r.gnss_fix = 1;
             // Mode 7 and error 15 have no words and print as numbers; gnss_fix 1 reads No GNSS.
             r.error = 15;
         },
         "4660,65283,0xFF03,INS STATUS,12,,Mode: 7 | No GNSS | Status: 15 | ODO: 0 | ODO LATE: 0"},
        {"LOG", qbp::msg::LOG, 24,
         [](Record& p) {
             auto& r = as<qbp::Log>(p);
             // Only level bits 0 to 2 count: 0x0C leaves 4, WARNING; 0xFF leaves 7, DEBUG; 6 is
             // INFO.
             r.level = 0x0C;
             // The text is quoted without escaping its own quotes or comma.
             std::strcpy(r.text, "said \"hi\", ok");
         },
         "4660,1025,0x0401,LOG,24,,WARNING: \"said \"hi\", ok\""},
        {"LOG level bits 0-2", qbp::msg::LOG, 9, [](Record& p) { as<qbp::Log>(p).level = 0xFF; },
         "4660,1025,0x0401,LOG,9,,DEBUG: \"\""},
    });
}

// Fills the three texts of a setting, printed as section:name="value"; strcpy needs each field to
// hold its text and the NUL.
void fill_setting(qbp::Settings& r, const char* value)
{
    std::strcpy(r.section, "solution");
    std::strcpy(r.name, "elevation_mask");
    std::strcpy(r.value, value);
}

// Settings responses print section:name="value"; write responses put the status number and its
// text first.
TEST(MsgLogStatus, Settings)
{
    check({
        {"read", qbp::msg::SETTINGS_READ_RESP, 35, [](Record& p) { fill_setting(as<qbp::Settings>(p), "10"); },
         "4660,165,0x00A5,SETTINGS READ RESP,35,,solution:elevation_mask=\"10\""},
        {"read by index", qbp::msg::SETTINGS_READ_BY_IDX_RESP, 37,
         [](Record& p) {
             auto& r = as<qbp::Settings>(p);
             // The index is not printed, and a comma in the value stays inside the quotes.
             r.index = 42;
             fill_setting(r, "a,b");
         },
         "4660,167,0x00A7,SETTINGS READ BY IDX RESP,37,,solution:elevation_mask=\"a,b\""},
        {"write accepted", qbp::msg::SETTINGS_WRITE_RESP, 36,
         [](Record& p) { fill_setting(as<qbp::Settings>(p), "10"); },
         "4660,175,0x00AF,SETTINGS WRITE RESP,36,,0 (Accepted) | solution:elevation_mask=\"10\""},
        {"write status 5", qbp::msg::SETTINGS_WRITE_RESP, 36,
         [](Record& p) {
             auto& r = as<qbp::Settings>(p);
             // Statuses 5 and 6 have texts of their own, matched character for character by the
             // expectations.
             r.status = 5;
             fill_setting(r, "10");
         },
         "4660,175,0x00AF,SETTINGS WRITE RESP,36,,5 (Modifcation is temporarily disabled) | "
         "solution:elevation_mask=\"10\""},
        {"write status 6", qbp::msg::SETTINGS_WRITE_RESP, 36,
         [](Record& p) {
             auto& r = as<qbp::Settings>(p);
             r.status = 6;
             fill_setting(r, "10");
         },
         "4660,175,0x00AF,SETTINGS WRITE RESP,36,,6 (Unspecifed error) | solution:elevation_mask=\"10\""},
        {"write status 9", qbp::msg::SETTINGS_WRITE_RESP, 36,
         [](Record& p) {
             auto& r = as<qbp::Settings>(p);
             // Status 9 has no text of its own and reads Unknown.
             r.status = 9;
             fill_setting(r, "10");
         },
         "4660,175,0x00AF,SETTINGS WRITE RESP,36,,9 (Unknown) | solution:elevation_mask=\"10\""},
        {"empty texts", qbp::msg::SETTINGS_READ_RESP, 11, [](Record& p) { as<qbp::Settings>(p); },
         "4660,165,0x00A5,SETTINGS READ RESP,11,,:=\"\""},
    });
}

// Texts the receiver sends keep only printable characters, so that one
// message stays one line.
TEST(MsgLogStatus, PayloadTextsKeepPrintableCharacters)
{
    // Each text drops CR, LF, tab, DEL and bytes above 0x7F, keeping the rest in order.
    check({
        {"setting", qbp::msg::SETTINGS_READ_RESP, 40,
         [](Record& p) {
             auto& r = as<qbp::Settings>(p);
             std::strcpy(r.section, "sys\r\n");
             std::strcpy(r.name, "n\tame");
             // a, CR, LF, b, DEL, then two bytes above 0x7F: only a and b remain.
             std::strcpy(r.value, "a\r\nb\x7F\xC3\xA9");
         },
         "4660,165,0x00A5,SETTINGS READ RESP,40,,sys:name=\"ab\""},
        {"DGNSS source", qbp::msg::DGNSS_STATUS, 20,
         [](Record& p) {
             auto& r = as<qbp::DgnssStatus>(p);
             r.flags = 0x01;
             std::strcpy(r.source, "caster\r\n2");
         },
         "4660,65282,0xFF02,DGNSS STATUS,20,,Code Diff | Signals: 0 | Latency: 0.0 s | \"caster2\""},
        {"thread name", qbp::msg::THREAD_STATE, 34,
         [](Record& p) {
             auto& r = as<qbp::ThreadState>(p);
             // The leading LF and trailing CR go, leaving main.
             std::strcpy(r.name, "\nmain\r");
             r.cpu_pct = 12.3f;
             r.stack_free = 1024;
         },
         "4660,23,0x0017,THREAD STATE,34,,main | 12.3 % | 1024 B"},
        {"interface name", qbp::msg::NET_BANDWIDTH_USAGE, 48,
         [](Record& p) {
             auto& r = as<qbp::NetBandwidth>(p);
             r.n_entries = 1;
             // The LF inside the name goes too; the entry's other fields, left 0, print as 0.0s
             // and 0 B.
             std::strcpy(r.entries[0].interface_name, "eth\n0");
         },
         "4660,189,0x00BD,NET BANDWIDTH USAGE,48,,[eth0 | 0.0s | 0 B | 0 B | 0 B] "},
        {"log text", qbp::msg::LOG, 12,
         [](Record& p) {
             auto& r = as<qbp::Log>(p);
             r.level = 6;
             std::strcpy(r.text, "x\ry");
         },
         "4660,1025,0x0401,LOG,12,,INFO: \"xy\""},
    });
}

TEST(MsgLogStatus, DeviceAndNetwork)
{
    check({
        {"thread", qbp::msg::THREAD_STATE, 34,
         [](Record& p) {
             auto& r = as<qbp::ThreadState>(p);
             std::memset(r.name, 'T', sizeof r.name);  // 19 characters are the name
             r.cpu_pct = 100.0f;
             // 4000000000 fits in a uint32 and prints in full, with no unit scaling.
             r.stack_free = 4000000000u;
         },
         "4660,23,0x0017,THREAD STATE,34,,TTTTTTTTTTTTTTTTTTT | 100.0 % | 4000000000 B"},
        {"uart", qbp::msg::UART_STATE, 82,
         [](Record& p) {
             auto& r = as<qbp::UartState>(p);
             r.channel[0] = {1.5f, 2.0f, 3, 4, 0.5f, 1.0f};
             // Channel 1 stays zero and still prints all six fields; floats in every channel show
             // one decimal.
             r.channel[2] = {10.0f, 20.0f, 65535, 1, 0.0f, 0.0f};
             r.latency_avg = 1.5f;
             r.latency_lmin = 1.0f;
             r.latency_lmax = 2.0f;
             r.latency_current = 1.5f;
             r.period_avg = 1000.0f;
             r.period_pmin = 999.0f;
             r.period_pmax = 1001.0f;
             // The latency and period groups follow the three channels, four values each.
             r.period_current = 1000.0f;
         },
         "4660,29,0x001D,UART STATE,82,,1.5 2.0 3 4 0.5 1.0 | 0.0 0.0 0 0 0.0 0.0 | 10.0 20.0 65535 1 0.0 0.0 | "
         "1.5 1.0 2.0 1.5 | 1000.0 999.0 1001.0 1000.0"},
        {"device monitor", qbp::msg::DEVICE_MONITOR, 18,
         [](Record& p) {
             auto& r = as<qbp::DeviceMonitor>(p);
             r.dev_vin_v = 12.5f;
             r.cpu_vint_v = 1.0f;
             r.cpu_temperature_c = 45.67f;
             // Only Vin (two decimals) and Tcpu (one decimal, 45.67 giving 45.7) reach the line;
             // cpu_vint_v and fe_temperature_c do not.
             r.fe_temperature_c = 30.0f;
         },
         "4660,181,0x00B5,DEVICE MONITOR,18,,Vin: 12.50 V | Tcpu: 45.7 C"},
        {"bandwidth without entries", qbp::msg::NET_BANDWIDTH_USAGE, 8, [](Record& p) { as<qbp::NetBandwidth>(p); },
         "4660,189,0x00BD,NET BANDWIDTH USAGE,8,,"},
        {"bandwidth", qbp::msg::NET_BANDWIDTH_USAGE, 88,
         [](Record& p) {
             auto& r = as<qbp::NetBandwidth>(p);
             r.n_entries = 2;
             // 3725.5 s = 3600 + 120 + 5.5 prints 1h 2m 5.5s; 1024 B prints 1.0 KB while 1023
             // stays 1023 B, and 1048576 is 1.0 MB.
             r.entries[0] = {3725.5f, 1024, 1023, 1048576, "eth0"};
             // 90061.5 s = 86400 + 3600 + 60 + 1.5 prints 1d 1h 1m 1.5s; 1073741824 is 1.0 GB and
             // 4294967295 prints 4.0 GB. Each entry ends in a space, the last character of the
             // line too.
             r.entries[1] = {90061.5f, 1073741824ull, 0, 4294967295u, "ppp0"};
         },
         "4660,189,0x00BD,NET BANDWIDTH USAGE,88,,[eth0 | 1h 2m 5.5s | 1.0 KB | 1023 B | 1.0 MB] "
         "[ppp0 | 1d 1h 1m 1.5s | 1.0 GB | 0 B | 4.0 GB] "},
        {"modem without signal", qbp::msg::CELL_MODEM_STATUS, 13,
         [](Record& p) { as<qbp::CellModem>(p).signal_error_rate = 2.5f; }, "4660,190,0x00BE,CELL MODEM STATUS,13,,"},
        {"modem", qbp::msg::CELL_MODEM_STATUS, 13,
         [](Record& p) {
             auto& r = as<qbp::CellModem>(p);
             // With signal_strength 0 the case before prints nothing whatever the error rate; -71
             // prints in dBm with the rate in percent.
             r.signal_strength = -71;
             r.signal_error_rate = 2.5f;
         },
         "4660,190,0x00BE,CELL MODEM STATUS,13,,-71 dBm | 2.5 %"},
    });
}

TEST(MsgLogStatus, BandwidthPrintsAtMostSixInterfaces)
{
    const std::vector<std::string> lines =
        render({{"seven interfaces", qbp::msg::NET_BANDWIDTH_USAGE, 255, [](Record& p) {
                     auto& r = as<qbp::NetBandwidth>(p);
                     r.n_entries = 7;  // more than the record holds
                     for (uint32_t i = 0; i < qbp::NET_BANDWIDTH_MAX; ++i) {
                         r.entries[i] = {1.0f, 1, 2, 3, ""};
                         // Every slot the record holds gets a name, if0, if1 and on, written by
                         // snprintf within the field's size.
                         std::snprintf(r.entries[i].interface_name, sizeof r.entries[i].interface_name, "if%u", i);
                     }
                 },
                 ""}});
    std::string data;
    // Six entries, if0 to if5, each 1.0s with 1, 2 and 3 B, each followed by a space.
    for (int i = 0; i < 6; ++i) data += "[if" + std::to_string(i) + " | 1.0s | 1 B | 2 B | 3 B] ";
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "4660,189,0x00BD,NET BANDWIDTH USAGE,255,," + data);
}

// Sets the fields an observation line prints; the pseudorange of 2.0e7 m appears nowhere in the
// expected text.
void fill_obs_entry(qbp::ObsEntry& e, uint8_t sat, uint8_t code, uint8_t flags, float cn0)
{
    e.sat = sat;
    e.code = code;
    e.flags = flags;
    e.cn0 = cn0;
    e.pseudorange_m = 2.0e7;
}

// Each entry prints as [constellation and satellite-signal:flags:C/N0], a flag letter in capitals
// when its bit is set and lower case otherwise.
TEST(MsgLogTrack, Observations)
{
    check({
        {"one observation", qbp::msg::OBS, 39,
         [](Record& p) {
             auto& r = as<qbp::Obs>(p);
             r.tow_ms = 100000;
             r.n_obs_total = 1;
             r.n_entries = 1;
             // 0x0F sets bits 0 to 3, giving PCDA in capitals and r in lower case.
             fill_obs_entry(r.entries[0], 5, 0, 0x0F, 45.0f);
         },
         "4660,74,0x004A,OBS,39,100.000,Msg 1 of 1 (1) [G5-L1C:PCDAr:45.0]"},
        {"flag letters, constellations and unknown codes", qbp::msg::OBS, 81,
         [](Record& p) {
             auto& r = as<qbp::Obs>(p);
             r.tow_ms = 100200;
             r.n_obs_total = 2;
             // n_obs_index counts from 0, so 1 prints Msg 2 of 2; (5) is n_entries.
             r.n_obs_index = 1;
             r.n_entries = 5;
             // Traced from the expectation: code 25 is unknown and prints ? for both parts, 14 is
             // E/E1B, 2 S/L1C, 4 R/G2C, 13 B/B2; flag bit 7 is R, bit 1 C, bit 3 D, bit 2 A, bit 0
             // P.
             fill_obs_entry(r.entries[0], 7, 25, 0x80, 12.5f);
             fill_obs_entry(r.entries[1], 11, 14, 0x02, 30.5f);
             fill_obs_entry(r.entries[2], 120, 2, 0x08, 40.0f);
             fill_obs_entry(r.entries[3], 3, 4, 0x04, 0.0f);
             fill_obs_entry(r.entries[4], 19, 13, 0x01, 50.0f);
         },
         "4660,74,0x004A,OBS,81,100.200,Msg 2 of 2 (5) [?7-?:pcdaR:12.5] [E11-E1B:pCdar:30.5] [S120-L1C:pcDar:40.0] "
         "[R3-G2C:pcdAr:0.0] [B19-B2:Pcdar:50.0]"},
        {"header only", qbp::msg::OBS, 19,
         [](Record& p) {
             auto& r = as<qbp::Obs>(p);
             r.tow_ms = 604799999;
             // No entries: the header alone prints, with (0); 604799999 ms is the last millisecond
             // of the week.
             r.n_obs_total = 1;
         },
         "4660,74,0x004A,OBS,19,604799.999,Msg 1 of 1 (0)"},
        {"azimuth and elevation", qbp::msg::SV_AZ_EL, 20,
         [](Record& p) {
             auto& r = as<qbp::SvAzEl>(p);
             r.n_entries = 3;
             r.entries[0] = {5, 0, 180, 45};
             r.entries[1] = {2, 3, 358, -5};
             // In brace order, satellite, code and the two angles; code 0 gives G, 3 R and 30 ?,
             // and a negative elevation keeps its sign.
             r.entries[2] = {9, 30, 0, 0};
         },
         "4660,151,0x0097,SV AZ EL,20,,(3) [G5 180 45] [R2 358 -5] [?9 0 0]"},
        {"no azimuths", qbp::msg::SV_AZ_EL, 8, [](Record& p) { as<qbp::SvAzEl>(p); },
         "4660,151,0x0097,SV AZ EL,8,,(0)"},
    });
}

// Appends the entries after any already there, raising n_entries; each caller passes at most
// seven.
void fill_meas(qbp::MeasState& r, std::initializer_list<qbp::MeasStateEntry> entries)
{
    for (const qbp::MeasStateEntry& e : entries) r.entries[r.n_entries++] = e;
}

TEST(MsgLogTrack, MeasurementState)
{
    // Entries count when C/N0 is above 10.0, per band and in a total that counts each satellite
    // once.
    check({
        {"C/N0 must be above 10.0", qbp::msg::MEAS_STATE, 14,
         [](Record& p) { fill_meas(as<qbp::MeasState>(p), {{3, 0, 10.0f}, {4, 0, 10.25f}}); },
         "4660,97,0x0061,MEAS STATE,14,,Total SVs: 1 | L1: 1 | L2: 0 | G1: 0 | G2: 0 | E1: 0 | E2: 0 | B1: 0 | B2: 0 | "
         "SBAS: 0"},
        {"a satellite on two bands counts once", qbp::msg::MEAS_STATE, 14,
         [](Record& p) { fill_meas(as<qbp::MeasState>(p), {{5, 0, 40.0f}, {5, 6, 40.0f}}); },
         "4660,97,0x0061,MEAS STATE,14,,Total SVs: 1 | L1: 1 | L2: 1 | G1: 0 | G2: 0 | E1: 0 | E2: 0 | B1: 0 | B2: 0 | "
         "SBAS: 0"},
        {"GLONASS 1 to 28 only", qbp::msg::MEAS_STATE, 20,
         [](Record& p) {
             // Code 3 is G1 and 4 G2; satellite 93 is outside 1 to 28, so G1 is 1, G2 is 2, and
             // satellites 1 and 28 make Total 2.
             fill_meas(as<qbp::MeasState>(p), {{93, 3, 40.0f}, {1, 3, 40.0f}, {1, 4, 40.0f}, {28, 4, 40.0f}});
         },
         "4660,97,0x0061,MEAS STATE,20,,Total SVs: 2 | L1: 0 | L2: 0 | G1: 1 | G2: 2 | E1: 0 | E2: 0 | B1: 0 | B2: 0 | "
         "SBAS: 0"},
        {"Galileo and BeiDou; satellite 0 has no bit", qbp::msg::MEAS_STATE, 29,
         [](Record& p) {
             // Codes 14 and 20 are E1 and E2, 12 and 13 B1 and B2; the total of 3 comes from
             // Galileo 36 and BeiDou 5 and 36, satellite 0 adding nothing to it.
             fill_meas(as<qbp::MeasState>(p), {{0, 14, 40.0f},
                                              {36, 20, 40.0f},
                                              {37, 14, 40.0f},
                                              {5, 12, 40.0f},
                                              {5, 13, 40.0f},
                                              {0, 13, 40.0f},
                                              {36, 12, 40.0f}});
         },
         "4660,97,0x0061,MEAS STATE,29,,Total SVs: 3 | L1: 0 | L2: 0 | G1: 0 | G2: 0 | E1: 1 | E2: 1 | B1: 2 | B2: 2 | "
         "SBAS: 0"},
        {"GPS up to 32, SBAS per entry, other codes ignored", qbp::msg::MEAS_STATE, 26,
         [](Record& p) {
             // GPS 32 counts and 33 does not; code 1 is L2 and code 7 is ignored; both SBAS 120
             // entries count in SBAS and in the total, so 4 = two GPS + two SBAS.
             fill_meas(as<qbp::MeasState>(p), {{32, 0, 40.0f},
                                              {33, 0, 40.0f},
                                              {1, 1, 40.0f},
                                              {7, 7, 40.0f},
                                              {120, 2, 40.0f},
                                              {120, 2, 40.0f}});
         },
         "4660,97,0x0061,MEAS STATE,26,,Total SVs: 4 | L1: 1 | L2: 1 | G1: 0 | G2: 0 | E1: 0 | E2: 0 | B1: 0 | B2: 0 | "
         "SBAS: 2"},
        {"empty", qbp::msg::MEAS_STATE, 8, [](Record& p) { as<qbp::MeasState>(p); },
         "4660,97,0x0061,MEAS STATE,8,,Total SVs: 0 | L1: 0 | L2: 0 | G1: 0 | G2: 0 | E1: 0 | E2: 0 | B1: 0 | B2: 0 | "
         "SBAS: 0"},
    });
}

// Appends tracking entries after any already there, the same way fill_meas does.
void fill_trk(qbp::TrkState& r, std::initializer_list<qbp::TrkStateEntry> entries)
{
    for (const qbp::TrkStateEntry& e : entries) r.entries[r.n_entries++] = e;
}

TEST(MsgLogTrack, TrackingState)
{
    check({
        {"GPS 0 to 31, GLONASS by channel", qbp::msg::TRK_STATE, 52,
         [](Record& p) {
             // The expected tallies come from this mix: GPS 32 lies past the 0 to 31 range the
             // case name allows, SBAS 120 adds one, and only some GLONASS entries count, told
             // apart by their third field.
             fill_trk(as<qbp::TrkState>(p), {{0, 0, 0, 40.0f},
                                            {31, 1, 0, 40.0f},
                                            {32, 0, 0, 40.0f},
                                            {0, 5, 0, 40.0f},
                                            {120, 2, 0, 40.0f},
                                            {3, 3, 1, 40.0f},
                                            {4, 4, 1, 40.0f},
                                            {5, 3, 14, 40.0f},
                                            {6, 3, 15, 40.0f},
                                            {7, 4, 0, 40.0f},
                                            {8, 0, 0, 10.0f}});
         },
         "4660,65,0x0041,TRK STATE,52,,Total: 5 | L1: 2 | L2: 1 | G1: 2 | G2: 1 | SBAS: 1"},
        {"empty", qbp::msg::TRK_STATE, 8, [](Record& p) { as<qbp::TrkState>(p); },
         "4660,65,0x0041,TRK STATE,8,,Total: 0 | L1: 0 | L2: 0 | G1: 0 | G2: 0 | SBAS: 0"},
        {"deprecated tracking state", qbp::msg::TRK_STATE_DEP_B, 62,
         [](Record& p) {
             auto& r = as<qbp::TrkStateDepB>(p);
             const qbp::TrkStateDepBEntry entries[] = {
                 {1, 3, 0, 0, 40.0f},  {1, 3, 1, 0, 40.0f},  {0, 4, 0, 0, 40.0f},
                 {1, 32, 0, 0, 40.0f}, {1, 5, 0, 0, 10.0f}, {1, 6, 2, 0, 40.0f},
             };
             // The deprecated form has five fields per entry and is filled in place; its line has
             // only Total, L1 and L2.
             for (const qbp::TrkStateDepBEntry& e : entries) r.entries[r.n_entries++] = e;
         },
         "4660,19,0x0013,TRK STATE DEP B,62,,Total: 2 | L1: 1 | L2: 1"},
    });
}

TEST(MsgLogTrack, BiasesAndEphemerides)
{
    // GLONASS biases print only those whose mask bit is set, and --- for the rest, whatever their
    // values.
    check({
        {"no bias", qbp::msg::GLO_BIASES, 17,
         [](Record& p) {
             auto& r = as<qbp::GloBiases>(p);
             r.l1ca_bias_m = 1.0;
             // Mask 0 hides these nonzero biases.
             r.l2p_bias_m = 1.0;
         },
         "4660,117,0x0075,GLO BIASES,17,,L1C: --- | L1P: --- | L2C: --- | L2P: ---"},
        {"mask bits 3 and 1", qbp::msg::GLO_BIASES, 17,
         [](Record& p) {
             auto& r = as<qbp::GloBiases>(p);
             // 0x0A sets bits 3 and 1, which select L1C and L2C, shown with two decimals.
             r.mask = 0x0A;
             r.l1ca_bias_m = 0.12;
             r.l1p_bias_m = 9.0;
             r.l2ca_bias_m = -0.5;
             r.l2p_bias_m = 9.0;
         },
         "4660,117,0x0075,GLO BIASES,17,,L1C: 0.12 m | L1P: --- | L2C: -0.50 m | L2P: ---"},
        {"every bias", qbp::msg::GLO_BIASES, 17,
         [](Record& p) {
             auto& r = as<qbp::GloBiases>(p);
             r.mask = 0x0F;
             r.l1ca_bias_m = 1.0;
             r.l1p_bias_m = 2.0;
             r.l2ca_bias_m = 3.0;
             r.l2p_bias_m = -655.36;
         },
         "4660,117,0x0075,GLO BIASES,17,,L1C: 1.00 m | L1P: 2.00 m | L2C: 3.00 m | L2P: -655.36 m"},
        {"GPS ephemeris", qbp::msg::EPH_GPS, 147,
         [](Record& p) {
             auto& r = as<qbp::EphHeader>(p);
             // The line prints first field | fourth third | fifth sixth | seventh eighth; the
             // second field, 0 here and 14 for Galileo, is not printed.
             r = {7, 0, 345600, 2200, 2.0f, 14400, 1, 0};
         },
         "4660,138,0x008A,EPH GPS,147,,7 | 2200 345600 | 2.0 14400 | 1 0"},
        {"Galileo ephemeris", qbp::msg::EPH_GAL, 161,
         [](Record& p) {
             auto& r = as<qbp::EphHeader>(p);
             r = {30, 14, 604790, 1200, 3.5f, 240, 0, 3};
         },
         "4660,149,0x0095,EPH GAL,161,,30 | 1200 604790 | 3.5 240 | 0 3"},
        {"BeiDou ephemeris", qbp::msg::EPH_BDS, 155, [](Record& p) { as<qbp::EphHeader>(p); },
         "4660,137,0x0089,EPH BDS,155,,0 | 0 0 | 0.0 0 | 0 0"},
        {"GLONASS ephemeris", qbp::msg::EPH_GLO, 127, [](Record& p) { as<qbp::EphHeader>(p).sat = 24; },
         "4660,139,0x008B,EPH GLO,127,,24 | 0 0 | 0.0 0 | 0 0"},
        {"SBAS ephemeris", qbp::msg::EPH_SBAS, 118, [](Record& p) { as<qbp::EphHeader>(p).sat = 131; },
         "4660,140,0x008C,EPH SBAS,118,,131 | 0 0 | 0.0 0 | 0 0"},
    });
}

// Bad-data lines: the expected hex dump is built independently here.
std::string hex_dump(const std::string& prefix, const std::vector<uint8_t>& bytes, size_t shown)
{
    // Each shown byte adds a space and two upper-case hex digits, and a hidden tail adds one "
    // ...".
    std::string text = prefix;
    // A space, two digits and the NUL snprintf writes.
    char pair[4];
    for (size_t i = 0; i < shown; ++i) {
        std::snprintf(pair, sizeof pair, " %02X", bytes[i]);
        text += pair;
    }
    if (shown < bytes.size()) text += " ...";
    return text;
}

std::vector<uint8_t> counting_bytes(size_t n)
{
    std::vector<uint8_t> bytes(n);
    // Multiplying by 7 and wrapping mod 256 varies the bytes, so a dump shifted by one pair would
    // not match.
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 0xA0);
    return bytes;
}

TEST(MsgLogBadData, HexDumpLimits)
{
    struct BadCase {
        uint32_t code;
        size_t length;
        const char* prefix;
        // How many bytes the log is expected to dump for that code and length.
        size_t shown;
    };
    // A longer prefix leaves room for fewer bytes: 26 + 1653 × 3 + 4 = 4989 characters for PACKET
    // ERROR, 28 + 1652 × 3 + 4 = 4988 for CHECKSUM ERROR, 1661 × 3 + 4 = 4987 with no prefix; a
    // length equal to the count shows no ellipsis, one byte more shows it.
    const BadCase cases[] = {
        {qbp::PACKET_ERROR, 2000, "PACKET ERROR | Data (hex):", 1653},
        {qbp::PACKET_ERROR, 1653, "PACKET ERROR | Data (hex):", 1653},
        {qbp::PACKET_ERROR, 1654, "PACKET ERROR | Data (hex):", 1653},
        {qbp::CHECKSUM_ERROR, 1700, "CHECKSUM ERROR | Data (hex):", 1652},
        {qbp::CHECKSUM_ERROR, 1652, "CHECKSUM ERROR | Data (hex):", 1652},
        {qbp::NEED_MORE_DATA, 1700, "", 1661},
        {0, 1661, "", 1661},
        {qbp::PACKET_ERROR, 3, "PACKET ERROR | Data (hex):", 3},
    };

    TempDir dir;
    const std::string path = dir.file("bad-msg.csv");
    MessageLog log;
    ASSERT_TRUE(log.open(path.c_str()));
    std::vector<std::string> expected;
    for (const BadCase& c : cases) {
        const std::vector<uint8_t> bytes = counting_bytes(c.length);
        // The line shows the length in the Msg Length column and leaves sender, identifiers and
        // TOW empty.
        log.bad_data(c.code, bytes.data(), static_cast<uint32_t>(c.length));
        const std::string data = hex_dump(c.prefix, bytes, c.shown);
        // Checks the expected data itself: no built dump is longer than 4999 characters.
        EXPECT_LE(data.size(), 4999u);
        expected.push_back(",,,Bad Data," + std::to_string(c.length) + ",," + data);
    }
    ASSERT_EQ(log.close(), 0);
    ASSERT_EQ(log.publish(), 0);

    const std::vector<std::string> lines = split_lines(read_file(path));
    ASSERT_EQ(lines.size(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[i + 1], expected[i]) << "case " << i;
    }
}

TEST(MsgLogBadData, OneChecksumByte)
{
    TempDir dir;
    const std::string path = dir.file("crc-msg.csv");
    MessageLog log;
    ASSERT_TRUE(log.open(path.c_str()));
    const uint8_t preamble = 0x55;
    // A single byte: one hex pair and no ellipsis.
    log.bad_data(qbp::CHECKSUM_ERROR, &preamble, 1);
    // The results of close and publish go unchecked here; the file's content is checked below.
    log.close();
    log.publish();
    EXPECT_EQ(read_file(path), header + "\r\n,,,Bad Data,1,,CHECKSUM ERROR | Data (hex): 55\r\n");
}

// The head columns of a line come from a small cache of formatted pairs of
// sender and identifier: with many more pairs than it holds, met in turn and
// at random, every line still has its own.
TEST(MsgLogFile, HeadColumnsOfManyPairsInTurn)
{
    // 100 senders × 4 identifiers plus 80 identifiers of sender 4660 make 480 pairs.
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    // Many senders of the same identifiers, and many identifiers of one sender.
    for (uint32_t sender = 0; sender < 100; ++sender) {
        // Senders step by 659, so pairs with the same identifier differ only in sender.
        for (const uint32_t id : {0u, 37u, 1234u, 0x80000001u}) pairs.push_back({sender * 659u, id});
    }
    for (uint32_t id = 0; id < 80 * 37; id += 37) pairs.push_back({4660, id});
    // A fixed seed repeats the same random picks on every run.
    std::mt19937 rng(0x4EAD);
    std::vector<std::pair<uint32_t, uint32_t>> sequence;
    // Three full rounds meet every pair in turn, 1440 lines.
    for (int round = 0; round < 3; ++round) sequence.insert(sequence.end(), pairs.begin(), pairs.end());
    for (int i = 0; i < 4000; ++i) {
        // Two busy pairs in alternation, now and then another.
        sequence.push_back(pairs[i % 2 == 0 ? 5 : 201]);
        // Every third step adds a random pair, 1334 of them over the 4000 steps.
        if (i % 3 == 0) sequence.push_back(pairs[rng() % pairs.size()]);
    }

    TempDir dir;
    const std::string path = dir.file("heads-msg.csv");
    MessageLog log;
    ASSERT_TRUE(log.open(path.c_str()));
    // An empty record and length 7, so each line is the head columns, 7 and two empty fields.
    for (const auto& [sender, id] : sequence) log.message(sender, id, qbp::Record{}, 7);
    ASSERT_EQ(log.close(), 0);
    ASSERT_EQ(log.publish(), 0);

    const std::vector<std::string> lines = split_lines(read_file(path));
    ASSERT_EQ(lines.size(), sequence.size() + 1);
    for (size_t i = 0; i < sequence.size(); ++i) {
        const auto [sender, id] = sequence[i];
        char expected[160];
        // Sender and identifier in decimal, the identifier in at least four hex digits, then its
        // catalogue name.
        std::snprintf(expected, sizeof expected, "%u,%u,0x%04X,%s,7,,", sender, id, id, qbp::message_name(id));
        ASSERT_EQ(lines[i + 1], expected) << "line " << i + 1;
    }
}

// Close is allowed before open and after publish, publish may run twice, and the file appears at
// its path only at publish.
TEST(MsgLogFile, HeaderAndLifecycle)
{
    TempDir dir;
    const std::string path = dir.file("empty-msg.csv");
    {
        MessageLog log;
        EXPECT_EQ(log.close(), 0);  // never opened
        ASSERT_TRUE(log.open(path.c_str()));
        EXPECT_EQ(log.close(), 0);
        // Before publish the directory holds one entry, and it is not at the target path.
        EXPECT_TRUE(testsupport::list_dir(dir.path()).size() == 1 && !testsupport::file_exists(path));  // not yet in place
        EXPECT_EQ(log.publish(), 0);
        EXPECT_EQ(log.close(), 0);
        EXPECT_EQ(log.publish(), 0);
        EXPECT_EQ(read_file(path), header + "\r\n");
    }

    MessageLog log;
    // Open fails when the directory does not exist.
    EXPECT_FALSE(log.open(dir.file("missing/x-msg.csv").c_str()));
    log.message(1, MESSAGE_FAMILY_QBP + qbp::msg::HEARTBEAT, qbp::Record{}, 12);  // goes nowhere
    EXPECT_NE(log.close(), 0);  // the reason stays
    // The failed log leaves nothing behind; only the first log's file remains.
    EXPECT_EQ(testsupport::list_dir(dir.path()), std::vector<std::string>{"empty-msg.csv"});
}

// Head columns and the TOW and Data columns for records that are missing, keyed either way,
// uncatalogued or with no rule.
TEST(MsgLogFile, CommonColumns)
{
    TempDir dir;
    const std::string path = dir.file("common-msg.csv");
    MessageLog log;
    ASSERT_TRUE(log.open(path.c_str()));
    qbp::Record record;
    auto& gps_time = as<qbp::GpsTime>(record);
    gps_time.wn = 2000;
    gps_time.tow_ms = 123456;
    gps_time.flags = 1;

    // A monostate record leaves TOW and data empty, even for GPS TIME.
    log.message(4660, MESSAGE_FAMILY_QBP + qbp::msg::GPS_TIME, qbp::Record{}, 19);  // no record
    // The bare type key gives the same head columns as the family-tagged key.
    log.message(4660, qbp::msg::GPS_TIME, record, 19);  // JSON key form
    // 0xFFFE has no catalogue name and reads Unknown.
    log.message(0, MESSAGE_FAMILY_QBP + 0xFFFE, record, 8);  // not catalogued
    log.message(65535, MESSAGE_FAMILY_QBP + 1024, record, 264);  // catalogued, no rule
    // 0x12345 is 74565 in decimal, and the hex column widens past four digits.
    log.message(66, MESSAGE_FAMILY_QBP + 0x12345, record, 10);  // five hex digits
    log.message(66, 0x7F000000u + qbp::msg::GPS_TIME, record, 19);  // bits 24-30 ignored
    // Publish alone, with no close before it, writes and places the file.
    log.publish();

    EXPECT_EQ(read_file(path), header +
                                   "\r\n"
                                   "4660,258,0x0102,GPS TIME,19,,\r\n"
                                   "4660,258,0x0102,GPS TIME,19,123.456,Wk: 2000 (GNSS)\r\n"
                                   "0,65534,0xFFFE,Unknown,8,,\r\n"
                                   "65535,1024,0x0400,NDB EVENT,264,,\r\n"
                                   "66,74565,0x12345,Unknown,10,,\r\n"
                                   "66,258,0x0102,GPS TIME,19,123.456,Wk: 2000 (GNSS)\r\n");
}

// Opening the same path again starts over from the header: after the second publish the heartbeat
// line of the first run is gone.
TEST(MsgLogFile, OpenStartsAFreshFile)
{
    TempDir dir;
    const std::string path = dir.file("again-msg.csv");
    MessageLog log;
    ASSERT_TRUE(log.open(path.c_str()));
    log.message(1, MESSAGE_FAMILY_QBP + qbp::msg::HEARTBEAT, qbp::Record{}, 12);
    ASSERT_EQ(log.close(), 0);
    ASSERT_EQ(log.publish(), 0);
    ASSERT_TRUE(log.open(path.c_str()));
    ASSERT_EQ(log.close(), 0);
    ASSERT_EQ(log.publish(), 0);
    EXPECT_EQ(read_file(path), header + "\r\n");
}

}  // namespace

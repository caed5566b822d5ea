// Draws the icons that the KML track refers to by default: the sixteen
// directional track arrows track-0.png .. track-15.png (0 points north, each
// next one 22.5 degrees further clockwise), the static track-none.png and the
// base-station target.png. They are white and grey on transparency, so that
// the colour of a KML IconStyle tints them.
//
// Usage: kmlicons <output directory>
//
// The geometry is rounded to 1/256 pixel and every coverage test is done in
// integers, so the same source always gives the same bytes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int32_t icon_px = 32;
constexpr int64_t unit = 256;           // fixed-point units per pixel
constexpr int32_t samples = 4;          // per pixel and axis
constexpr uint8_t shade_none = 0;       // transparent
constexpr uint8_t shade_grey = 96;      // outline
constexpr uint8_t shade_white = 255;    // fill, tinted by the KML colour
constexpr uint32_t rhumb_count = 16;

struct Point {
    int64_t x;
    int64_t y;
};

struct PointF {
    double x;
    double y;
};

using Polygon = std::vector<Point>;

// A shape tells the shade of one sample point given in fixed-point units.
class Shape {
public:
    virtual ~Shape() = default;
    virtual uint8_t ShadeAt(int64_t x, int64_t y) const = 0;
};

// Even-odd rule with half-open edges, so a point on a shared edge belongs to
// exactly one side.
bool inside(const Polygon& poly, int64_t x, int64_t y)
{
    bool inside = false;
    const size_t n = poly.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point& a = poly[i];
        const Point& b = poly[j];
        if ((a.y > y) == (b.y > y)) continue;
        // x of the edge at height y, compared without division.
        const int64_t lhs = (x - a.x) * (b.y - a.y);
        const int64_t rhs = (b.x - a.x) * (y - a.y);
        if ((b.y > a.y) ? lhs < rhs : lhs > rhs) inside = !inside;
    }
    return inside;
}

// Moves every edge of the polygon inwards by the distance and joins the
// moved edges at their intersections (mitred corners).
std::vector<PointF> Inset(const std::vector<PointF>& poly, double distance)
{
    const size_t n = poly.size();
    double twice_area = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const PointF& a = poly[i];
        const PointF& b = poly[(i + 1) % n];
        twice_area += a.x * b.y - b.x * a.y;
    }
    const double side = twice_area > 0 ? 1.0 : -1.0;
    std::vector<PointF> out(n);
    for (size_t i = 0; i < n; ++i) {
        const PointF& prev = poly[(i + n - 1) % n];
        const PointF& cur = poly[i];
        const PointF& next = poly[(i + 1) % n];
        // Unit inward normals of the edge before and the edge after the vertex.
        double ax = cur.x - prev.x, ay = cur.y - prev.y;
        double bx = next.x - cur.x, by = next.y - cur.y;
        const double al = std::sqrt(ax * ax + ay * ay), bl = std::sqrt(bx * bx + by * by);
        ax /= al; ay /= al; bx /= bl; by /= bl;
        const PointF na{-ay * side, ax * side};
        const PointF nb{-by * side, bx * side};
        // The corner moves along the bisector of the two normals.
        const double dot = na.x * nb.x + na.y * nb.y;
        const double scale = distance / (1.0 + dot);
        out[i] = {cur.x + (na.x + nb.x) * scale, cur.y + (na.y + nb.y) * scale};
    }
    return out;
}

// Rotates clockwise on the screen (y grows downwards) about the icon's
// centre and rounds to fixed-point units.
Polygon Place(const std::vector<PointF>& poly, double angle_deg)
{
    const double rad = angle_deg * M_PI / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    const double centre = icon_px / 2.0;
    Polygon out;
    for (const PointF& p : poly) {
        const double x = centre + p.x * c - p.y * s;
        const double y = centre + p.x * s + p.y * c;
        out.push_back({std::llround(x * unit), std::llround(y * unit)});
    }
    return out;
}

class Arrow : public Shape {
public:
    explicit Arrow(double angle_deg)
    {
        // Pointing north, relative to the icon's centre, in pixels.
        const std::vector<PointF> outline{{0.0, -13.5}, {10.0, 12.0}, {0.0, 6.0}, {-10.0, 12.0}};
        outer_ = Place(outline, angle_deg);
        inner_ = Place(Inset(outline, 1.75), angle_deg);
    }
    uint8_t ShadeAt(int64_t x, int64_t y) const override
    {
        if (inside(inner_, x, y)) return shade_white;
        if (inside(outer_, x, y)) return shade_grey;
        return shade_none;
    }

private:
    Polygon outer_;
    Polygon inner_;
};

// Concentric bands around the icon's centre, from the inside out; beyond
// the last band the icon is transparent.
struct Band {
    double outer_radius_px;
    uint8_t shade;
};

class Rings : public Shape {
public:
    explicit Rings(std::vector<Band> bands) : bands_(std::move(bands)) {}
    uint8_t ShadeAt(int64_t x, int64_t y) const override
    {
        const int64_t centre = icon_px / 2 * unit;
        const int64_t dx = x - centre, dy = y - centre;
        const int64_t d2 = dx * dx + dy * dy;
        for (const Band& band : bands_) {
            const int64_t r = std::llround(band.outer_radius_px * unit);
            if (d2 <= r * r) return band.shade;
        }
        return shade_none;
    }

private:
    std::vector<Band> bands_;
};

// RGBA pixels, each the average of samples × samples shade samples.
std::vector<uint8_t> Render(const Shape& shape)
{
    std::vector<uint8_t> rgba(icon_px * icon_px * 4);
    const int64_t step = unit / samples;
    for (int32_t py = 0; py < icon_px; ++py) {
        for (int32_t px = 0; px < icon_px; ++px) {
            uint32_t covered = 0, shade_sum = 0;
            for (int32_t sy = 0; sy < samples; ++sy) {
                for (int32_t sx = 0; sx < samples; ++sx) {
                    const uint8_t shade = shape.ShadeAt(px * unit + sx * step + step / 2,
                                                        py * unit + sy * step + step / 2);
                    if (shade == shade_none) continue;
                    ++covered;
                    shade_sum += shade;
                }
            }
            uint8_t* out = &rgba[(py * icon_px + px) * 4];
            if (covered == 0) continue;
            const uint8_t grey = static_cast<uint8_t>((shade_sum + covered / 2) / covered);
            out[0] = out[1] = out[2] = grey;
            out[3] = static_cast<uint8_t>((covered * 255 + samples * samples / 2) / (samples * samples));
        }
    }
    return rgba;
}

uint32_t Crc32(const uint8_t* data, size_t len, uint32_t crc)
{
    crc = ~crc;
    for (size_t i = 0; i < len; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

uint32_t Adler32(const std::vector<uint8_t>& data)
{
    uint32_t a = 1, b = 0;
    for (const uint8_t byte : data) {
        a = (a + byte) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void PutChunk(std::vector<uint8_t>& png, const char type[4], const std::vector<uint8_t>& data)
{
    PutU32(png, static_cast<uint32_t>(data.size()));
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    PutU32(png, Crc32(&png[start], png.size() - start, 0));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::vector<uint8_t> ZlibStored(const std::vector<uint8_t>& raw)
{
    std::vector<uint8_t> z{0x78, 0x01};
    size_t pos = 0;
    do {
        const size_t len = std::min<size_t>(raw.size() - pos, 65535);
        const bool last = pos + len == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(len));
        z.push_back(static_cast<uint8_t>(len >> 8));
        z.push_back(static_cast<uint8_t>(~len));
        z.push_back(static_cast<uint8_t>(~len >> 8));
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + len);
        pos += len;
    } while (pos < raw.size());
    PutU32(z, Adler32(raw));
    return z;
}

std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& rgba)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> png(signature, signature + 8);

    std::vector<uint8_t> ihdr;
    PutU32(ihdr, icon_px);
    PutU32(ihdr, icon_px);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
    PutChunk(png, "IHDR", ihdr);

    std::vector<uint8_t> raw;
    const size_t row_bytes = icon_px * 4;
    for (int32_t y = 0; y < icon_px; ++y) {
        raw.push_back(0);  // filter type None
        raw.insert(raw.end(), rgba.begin() + y * row_bytes, rgba.begin() + (y + 1) * row_bytes);
    }
    PutChunk(png, "IDAT", ZlibStored(raw));
    PutChunk(png, "IEND", {});
    return png;
}

bool WritePng(const std::string& dir, const std::string& name, const Shape& shape)
{
    const std::string path = dir + "/" + name;
    const std::vector<uint8_t> png = EncodePng(Render(shape));
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::printf("ERROR: Cannot create output file %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    if (std::fclose(f) != 0 || !ok) {
        std::printf("ERROR: Cannot write output file %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::printf("Usage: %s <output directory>\n", argc > 0 ? argv[0] : "kmlicons");
        return 1;
    }
    const std::string dir = argv[1];
    bool ok = true;
    for (uint32_t i = 0; i < rhumb_count; ++i) {
        ok = WritePng(dir, "track-" + std::to_string(i) + ".png", Arrow(i * 22.5)) && ok;
    }
    ok = WritePng(dir, "track-none.png",
                  Rings({{5.0, shade_white}, {6.75, shade_grey}})) && ok;
    ok = WritePng(dir, "target.png",
                  Rings({{3.0, shade_white},
                         {4.5, shade_grey},
                         {8.5, shade_none},
                         {10.0, shade_grey},
                         {12.5, shade_white},
                         {14.0, shade_grey}})) && ok;
    return ok ? 0 : 1;
}

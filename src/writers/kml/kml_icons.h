// The project's KML icons (icons/*.png), compiled into the program so that
// the zipped KML can carry them: track-none.png, track-0.png .. track-15.png
// and target.png.
#pragma once

#include <cstddef>
#include <span>

namespace navdigest {

struct KmlIcon {
    const char* name;  // "track-0.png"
    const unsigned char* data;
    size_t size;
};

std::span<const KmlIcon> kml_icons();

}  // namespace navdigest

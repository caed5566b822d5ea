/*
 * Writes the KML track document in one pass. open() creates the document and two scratch files and
 * writes the head with every style. epoch() appends a point placemark per kept epoch to the
 * document, while KmlTrackChain writes the line segments to the track scratch file;
 * base_position() puts base-station placemarks in the other scratch file. close() ends the
 * position folder, copies both scratch files in as folders, adds the receiver description kept by
 * finish() and closes everything.
 */
#include "writers/kml.h"

#include "util/present.h"
#include "writers/kml_text.h"
#include "writers/report_text.h"

#ifndef NAVDIGEST_ICON_URL
#error "NAVDIGEST_ICON_URL must name the base URL of the default KML icons"
#endif

namespace navdigest {

namespace {

// Where the icons live: entry 0 is the globe viewer's own icon sets, entry 1
// the icons of this project (icons/), installed or hosted at a URL chosen
// when the program is built.
struct KmlIconSet {
    const char* icons_url;        // track-none.png, track-0.png .. track-15.png
    const char* target_icon_url;  // target.png
};

// Chosen by viewer_icons_ in put_head(); each entry holds the base URLs to which a slash and the
// icon file names are appended.
constexpr KmlIconSet kml_icon_sets[2] = {
    {"https://earth.google.com/images/kml-icons/track-directional", "https://maps.google.com/mapfiles/kml/shapes"},
    {NAVDIGEST_ICON_URL, NAVDIGEST_ICON_URL},
};

}  // namespace

KmlReport::KmlReport(const Options& options)
    : output_rate_hz_(options.kml_rate_hz),
      heading_offset_deg_(options.heading_offset_deg),
      show_base_(options.kml_show_base),
      viewer_icons_(options.kml_viewer_icons),
      file_(DOCUMENT_BUFFER_SIZE)
{
}

void KmlReport::put_head(OutputFile& f)
{
    const KmlIconSet& icons = kml_icon_sets[viewer_icons_ ? 0 : 1];
    put_format(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    put_format(f, "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n");
    put_format(f, " <Document>\r\n");
    // One line style per colour, for the "<colour>Line" style ids that KmlTrackChain::next gives
    // the segments.
    for (const int32_t color : kml_style_colors) {
        put_format(f, "  <Style id=\"%sLine\"><LineStyle><color>%08X</color><width>2</width></LineStyle></Style>\r\n",
            color_name(color), kml_color_code(color));
    }
    for (const int32_t color : kml_style_colors) {
        const char* name = color_name(color);
        const uint32_t code = kml_color_code(color);
        // For each colour, a "Static" style and one style per rhumb, with ids of the colour name
        // followed by the rhumb name, the same form epoch() builds from kml_color_name and
        // kml_direction_name.
        put_format(f,
            "  <Style id=\"%sStatic\"><IconStyle><Icon><href>%s/track-none.png</href></Icon><color>%08X</color>"
            "<scale>1.2</scale></IconStyle><BalloonStyle><bgColor>FFDDFFFF</bgColor><text>$[description]</text>"
            "</BalloonStyle></Style>\r\n",
            name, icons.icons_url, code);
        for (uint32_t i = 0; i < rhumb_count(); ++i) {
            put_format(f,
                "  <Style id=\"%s%s\"><IconStyle><Icon><href>%s/track-%u.png</href></Icon><color>%08X</color>"
                "<scale>1.2</scale></IconStyle><BalloonStyle><bgColor>FFDDFFFF</bgColor><text>$[description]</text>"
                "</BalloonStyle></Style>\r\n",
                name, rhumb_name(i), icons.icons_url, i, code);
        }
    }
    put_format(f,
        "  <Style id=\"BasePos\"><IconStyle><Icon><href>%s/target.png</href></Icon><scale>1.5</scale></IconStyle>"
        "<BalloonStyle><bgColor>FFDDFFFF</bgColor><text>$[description]</text></BalloonStyle></Style>\r\n",
        icons.target_icon_url);
    // Left open for the epoch placemarks; close() writes its closing tag before appending the
    // other folders.
    put_format(f, "  <Folder><name>GNSS Position</name>\r\n");
}

bool KmlReport::open(const char* path)
{
    if (!file_.create(path)) return false;
    // The head is written only once all three files exist; if a scratch file cannot be made,
    // discard() drops all three, including the document already created.
    if (!track_.create_scratch(path) || !bases_.create_scratch(path)) {
        discard();
        return false;
    }
    put_head(file_);
    return true;
}

void KmlReport::epoch(const Epoch& e)
{
    if (!kml_placemark_epoch(e) || !kml_rate_keeps(output_rate_hz_, e)) return;

    const char* color_name = kml_color_name(e);
    // Runs before the placemark is built: it stores this epoch's coordinate text, which
    // put_point() reuses, and writes the segment from the previous placemark. The first placemark
    // has no segment and is named "Start". No time stamp is passed.
    const bool first = track_chain_.next(e, color_name, {}, track_);

    // Built in place in up to KML_PLACEMARK_MAX bytes of the document's buffer; it takes effect
    // only on commit().
    TextBuilder t(file_.reserve(KML_PLACEMARK_MAX), file_.buffer_end());
    t.text("   <Placemark>\r\n");
    if (first) t.text("    <name>Start</name>\r\n");
    t.text("    <styleUrl>#").text(color_name).text(kml_direction_name(e, heading_offset_deg_));
    t.text("</styleUrl><Point><coordinates>");
    track_chain_.put_point(t, e);
    t.text("</coordinates></Point>\r\n");
    put_kml_balloon(t, e, heading_offset_deg_);
    t.text("   </Placemark>\r\n");
    file_.commit(t);
}

void KmlReport::base_position(const BasePosition& base)
{
    // With show_base_ off, take() is never called, so index() stays 0 and close() leaves out the
    // base folder.
    if (!show_base_ || !bases_filter_.take(base)) return;
    const double* lla = bases_filter_.lla();
    TextBuilder t(bases_.reserve(KML_PLACEMARK_MAX), bases_.buffer_end());
    t.text("   <Placemark>\r\n    <styleUrl>#BasePos</styleUrl><Point><coordinates>");
    // lla() holds latitude, longitude, height, but KML wants longitude first, hence the index
    // order.
    put_kml_coordinates(t, lla[1], lla[0], lla[2]);
    t.text("</coordinates></Point>\r\n");
    put_kml_base_balloon(t, bases_filter_, base);
    t.text("   </Placemark>\r\n");
    bases_.commit(t);
}

void KmlReport::append_folder(OutputFile& part, const char* folder_name)
{
    put_format(file_, "  <Folder><name>%s</name>\r\n", folder_name);
    part.copy_to(file_);
    file_.write("  </Folder>\r\n");
}

int KmlReport::close()
{
    // Nothing is written when the document is not open; the result is the failed file's error, or
    // 0 when none has failed.
    if (!file_.is_open()) {
        const OutputFile* failed = failed_file();
        return failed != nullptr ? failed->error() : 0;
    }
    file_.write("  </Folder>\r\n");
    append_folder(track_, "GNSS Track");
    // index() is still 0 when no base position was taken, so no empty folder is written.
    if (bases_filter_.index() != 0) append_folder(bases_, "Base Station");
    put_kml_receiver_description(file_, receiver_);
    file_.write(" </Document>\r\n</kml>\r\n");
    // The scratch files' own errors make the document incomplete too.
    track_.close();
    bases_.close();
    file_.close();
    const OutputFile* failed = failed_file();
    return failed != nullptr ? failed->error() : 0;
}

const OutputFile* KmlReport::failed_file() const
{
    return first_failed({&file_, &track_, &bases_});
}

std::string KmlReport::failure() const
{
    const OutputFile* failed = failed_file();
    // Empty when none of the three files has failed.
    return failed != nullptr ? failed->failure() : std::string();
}

void KmlReport::discard()
{
    track_.discard();
    bases_.discard();
    file_.discard();
}

}  // namespace navdigest

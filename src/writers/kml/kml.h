// KML track for a globe viewer: a placemark per epoch with a fix, line
// segments between them, base-station placemarks and the receiver identity.
#pragma once

#include <cstdint>
#include <string>

#include "model/file_report.h"
#include "model/options.h"
#include "platform/output_file.h"
#include "util/text_builder.h"
#include "writers/kml/kml_text.h"

namespace navdigest {

class KmlReport : public FileReport {
public:
    explicit KmlReport(const Options& options);

    bool open(const char* path) override;
    uint32_t streams() const override { return STREAM_EPOCHS | STREAM_BASE_POSITIONS; }
    void epoch(const Epoch& epoch) override;
    void base_position(const BasePosition& base) override;
    // Keeps the receiver identity for the document's description.
    void finish(const RunSummary& summary) override { receiver_ = summary.receiver; }
    int close() override;
    void discard() override;
    std::string failure() const override;

private:
    // The document gets most of the text: a buffer as large as the message log's.
    static constexpr size_t DOCUMENT_BUFFER_SIZE = 256 * 1024;

    void put_head(OutputFile& f);
    void append_folder(OutputFile& part, const char* folder_name);
    const OutputFile* failed_file() const;

    const uint32_t output_rate_hz_;  // 0 = every epoch, else 1, 2, 5 or 10
    const double heading_offset_deg_;
    const bool show_base_;
    const bool viewer_icons_;  // the globe viewer's own icon sets
    // Line segments and base-station placemarks wait in anonymous scratch
    // files in the document's own directory until close() joins them to the
    // document: nothing named is left behind, and two conversions never
    // share them.
    OutputFile track_;
    OutputFile bases_;
    KmlTrackChain track_chain_;
    KmlBaseFilter bases_filter_;
    ReceiverInfo receiver_{};
};

}  // namespace navdigest

// The KML track as a KMZ archive for any viewer, offline: doc.kml, valid
// against the OGC KML 2.2 schema (its elements in the schema's order), with
// the placemarks, colours, headings and balloons of the KML track, a time
// stamp on every epoch placemark and line segment (a viewer's time slider),
// and the project's icons in the archive under icons/, linked relatively.
//
// The document is written in pieces to anonymous scratch files in the
// archive's directory while the epochs come; at the end the archive is built
// with libzip, which reads doc.kml through a callback that streams the pieces
// in order, so memory stays bounded whatever the log's length. libzip writes
// the archive through another callback into the report's own unfinished
// temporary file, which publish() puts in place like any report's.
#pragma once

#include <cstdint>
#include <string>

#include "model/options.h"
#include "model/report.h"
#include "platform/output_file.h"
#include "util/text_builder.h"
#include "writers/kml/kml_text.h"

namespace navdigest {

class KmzReport : public Report {
public:
    // name: the document's name.
    KmzReport(const Options& options, std::string name);
    ~KmzReport() override;

    bool open(const char* path) override;
    uint32_t streams() const override { return STREAM_EPOCHS | STREAM_BASE_POSITIONS | STREAM_TIME; }
    void epoch_detail(const Epoch& epoch, const EpochDetail& detail) override { add(epoch, *detail.time); }
    void epoch(const Epoch& epoch) override;
    void base_position(const BasePosition& base) override;
    void finish(const RunSummary& summary) override { receiver_ = summary.receiver; }
    int close() override;
    int publish() override { return archive_.publish(); }
    void discard() override;
    std::string failure() const override;

    // doc.kml as a sequence of pieces: texts and whole scratch files.
    class Document;
    // Where libzip writes the archive: the report's temporary file.
    class ArchiveSink;

private:
    // The placemarks are most of the document: a buffer as large as the message log's.
    static constexpr size_t PLACEMARKS_BUFFER_SIZE = 256 * 1024;

    void add(const Epoch& e, const RecordTime& time);
    void put_head(OutputFile& f);
    int write_archive();
    int build_document(Document& doc);
    int zip_document(Document& doc);
    const OutputFile* failed_file() const;

    const uint32_t output_rate_hz_;
    const double heading_offset_deg_;
    const bool show_base_;
    const std::string name_;
    bool opened_ = false;
    OutputFile archive_;
    OutputFile head_;  // made at the end, when the receiver is known
    OutputFile placemarks_;
    OutputFile track_;
    OutputFile bases_;
    KmlTrackChain track_chain_;
    KmlBaseFilter bases_filter_;
    bool last_time_valid_ = false;
    int64_t last_utc_ms_ = 0;  // of the last placemark, for the archive's file times
    ReceiverInfo receiver_{};
};

}  // namespace navdigest

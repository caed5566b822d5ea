/*
 * Builds a KMZ archive from decoded epochs and base positions. While the log is read, placemarks,
 * track segments and base placemarks are appended to three scratch files next to the target path.
 * At close, write_archive writes the KML head to a fourth scratch file and hands head, scratch
 * files and closing text, in order, to libzip as one streamed doc.kml entry, followed by the icon
 * images. Document is the libzip read source that joins those pieces, and ArchiveSink is the write
 * source that puts the archive into the output file created by open. Nothing is recorded until
 * open succeeds, and close builds the archive at most once.
 */
#include "writers/kmz.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>
#include <zip.h>

#include "util/present.h"
#include "util/utc_text.h"
#include "writers/kml_icons.h"
#include "writers/report_text.h"
#include "writers/track_points.h"

namespace navdigest {

namespace {

constexpr const char* doc_name = "doc.kml";
constexpr const char* icon_dir = "icons/";

// Every icon style shares this balloon, so each balloon shows the placemark's own description
// text.
constexpr const char* balloon_style =
    "<BalloonStyle><bgColor>FFDDFFFF</bgColor><text>$[description]</text></BalloonStyle>";

// "<TimeStamp><when>", the UTC time, "</when></TimeStamp>".
constexpr size_t KML_TIME_STAMP_MAX = fmt::ISO_UTC_LEN + sizeof "<TimeStamp><when></when></TimeStamp>";

// When the time is not valid nothing is appended and the caller's stamp stays empty; otherwise
// iso_utc fills the local buffer and returns the end of what it wrote, which bounds the view
// appended.
void put_time_stamp(TextBuilder& t, bool valid, int64_t utc_ms)
{
    if (!valid) return;
    char text[fmt::ISO_UTC_LEN];
    char* const end = fmt::iso_utc(text, text + sizeof text, utc_ms);
    t.text("<TimeStamp><when>").text(std::string_view(text, static_cast<size_t>(end - text)));
    t.text("</when></TimeStamp>");
}

}  // namespace

// Holds doc.kml as an ordered list of pieces, each either literal text owned here or a scratch
// file read back at its recorded size, and serves them to libzip through callback. Copying is
// deleted because error_ is a libzip error set up in the constructor and finished in the
// destructor.
class KmzReport::Document {
public:
    Document() { zip_error_init(&error_); }
    ~Document() { zip_error_fini(&error_); }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    void text(std::string s) { pieces_.push_back({std::move(s), nullptr, 0}); }
    // False when the file cannot be read back.
    bool file(OutputFile& f)
    {
        // The size is taken now, when the piece is added; read later expects the file to still
        // hold that many bytes and reports EIO when it runs short.
        const int64_t size = f.size();
        if (size < 0) return false;
        pieces_.push_back({{}, &f, static_cast<uint64_t>(size)});
        return true;
    }
    // The sum of every piece's length, given to libzip by STAT as the entry's size, so it must
    // equal what read delivers from the first piece to the last.
    uint64_t size() const
    {
        uint64_t n = 0;
        for (const Piece& p : pieces_) n += p.file != nullptr ? p.file_size : p.text.size();
        return n;
    }

    // libzip's source callback: doc.kml is read once (or again after a new
    // open) from the first piece to the last.
    static zip_int64_t callback(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        auto* doc = static_cast<Document*>(user);
        switch (cmd) {
        // Rewinding here lets libzip read the entry again from the start if it opens the source
        // more than once.
        case ZIP_SOURCE_OPEN:
            doc->piece_ = 0;
            doc->offset_ = 0;
            return 0;
        case ZIP_SOURCE_READ: return doc->read(static_cast<char*>(data), len);
        case ZIP_SOURCE_CLOSE: return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = doc->size();
            // mtime_ is set by write_archive before this source is added to the archive.
            st->mtime = doc->mtime_;
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&doc->error_, data, len);
        // The Document lives on write_archive's stack, so FREE has nothing to release.
        case ZIP_SOURCE_FREE: return 0;
        // Only reading commands are listed, so libzip treats this as a read-only source.
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default: zip_error_set(&doc->error_, ZIP_ER_OPNOTSUPP, 0); return -1;
        }
    }

    // Public so write_archive can set the entry time and, after a failure, tell a scratch read
    // error (non-zero read_errno_) from other libzip errors.
    time_t mtime_ = 0;
    int read_errno_ = 0;

private:
    // A non-null file means the bytes are that file's first file_size bytes; otherwise text holds
    // them.
    struct Piece {
        std::string text;
        OutputFile* file;
        uint64_t file_size;
    };

    // Fills out with up to len bytes, walking pieces from piece_ at offset_ and leaving both where
    // it stopped so the next call resumes there; it returns fewer than len only at the end of the
    // last piece. For text "ab", then a 5-byte file, and len 4: two bytes of text, then the spent
    // piece moves on to piece 1, then read_at(0, …, 2) gives two more, leaving offset_ at 2.
    zip_int64_t read(char* out, zip_uint64_t len)
    {
        zip_uint64_t done = 0;
        while (done < len && piece_ < pieces_.size()) {
            Piece& p = pieces_[piece_];
            const uint64_t size = p.file != nullptr ? p.file_size : p.text.size();
            const uint64_t want = std::min<uint64_t>(len - done, size - offset_);
            // A fully read piece, or empty text, gives zero here, and the loop moves to the next
            // piece at offset 0.
            if (want == 0) {
                ++piece_;
                offset_ = 0;
                continue;
            }
            if (p.file == nullptr) {
                std::memcpy(out + done, p.text.data() + offset_, want);
            } else {
                // A short but positive read is accepted: the loop returns to the same piece with
                // offset_ advanced until want reaches zero.
                const int64_t got = p.file->read_at(offset_, out + done, want);
                if (got <= 0) {
                    // A file shorter than it was is an error too.
                    read_errno_ = got < 0 ? p.file->error() : EIO;
                    zip_error_set(&error_, ZIP_ER_READ, read_errno_);
                    return -1;
                }
                offset_ += static_cast<uint64_t>(got);
                done += static_cast<zip_uint64_t>(got);
                continue;
            }
            offset_ += want;
            done += want;
        }
        return static_cast<zip_int64_t>(done);
    }

    std::vector<Piece> pieces_;
    size_t piece_ = 0;
    uint64_t offset_ = 0;
    zip_error_t error_;
};

// A write-only source for libzip over the report's temporary file. The
// archive is new: libzip finds nothing to read and writes it from the first
// byte, going back only to complete the local headers; the file is closed
// and put in place by the report, never by libzip.
class KmzReport::ArchiveSink {
public:
    explicit ArchiveSink(OutputFile& out) : out_(out) { zip_error_init(&error_); }
    ~ArchiveSink() { zip_error_fini(&error_); }
    ArchiveSink(const ArchiveSink&) = delete;
    ArchiveSink& operator=(const ArchiveSink&) = delete;

    static zip_int64_t callback(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        auto* sink = static_cast<ArchiveSink*>(user);
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
        case ZIP_SOURCE_ROLLBACK_WRITE:
        case ZIP_SOURCE_REMOVE: return 0;
        // Reads find no bytes, in line with the failing STAT below.
        case ZIP_SOURCE_READ: return 0;
        case ZIP_SOURCE_SEEK: return 0;
        case ZIP_SOURCE_TELL: return 0;
        case ZIP_SOURCE_STAT:
            // No archive yet: libzip starts a new one.
            zip_error_set(&sink->error_, ZIP_ER_READ, ENOENT);
            return -1;
        case ZIP_SOURCE_BEGIN_WRITE:
            sink->pos_ = 0;
            sink->size_ = 0;
            return 0;
        case ZIP_SOURCE_WRITE: return sink->write(data, len);
        case ZIP_SOURCE_SEEK_WRITE: {
            // Resolves libzip's seek request against the current position and the bytes written so
            // far; a target out of range fails with the error already set in error_.
            const zip_int64_t pos = zip_source_seek_compute_offset(sink->pos_, sink->size_, data, len, &sink->error_);
            if (pos < 0) return -1;
            sink->pos_ = static_cast<uint64_t>(pos);
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE: return static_cast<zip_int64_t>(sink->pos_);
        case ZIP_SOURCE_COMMIT_WRITE:
            // Buffered bytes must reach the file before the error check, or a failure while
            // flushing would not reach zip_close.
            sink->out_.flush();
            return sink->failed() ? -1 : 0;
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&sink->error_, data, len);
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS,
                ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE,
                ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
        default: zip_error_set(&sink->error_, ZIP_ER_OPNOTSUPP, 0); return -1;
        }
    }

private:
    // New bytes go through the file's buffer; bytes written over (the
    // local headers) go straight to their place.
    zip_int64_t write(const void* data, zip_uint64_t len)
    {
        // over counts the bytes landing on bytes already written. With size_ 100 and pos_ 95, a
        // 10-byte write puts 5 bytes at offset 95 with write_at and appends 5 with write, leaving
        // pos_ and size_ at 105; appends assume the file ends at size_.
        const auto* p = static_cast<const char*>(data);
        const uint64_t over = pos_ < size_ ? std::min<uint64_t>(len, size_ - pos_) : 0;
        if (over != 0) out_.write_at(pos_, p, over);
        if (len > over) out_.write(p + over, len - over);
        // One check covers both writes; pos_ and size_ advance only on success.
        if (failed()) return -1;
        pos_ += len;
        size_ = std::max(size_, pos_);
        return static_cast<zip_int64_t>(len);
    }
    // Any non-zero error on the output file becomes a libzip write error carrying that errno, so
    // zip_close fails with it.
    bool failed()
    {
        if (out_.error() == 0) return false;
        zip_error_set(&error_, ZIP_ER_WRITE, out_.error());
        return true;
    }

    OutputFile& out_;
    // Write position and furthest byte written, both counted from the start of the output file and
    // reset by BEGIN_WRITE.
    uint64_t pos_ = 0;
    uint64_t size_ = 0;
    zip_error_t error_;
};

KmzReport::KmzReport(const Options& options, std::string name)
    : output_rate_hz_(options.kml_rate_hz),
      heading_offset_deg_(options.heading_offset_deg),
      show_base_(options.kml_show_base),
      name_(std::move(name)),
      placemarks_(PLACEMARKS_BUFFER_SIZE)
{
}

KmzReport::~KmzReport() = default;

bool KmzReport::open(const char* path)
{
    // The archive is written at the end; its file is made now, so that a
    // name that cannot be created stops the conversion before it reads.
    if (!archive_.create(path)) return false;
    // On a scratch failure, discard is applied to the archive file made above as well as to every
    // scratch file, and opened_ stays false so later calls record nothing.
    if (!placemarks_.create_scratch(path) || !track_.create_scratch(path) || !bases_.create_scratch(path)) {
        discard();
        return false;
    }
    opened_ = true;
    return true;
}

// Writes the XML prolog, the document name and the receiver description, then the styles that add
// and base_position refer to by id: for each colour in kml_style_colors a line style, a static
// icon style and one icon style per rhumb index, plus BasePos. The Folder it opens at the end is
// closed by the text write_archive adds after the placemarks.
void KmzReport::put_head(OutputFile& f)
{
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n");
    f.write(" <Document>\r\n  <name>");
    put_xml_text(f, name_);
    f.write("</name>\r\n");
    put_kml_receiver_description(f, receiver_);
    for (const int32_t color : kml_style_colors) {
        put_format(f, "  <Style id=\"%sLine\"><LineStyle><color>%08X</color><width>2</width></LineStyle></Style>\r\n",
            color_name(color), kml_color_code(color));
    }
    for (const int32_t color : kml_style_colors) {
        const char* name = color_name(color);
        const uint32_t code = kml_color_code(color);
        put_format(f,
            "  <Style id=\"%sStatic\"><IconStyle><color>%08X</color><scale>1.2</scale><Icon><href>%strack-none.png"
            "</href></Icon></IconStyle>%s</Style>\r\n",
            name, code, icon_dir, balloon_style);
        // Ids here are the colour name followed by rhumb_name(i), while the icon file name uses
        // the index i under icons/, the prefix under which write_archive stores kml_icons.
        for (uint32_t i = 0; i < rhumb_count(); ++i) {
            put_format(f,
                "  <Style id=\"%s%s\"><IconStyle><color>%08X</color><scale>1.2</scale><Icon><href>%strack-%u.png"
                "</href></Icon></IconStyle>%s</Style>\r\n",
                name, rhumb_name(i), code, icon_dir, i, balloon_style);
        }
    }
    put_format(f,
        "  <Style id=\"BasePos\"><IconStyle><scale>1.5</scale><Icon><href>%starget.png</href></Icon></IconStyle>%s"
        "</Style>\r\n",
        icon_dir, balloon_style);
    f.write("  <Folder><name>GNSS Position</name>\r\n");
}

// doc.kml first (viewers open the first KML of an archive), deflated at
// the fastest level (a third larger than the default level, twice as fast:
// the document repeats itself, so either shrinks it tenfold); the icons
// stored as they are, PNG being compressed already. Every entry gets
// the time of the last placemark, so that the same log gives the same
// archive.
int KmzReport::write_archive()
{
    // doc and sink below live on this frame, so every path after the archive opens ends it with
    // zip_close or zip_discard before returning.
    Document doc;
    // The head is made only now, after all epochs, so name_ and receiver_ are written as they
    // stand at close.
    if (!head_.create_scratch(archive_.path().c_str())) return head_.error();
    put_head(head_);
    // && short-circuits, so once one file is unreadable the later files are not added; doc is
    // abandoned in that case anyway.
    bool readable = doc.file(head_) && doc.file(placemarks_);
    doc.text("  </Folder>\r\n  <Folder><name>GNSS Track</name>\r\n");
    readable = readable && doc.file(track_);
    doc.text("  </Folder>\r\n");
    if (bases_filter_.index() != 0) {
        doc.text("  <Folder><name>Base Station</name>\r\n");
        readable = readable && doc.file(bases_);
        doc.text("  </Folder>\r\n");
    }
    doc.text(" </Document>\r\n</kml>\r\n");
    // Reports the first scratch file holding an error, or EIO when a size could not be read and no
    // file reports one.
    if (!readable) {
        for (OutputFile* f : {&head_, &placemarks_, &track_, &bases_}) {
            if (f->error() != 0) return f->error();
        }
        return EIO;
    }
    // Milliseconds become whole seconds by truncation, so 5,999 ms gives 5 s; when no valid time
    // was seen every entry gets time 0.
    doc.mtime_ = last_time_valid_ ? static_cast<time_t>(last_utc_ms_ / 1000) : 0;

    ArchiveSink sink(archive_);
    zip_error_t open_error;
    zip_error_init(&open_error);
    zip_source_t* out = zip_source_function_create(&ArchiveSink::callback, &sink, &open_error);
    zip_t* archive = out != nullptr ? zip_open_from_source(out, ZIP_CREATE | ZIP_TRUNCATE, &open_error) : nullptr;
    if (archive == nullptr) {
        // The archive owns the source only once the open succeeds, so here it must be freed.
        if (out != nullptr) zip_source_free(out);
        // Error precedence: the output file's own error, then the system errno libzip recorded,
        // then EIO.
        const int sys = zip_error_system_type(&open_error) == ZIP_ET_SYS ? zip_error_code_system(&open_error) : 0;
        zip_error_fini(&open_error);
        if (archive_.error() != 0) return archive_.error();
        return sys != 0 ? sys : EIO;
    }
    zip_error_fini(&open_error);
    auto fail = [&](zip_error_t* error) {
        // The code is read before zip_discard because error points into the archive that discard
        // frees; a scratch read error from doc then wins over the output file's error, which wins
        // over libzip's errno.
        const int sys = zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : 0;
        zip_discard(archive);
        if (doc.read_errno_ != 0) return doc.read_errno_;
        if (archive_.error() != 0) return archive_.error();
        return sys != 0 ? sys : EIO;
    };

    // The pieces of doc are pulled only during zip_close, which is when the scratch files are read
    // back.
    zip_source_t* source = zip_source_function(archive, &Document::callback, &doc);
    if (source == nullptr) return fail(zip_get_error(archive));
    const zip_int64_t doc_index = zip_file_add(archive, doc_name, source, ZIP_FL_ENC_UTF_8);
    if (doc_index < 0) {
        // zip_file_add did not take the source, so it is freed here; on success the archive owns
        // it.
        zip_source_free(source);
        return fail(zip_get_error(archive));
    }
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(doc_index), ZIP_CM_DEFLATE, 1);
    zip_file_set_mtime(archive, static_cast<zip_uint64_t>(doc_index), doc.mtime_, 0);
    // Icons are named under icons/, matching the hrefs put_head writes; with freep 0 libzip does
    // not free icon.data.
    for (const KmlIcon& icon : kml_icons()) {
        zip_source_t* data = zip_source_buffer(archive, icon.data, icon.size, 0);
        if (data == nullptr) return fail(zip_get_error(archive));
        const std::string name = std::string(icon_dir) + icon.name;
        const zip_int64_t index = zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(data);
            return fail(zip_get_error(archive));
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), doc.mtime_, 0);
    }
    // A failed zip_close leaves the archive open, so fail still discards it.
    if (zip_close(archive) != 0) return fail(zip_get_error(archive));
    return 0;
}

void KmzReport::epoch(const Epoch& e)
{
    add(e, record_time_of(e));
}

void KmzReport::add(const Epoch& e, const RecordTime& time)
{
    // Nothing is recorded before open succeeds or after close or discard, nor for epochs that
    // kml_placemark_epoch rejects or that kml_rate_keeps drops at output_rate_hz_.
    if (!opened_ || !kml_placemark_epoch(e) || !kml_rate_keeps(output_rate_hz_, e)) return;

    const int64_t utc_ms = time.utc_ms;
    const bool time_valid = time.utc_valid;
    // Only valid times update last_utc_ms_, so the archive time is that of the last placemark with
    // a valid time.
    if (time_valid) {
        last_time_valid_ = true;
        last_utc_ms_ = utc_ms;
    }
    const char* color_name = kml_color_name(e);
    // The time stamp is the same in the segment and the placemark.
    char stamp_text[KML_TIME_STAMP_MAX];
    TextBuilder stamp(stamp_text, stamp_text + sizeof stamp_text);
    put_time_stamp(stamp, time_valid, utc_ms);
    // The stamp is built once, in a stack buffer sized for the longest stamp, and used by both the
    // track segment and the placemark; next reports first, which names this placemark Start.
    const bool first = track_chain_.next(e, color_name, stamp.view(), track_);

    // The placemark is built in up to KML_PLACEMARK_MAX bytes reserved in the buffer of
    // placemarks_ and becomes part of the file through commit.
    TextBuilder t(placemarks_.reserve(KML_PLACEMARK_MAX), placemarks_.buffer_end());
    t.text("   <Placemark>\r\n");
    if (first) t.text("    <name>Start</name>\r\n");
    put_kml_balloon(t, e, heading_offset_deg_);
    t.text("    ").text(stamp.view());
    // The style id is the colour name followed by the direction name, and it has to match one of
    // the ids put_head writes.
    t.text("<styleUrl>#").text(color_name).text(kml_direction_name(e, heading_offset_deg_));
    t.text("</styleUrl><Point><coordinates>");
    track_chain_.put_point(t, e);
    t.text("</coordinates></Point>\r\n   </Placemark>\r\n");
    placemarks_.commit(t);
}

void KmzReport::base_position(const BasePosition& base)
{
    // bases_filter_.take decides whether this base gets a placemark; when it does, lla gives its
    // position.
    if (!opened_ || !show_base_ || !bases_filter_.take(base)) return;
    const double* lla = bases_filter_.lla();
    TextBuilder t(bases_.reserve(KML_PLACEMARK_MAX), bases_.buffer_end());
    t.text("   <Placemark>\r\n");
    put_kml_base_balloon(t, bases_filter_, base);
    t.text("    <styleUrl>#BasePos</styleUrl><Point><coordinates>");
    // KML coordinates run longitude, latitude, altitude, so lla[1] goes before lla[0].
    put_kml_coordinates(t, lla[1], lla[0], lla[2]);
    t.text("</coordinates></Point>\r\n   </Placemark>\r\n");
    bases_.commit(t);
}

int KmzReport::close()
{
    // Not open (open failed, discard ran, or close already ran): report the first file error, or
    // 0.
    if (!opened_) {
        const OutputFile* failed = failed_file();
        return failed != nullptr ? failed->error() : 0;
    }
    // Cleared first, so a repeated close does not build the archive twice and add records nothing
    // meanwhile.
    opened_ = false;
    const int error = write_archive();
    // Every file is closed whatever write_archive returned, and a file error found afterwards
    // takes precedence over write_archive's code.
    for (OutputFile* f : {&placemarks_, &track_, &bases_, &head_}) f->close();
    archive_.close();
    const OutputFile* failed = failed_file();
    if (failed != nullptr) return failed->error();
    return error;
}

// The scratch files' failures first: the archive's own error may only
// follow from one of them.
const OutputFile* KmzReport::failed_file() const
{
    return first_failed({&head_, &placemarks_, &track_, &bases_, &archive_});
}

// The text of the first failed file in failed_file's order, or empty when none failed.
std::string KmzReport::failure() const
{
    const OutputFile* failed = failed_file();
    return failed != nullptr ? failed->failure() : std::string();
}

void KmzReport::discard()
{
    opened_ = false;
    for (OutputFile* f : {&head_, &placemarks_, &track_, &bases_}) f->discard();
    archive_.discard();
}

}  // namespace navdigest

/*
 * RowSpool keeps each text given to add() in one growing scratch file or, when that file is not
 * open, in a memory string, and hands back its offset and size as a RowPlace. text() copies that
 * span back out. One mutex covers add() and text(), since both use the same file and the same end
 * offset.
 */
#include "frontend/row_spool.h"

#include <cstdlib>

namespace navdigest {

namespace {

constexpr size_t SPOOL_BUFFER = 16 * 1024;

// A name in the temporary directory, for the scratch file made beside it.
std::string scratch_near()
{
    const char* dir = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp, and a missing trailing slash is added, so
    // "/var/tmp" gives "/var/tmp/navdigest-rows".
    std::string near = dir != nullptr && dir[0] != '\0' ? dir : "/tmp";
    if (near.back() != '/') near += '/';
    return near + "navdigest-rows";
}

}  // namespace

RowSpool::RowSpool(bool wanted) : file_(SPOOL_BUFFER), wanted_(wanted)
{
    // When create_scratch fails, file_ stays closed and add() and text() use memory_ instead.
    if (wanted_) spooling_ = file_.create_scratch(scratch_near().c_str());
}

RowPlace RowSpool::add(std::string_view text)
{
    if (!wanted_) return {};
    std::lock_guard<std::mutex> lock(mutex_);
    // The offset is the end before this text, so places follow each other: "ab" then "cde" give
    // offsets 0 and 2 with sizes 2 and 3.
    RowPlace place{end_, static_cast<uint32_t>(text.size()), true};
    if (file_.is_open()) file_.write(text);
    else memory_.append(text);
    end_ += text.size();
    return place;
}

bool RowSpool::text(RowPlace place, std::string& out)
{
    std::lock_guard<std::mutex> lock(mutex_);
    out.clear();
    if (!place.set) return true;
    if (!file_.is_open()) {
        out.assign(memory_, place.offset, place.size);
        return true;
    }
    out.resize(place.size);
    size_t got = 0;
    // read_at may return fewer bytes than asked, so reads repeat until the span is whole; a zero
    // or negative count returns false with out holding only part of the text.
    while (got < place.size) {
        const int64_t n = file_.read_at(place.offset + got, out.data() + got, place.size - got);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

std::string RowSpool::failure() const
{
    return spooling_ ? file_.failure() : std::string();
}

}  // namespace navdigest

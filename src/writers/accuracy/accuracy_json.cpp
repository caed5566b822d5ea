/*
 * epoch_detail compares each epoch with the reference and feeds its mode, match result and error
 * to the accumulator. This includes epochs that did not match, which are counted by reason. finish
 * turns the accumulator into the document with accuracy_json_text and writes it to the file. When
 * a headline was given, finish then copies the batch figures into it. The document and the
 * headline therefore reflect only the epochs seen before finish.
 */
#include "writers/accuracy/accuracy_json.h"

#include <cmath>

#include "util/gnss_time.h"
#include "util/json_text.h"
#include "util/utc_text.h"
#include "writers/stats/stats_json.h"

namespace navdigest {

namespace {

void utc(JsonWriter& json, std::string_view key, int64_t gps_us)
{
    char text[fmt::ISO_UTC_LEN + 1];
    *fmt::iso_utc(text, text + fmt::ISO_UTC_LEN, gps_us_to_unix_ms(gps_us)) = '\0';
    json.string(key, text);
}

void magnitude(JsonWriter& json, std::string_view key, const Magnitude& m)
{
    const PercentileHistogram& h = m.histogram;
    json.begin_object(key)
        .number("count", m.moments.count)
        .number("mean", m.moments.mean())
        .number("rms", m.moments.rms())
        .number("p50", h.percentile(0.50))
        .number("p68", h.percentile(0.68))
        .number("p95", h.percentile(0.95))
        .number("p99", h.percentile(0.99))
        .number("max", h.count() != 0 ? h.max() : NAN)
        .end_object();
}

void signed_figures(JsonWriter& json, std::string_view key, const MeanRms& m)
{
    json.begin_object(key).number("mean", m.mean()).number("rms", m.rms()).end_object();
}

void figures(JsonWriter& json, std::string_view key, const AccuracyGroup& g)
{
    json.begin_object(key);
    magnitude(json, "horizontal_m", g.horizontal);
    magnitude(json, "vertical_m", g.vertical);
    magnitude(json, "three_d_m", g.three_d);
    signed_figures(json, "east_m", g.east);
    signed_figures(json, "north_m", g.north);
    signed_figures(json, "up_m", g.up);
    signed_figures(json, "along_m", g.along);
    signed_figures(json, "cross_m", g.cross);
    json.number("twice_drms_m", g.twice_drms()).number("beyond_ehpe_share", g.beyond_ehpe_share());
    json.end_object();
}

}  // namespace

std::string accuracy_json_text(const Reference& reference, const AccuracyAccumulator& a)
{
    std::string out;
    JsonWriter json(out);
    json.begin_object();
    json.begin_object("reference");
    // A point reference has no path and no time span. It still writes the same keys, as nulls,
    // with a single sample.
    if (reference.is_point()) {
        json.null("path").string("kind", reference.kind()).number("samples", uint64_t{1}).null("start_utc").null("end_utc");
    } else {
        json.string("path", reference.path()).string("kind", reference.kind());
        json.number("samples", static_cast<uint64_t>(reference.samples().size()));
        // front() and back() need at least one sample.
        utc(json, "start_utc", reference.samples().front().gps_us);
        utc(json, "end_utc", reference.samples().back().gps_us);
    }
    json.end_object();
    json.begin_object("epochs").number("with_fix", a.with_fix()).number("matched", a.matched());
    json.begin_object("unmatched")
        .number("before_reference", a.unmatched(MatchResult::BeforeReference))
        .number("after_reference", a.unmatched(MatchResult::AfterReference))
        .number("reference_gap", a.unmatched(MatchResult::ReferenceGap))
        .end_object()
        .end_object();
    figures(json, "all", a.all());
    json.begin_object("by_mode");
    // Every mode code is tried in turn; a code for which mode() gives null is left out of by_mode.
    for (uint32_t code = 0; code < ACCURACY_MODES; ++code)
        if (const AccuracyGroup* g = a.mode(code)) figures(json, stats_mode_key(code), *g);
    json.end_object();
    json.end_object();
    out += '\n';
    return out;
}

void AccuracyJsonReport::epoch_detail(const Epoch& e, const EpochDetail& detail)
{
    EpochComparison c;
    if (!compare_epoch(reference_, cursor_, e, *detail.time, c)) return;
    // The receiver's estimate is passed only when it is flagged valid and is finite.
    const bool ehpe = e.ehpe_m_valid && std::isfinite(e.ehpe_m);
    // Unlike the CSV report, epochs that did not match are passed on too, each with the reason it
    // failed.
    accumulator_.add(mode_code(e.pos_mode), c.truth.result, c.error, ehpe, e.ehpe_m);
}

void AccuracyJsonReport::finish(const RunSummary&)
{
    // The document is written before the headline is filled, and whether a headline was given has
    // no effect on it.
    file_.write(accuracy_json_text(reference_, accumulator_));
    if (headline_ == nullptr) return;
    const AccuracyGroup& all = accumulator_.all();
    headline_->present = true;
    headline_->with_fix = accumulator_.with_fix();
    headline_->matched = accumulator_.matched();
    headline_->before = accumulator_.unmatched(MatchResult::BeforeReference);
    headline_->after = accumulator_.unmatched(MatchResult::AfterReference);
    headline_->gap = accumulator_.unmatched(MatchResult::ReferenceGap);
    // These are NaN when no epoch matched.
    headline_->horizontal_p50_m = all.horizontal.histogram.percentile(0.50);
    headline_->horizontal_p95_m = all.horizontal.histogram.percentile(0.95);
    headline_->vertical_p95_m = all.vertical.histogram.percentile(0.95);
}

}  // namespace navdigest

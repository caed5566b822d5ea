/*
 * Builds the matrix of end-to-end cases for the conversion program and the manifests they are
 * checked against. Each named input is made once and cached: the golden log, the synthesised drive
 * and long logs, and empty files. The cases cross each log, in binary and JSON form, with option
 * sets, and then add cases with a path already in the way, a stop by ESC, an empty input or an
 * unknown kind. A case is laid out in a directory and run in a fixed environment. The directory is
 * then turned into a manifest of paths, normalised sizes and SHA-256 hashes, together with the
 * exit status and the console text. Manifests are written as text, parsed back and compared entry
 * by entry.
 */
#include "matrix_support.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>

#include "golden_support.h"
#include "sha256.h"

#ifndef NAVDIGEST_ICON_URL
#error "NAVDIGEST_ICON_URL must name the base URL of the default KML icons, as the program is built with"
#endif

namespace testsupport {

namespace {

constexpr const char* drive_faults = "--faults junk,crc,truncate,unknown,rollover,gap";
// 170 s at 4 Hz: the fix modes of the synthesiser's two-minute cycle, the
// gap of no fix from 150 s to 160 s, and the week rollover half-way.
constexpr const char* drive_args = "--seed 7 --rate 4 --seconds 170";
// Long enough that the first progress check comes long before the end, and
// without faults: no bad bytes whenever a stop comes.
constexpr const char* long_args = "--seed 3 --rate 10 --size-mb 4";

using Source = MatrixInput::Source;

std::vector<MatrixInput> make_inputs()
{
    // The drive's faults are added to its synthesiser arguments for both the binary and the JSON
    // form, so both forms come from the same seed.
    const std::string drive = std::string(drive_args) + " " + drive_faults;
    return {
        {"run.qbp", Source::golden_binary, "", "the golden run's hand-built log"},
        {"run.qbp.json", Source::golden_json, "", "the golden run's log as JSON lines"},
        {"drive.qbp", Source::synthesiser, drive, "qbpsynth " + drive},
        {"drive.qbp.json", Source::synthesiser, "--json " + drive, "qbpsynth --json " + drive},
        {"long.qbp", Source::synthesiser, long_args, std::string("qbpsynth ") + long_args},
        {"long.qbp.json", Source::synthesiser, std::string("--json ") + long_args,
         std::string("qbpsynth --json ") + long_args},
        {"empty.qbp", Source::empty, "", "empty"},
        {"empty.qbp.json", Source::empty, "", "empty"},
        // A name of no known kind: not read, nothing written.
        {"run.json", Source::golden_json, "", "the golden run's log as JSON lines"},
    };
}

// Golden and empty inputs are built in process. A synthesiser input runs qbpsynth in a temporary
// directory with output "log" and reads that file back; a nonzero status throws with the tool's
// output.
std::string make_input(const MatrixInput& in)
{
    switch (in.source) {
    case Source::golden_binary: {
        const std::vector<uint8_t> log = golden_log();
        return std::string(log.begin(), log.end());
    }
    case Source::golden_json: return golden_log_json();
    case Source::empty: return std::string();
    case Source::synthesiser: break;
    }
    TempDir dir;
    const RunResult r = run_command(tool_path("qbpsynth") + " " + in.synth_args + " -o log", dir.path());
    if (r.status != 0) throw std::runtime_error("qbpsynth " + in.synth_args + " failed: " + r.output);
    return read_file(dir.file("log"));
}

struct OptionSet {
    std::string name;
    std::vector<std::string> options;
};

// The two -tow sets take their bounds from the log. The wrap pairs start after they end: {103,
// 101} for the golden log and {604790, 10} for the drive.
std::vector<OptionSet> option_sets(const MatrixLog& log)
{
    return {
        {"none", {}},
        {"b", {"-b"}},
        {"hm-ho-title", {"-hm", "-ho", "12.5", "-t", "it's a title"}},
        {"kr5-gicons", {"-kr", "5", "-gicons"}},
        {"tow", {"-tow", std::to_string(log.tow_inside[0]), std::to_string(log.tow_inside[1])}},
        {"tow-wrap", {"-tow", std::to_string(log.tow_wrap[0]), std::to_string(log.tow_wrap[1])}},
        {"ig", {"-ig"}},
        {"ii", {"-ii"}},
        {"r5", {"-r", "5"}},
    };
}

// Each log with each option set gives two cases, one per input form. With two logs and nine sets
// that is 36 cases, and the nine failure cases bring the total to 45.
std::vector<MatrixCase> make_cases()
{
    std::vector<MatrixCase> cases;
    for (const MatrixLog& log : matrix_logs()) {
        for (const OptionSet& set : option_sets(log)) {
            // The fields are the name, the input file, the options, the paths in the way and
            // whether ESC stops the run.
            cases.push_back({log.name + "-bin-" + set.name, log.binary_input, set.options, {}, false});
            cases.push_back({log.name + "-json-" + set.name, log.json_input, set.options, {}, false});
        }
    }
    const std::vector<MatrixCase> failures = {
        // The fifth report cannot be created: the four opened before it are
        // removed, nothing is written.
        {"golden-bin-kml-in-the-way", "run.qbp", {}, {"run.kml/"}, false},
        // The last report to be opened cannot be created (under its name
        // with the heading-mode suffix).
        {"drive-json-corr-age-in-the-way", "drive.qbp.json", {"-hm"}, {"drive-corr-age-hm.plt/"}, false},
        // The errors file is an output like the reports: nothing is written.
        {"golden-bin-errors-in-the-way", "run.qbp", {}, {"run-errors.bin/"}, false},
        // A file where the -tow sub-directory would go.
        {"golden-json-subdir-in-the-way", "run.qbp.json", {"-tow", "101", "103"}, {"run-[000101-000103]"}, false},
        {"long-bin-stop", "long.qbp", {}, {}, true},
        {"long-json-tow-stop", "long.qbp.json", {"-tow", "302400", "302460"}, {}, true},
        {"empty-bin", "empty.qbp", {}, {}, false},
        {"empty-json", "empty.qbp.json", {}, {}, false},
        {"none-kind", "run.json", {}, {}, false},
    };
    cases.insert(cases.end(), failures.begin(), failures.end());
    return cases;
}

bool ends_with(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

void replace_all(std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty()) return;
    // The search resumes after the inserted text, so a replacement that contains `from` is not
    // replaced again. For example, "a" replaced by "aa" in "a" gives "aa" and the loop ends. An
    // empty `from` would match everywhere, which is why it returns early.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// "YYYY-MM-DD hh:mm:ss"
bool is_local_time(const std::string& s)
{
    static const char shape[] = "0000-00-00 00:00:00";
    if (s.size() != sizeof shape - 1) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const bool digit = s[i] >= '0' && s[i] <= '9';
        // A '0' in shape stands for any digit; every other character must match exactly.
        if (shape[i] == '0' ? !digit : s[i] != shape[i]) return false;
    }
    return true;
}

std::string escape(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Backslash, LF, CR, tab and backspace get letter escapes, and other control bytes and
        // bytes from 0x7F up become \xhh (ESC becomes "\x1b"). This keeps every console piece on
        // one printable manifest line.
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        default:
            if (c < 0x20 || c >= 0x7F) {
                out += "\\x";
                out += digits[c >> 4];
                out += digits[c & 0xF];
            } else {
                out += ch;
            }
        }
    }
    return out;
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end of the text is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char e = text[++i];
        switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'x':
            // This needs two hex digits after the 'x'. Otherwise "\x" is kept literally, and any
            // escape letter not listed gives the letter itself, so "\\\\" becomes "\\".
            if (i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
                out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
                i += 2;
            } else {
                out += "\\x";
            }
            break;
        default: out += e;
        }
    }
    return out;
}

std::string describe(const ManifestEntry& e)
{
    // The same markers as in format_manifest: an empty hash is a directory and "-" is anything
    // that is neither file nor directory.
    if (e.sha256.empty()) return "a directory";
    if (e.sha256 == "-") return "neither file nor directory";
    return "size " + std::to_string(e.size) + " sha256 " + e.sha256;
}

std::string quoted_if_needed(const std::string& arg)
{
    // Letters, digits and -_.,/[] are shown bare. Anything else, including the empty string, is
    // shell quoted, so "it's a title" gets quoted.
    const bool plain = !arg.empty() && std::all_of(arg.begin(), arg.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-_.,/[]", c) != nullptr;
    });
    return plain ? arg : shell_quote(arg);
}

}  // namespace

const std::vector<MatrixInput>& matrix_inputs()
{
    static const std::vector<MatrixInput> inputs = make_inputs();
    return inputs;
}

const MatrixInput& matrix_input(const std::string& name)
{
    for (const MatrixInput& in : matrix_inputs())
        if (in.name == name) return in;
    throw std::invalid_argument("no matrix input " + name);
}

const std::string& matrix_input_bytes(const std::string& name)
{
    // The mutex lets parallel tests make each input only once. The returned reference stays valid,
    // because inserting into a std::map never moves the elements already in it.
    static std::mutex mutex;
    static std::map<std::string, std::string> made;
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = made.find(name);
    if (found != made.end()) return found->second;
    return made.emplace(name, make_input(matrix_input(name))).first->second;
}

const std::vector<MatrixLog>& matrix_logs()
{
    // The golden log spans TOW 100 to 103 s of one week; the drive starts at
    // 604715 s, crosses into the next week at 85 s and ends at 84.75 s.
    static const std::vector<MatrixLog> logs = {
        {"golden", "run.qbp", "run.qbp.json", {101, 103}, {103, 101}},
        {"drive", "drive.qbp", "drive.qbp.json", {604730, 604760}, {604790, 10}},
    };
    return logs;
}

std::vector<std::string> MatrixCase::arguments() const
{
    std::vector<std::string> args = options;
    // The input file comes last, after all options.
    args.push_back(input);
    return args;
}

const std::vector<MatrixCase>& matrix_cases()
{
    static const std::vector<MatrixCase> cases = make_cases();
    return cases;
}

void prepare_matrix_case(const MatrixCase& c, const std::string& dir)
{
    write_file(dir + "/" + c.input, matrix_input_bytes(c.input));
    for (const std::string& path : c.in_the_way) {
        // A trailing "/" asks for an empty directory, otherwise an empty file is made. Either one
        // takes the name an output would need.
        if (ends_with(path, "/")) std::filesystem::create_directory(dir + "/" + path);
        else write_file(dir + "/" + path, "");
    }
}

std::vector<std::string> matrix_environment()
{
    // A fixed PATH, the UTC time zone and the C locale keep outputs and messages independent of
    // the host. Sanitizer settings pass through only when they are set.
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TZ=UTC0", "LC_ALL=C"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        const char* value = std::getenv(name);
        if (value) env.push_back(std::string(name) + "=" + value);
    }
    return env;
}

RunResult run_matrix_case(const MatrixCase& c, const std::string& dir)
{
    // Stop cases run on a terminal and are sent ESC. The others go through the shell with env -i,
    // so only the matrix environment is seen; umask 022 fixes the modes of created files, and exec
    // makes the status navdigest's own.
    if (c.stop) return run_navdigest_on_terminal(c.arguments(), dir, "\x1b", matrix_environment());
    std::string command = "umask 022 && exec env -i";
    for (const std::string& e : matrix_environment()) command += " " + shell_quote(e);
    command += " " + shell_quote(NAVDIGEST_BIN);
    for (const std::string& a : c.arguments()) command += " " + shell_quote(a);
    return run_command(command, dir);
}

std::vector<ManifestEntry> directory_manifest(const std::string& dir)
{
    namespace fs = std::filesystem;
    std::vector<ManifestEntry> entries;
    // Paths are relative to dir with '/' separators, and directories get a trailing "/".
    // symlink_status does not follow links, so a link counts as "other". Sorting by path makes the
    // order independent of how the directory is walked.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
        ManifestEntry m;
        m.path = fs::relative(e.path(), dir).generic_string();
        const fs::file_status st = e.symlink_status();
        if (fs::is_directory(st)) {
            m.path += "/";
        } else if (fs::is_regular_file(st)) {
            // Size and hash are taken from the normalised content, so the icon URL and the
            // generation time leave them unchanged.
            const std::string content = normalise_output(m.path, read_file(e.path().string()));
            m.size = content.size();
            m.sha256 = sha256_hex(content);
        } else {
            m.sha256 = "-";
        }
        entries.push_back(std::move(m));
    }
    std::sort(entries.begin(), entries.end(),
              [](const ManifestEntry& a, const ManifestEntry& b) { return a.path < b.path; });
    return entries;
}

std::string normalise_output(const std::string& path, const std::string& content)
{
    std::string out = content;
    if (ends_with(path, ".kml")) replace_all(out, NAVDIGEST_ICON_URL, "@ICONS@");
    // The last line of a statistics file is "Generated by ... on YYYY-MM-DD hh:mm:ss.\r\n", and
    // the time starts 22 bytes before the end. For a 100-byte file it sits at 78..96. The size
    // check keeps time - 4 inside the text.
    if (ends_with(path, "-stats.txt") && out.size() >= 30 && ends_with(out, ".\r\n")) {
        const size_t line = out.rfind("\r\n", out.size() - 3);
        const size_t start = line == std::string::npos ? 0 : line + 2;
        const size_t time = out.size() - 3 - 19;
        if (time > start && out.compare(start, 13, "Generated by ") == 0 && out.compare(time - 4, 4, " on ") == 0 &&
            is_local_time(out.substr(time, 19)))
            out.replace(time, 19, "@LOCALTIME@");
    }
    return out;
}

std::string normalise_console(const std::string& text)
{
    std::string out = text;
    // Line ends become LF and the two characters "^[" are dropped before figures are matched.
    replace_all(out, "\r\n", "\n");
    replace_all(out, "^[", "");
    // The erasure of the figure: five backspaces, five blanks, five backspaces.
    replace_all(out, "\b\b\b\b\b     \b\b\b\b\b", "");
    // A figure, "\b\b\b\b\b(%2.0f%)": five backspaces, then the percentage in brackets.
    const std::string back = "\b\b\b\b\b(";
    for (size_t at = out.find(back); at != std::string::npos; at = out.find(back, at)) {
        size_t end = at + back.size();
        // Up to three blanks or digits may follow "(", so "\b\b\b\b\b( 42%)" is removed whole.
        // Anything else is stepped over and kept.
        while (end < out.size() && end - at < back.size() + 3 &&
               (out[end] == ' ' || std::isdigit(static_cast<unsigned char>(out[end]))))
            ++end;
        if (out.compare(end, 2, "%)") == 0) out.erase(at, end + 2 - at);
        else at += back.size();
    }
    return out;
}

std::string format_manifest(const Manifest& m, const std::string& heading)
{
    std::string out;
    // Heading lines become "# " lines, which parse_manifest skips.
    for (const std::string& line : split_lines(heading, "\n")) out += "# " + line + "\n";
    out += "status " + std::to_string(m.status) + "\n";
    // The console text is cut after each LF, and each piece, with its LF escaped, becomes one
    // "console" line. parse_manifest joins the pieces back in order.
    size_t start = 0;
    while (start < m.console.size()) {
        const size_t end = m.console.find('\n', start);
        const size_t stop = end == std::string::npos ? m.console.size() : end + 1;
        out += "console " + escape(m.console.substr(start, stop - start)) + "\n";
        start = stop;
    }
    for (const ManifestEntry& e : m.entries) {
        if (e.sha256.empty()) out += "dir " + e.path + "\n";
        else if (e.sha256 == "-") out += "other " + e.path + "\n";
        else out += "file " + e.path + " " + std::to_string(e.size) + " " + e.sha256 + "\n";
    }
    return out;
}

Manifest parse_manifest(const std::string& text)
{
    Manifest m;
    for (const std::string& line : split_lines(text, "\n")) {
        if (line.empty() || line[0] == '#') continue;
        const size_t space = line.find(' ');
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (word == "status") {
            // A status that is not a number reads as 0.
            m.status = std::atoi(rest.c_str());
        } else if (word == "console") {
            m.console += unescape(rest);
        } else if (word == "dir") {
            m.entries.push_back({rest, 0, ""});
        } else if (word == "other") {
            m.entries.push_back({rest, 0, "-"});
        } else if (word == "file") {
            // The path may hold blanks: size and hash are the last two words.
            const size_t hash_at = rest.rfind(' ');
            // For example, "a b.csv 12 abcd" gives the path "a b.csv", the size 12 and the hash
            // "abcd".
            const size_t size_at = hash_at == std::string::npos ? std::string::npos : rest.rfind(' ', hash_at - 1);
            if (size_at == std::string::npos) throw std::runtime_error("bad manifest line: " + line);
            m.entries.push_back({rest.substr(0, size_at), std::stoull(rest.substr(size_at + 1, hash_at - size_at - 1)),
                                 rest.substr(hash_at + 1)});
        } else {
            throw std::runtime_error("bad manifest line: " + line);
        }
    }
    return m;
}

std::vector<std::string> manifest_differences(const Manifest& expected, const Manifest& actual, bool with_console)
{
    std::vector<std::string> out;
    // Without with_console only the entries are compared, so status and console may differ freely.
    if (with_console && expected.status != actual.status)
        out.push_back("exit status: expected " + std::to_string(expected.status) + ", got " +
                      std::to_string(actual.status));
    if (with_console && expected.console != actual.console)
        out.push_back("console: expected \"" + escape(expected.console) + "\", got \"" + escape(actual.console) + "\"");
    // Keying by path sorts the report: changed or missing expected entries come first, then
    // unexpected ones.
    std::map<std::string, const ManifestEntry*> want, got;
    for (const ManifestEntry& e : expected.entries) want[e.path] = &e;
    for (const ManifestEntry& e : actual.entries) got[e.path] = &e;
    for (const auto& [path, e] : want) {
        const auto g = got.find(path);
        if (g == got.end()) out.push_back(path + ": missing (expected " + describe(*e) + ")");
        else if (g->second->size != e->size || g->second->sha256 != e->sha256)
            out.push_back(path + ": expected " + describe(*e) + ", got " + describe(*g->second));
    }
    for (const auto& [path, g] : got)
        if (!want.count(path)) out.push_back(path + ": not expected (" + describe(*g) + ")");
    return out;
}

std::string matrix_heading(const MatrixCase& c)
{
    // The heading records the command line, the input's description, every path in the way and the
    // stop, so a manifest file explains itself.
    std::string h = "navdigest";
    for (const std::string& a : c.arguments()) h += " " + quoted_if_needed(a);
    h += "\ninput " + c.input + ": " + matrix_input(c.input).about;
    for (const std::string& path : c.in_the_way)
        h += "\nin the way: " + path + (ends_with(path, "/") ? " (a directory)" : " (a file)");
    if (c.stop) h += "\nstopped by ESC at the first progress check";
    return h;
}

std::string matrix_dir()
{
    return source_dir() + "/tests/data/matrix";
}

bool update_matrix()
{
    const char* v = std::getenv("NAVDIGEST_UPDATE_MATRIX");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

}  // namespace testsupport

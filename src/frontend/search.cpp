// The search: every name is one or two directory-plus-pattern pairs (the
// default extensions when it has no "."), listed in directory order. A file
// matched twice is converted once; two files that would write reports of
// the same names are found here, before anything is written.
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <map>
#include <set>
#include <sys/stat.h>

#include "frontend/batch.h"
#include "frontend/cli.h"
#include "frontend/report_table.h"

namespace navdigest {

namespace {

enum class EntryKind { Regular, Link, Other };

// Some file systems never fill in the entry type; the file system is asked then.
EntryKind entry_kind(const std::string& dir, const dirent* entry)
{
    if (entry->d_type == DT_REG) return EntryKind::Regular;
    if (entry->d_type == DT_LNK) return EntryKind::Link;
    if (entry->d_type != DT_UNKNOWN) return EntryKind::Other;
    struct stat st;
    if (lstat((dir + entry->d_name).c_str(), &st) != 0) return EntryKind::Other;
    if (S_ISREG(st.st_mode)) return EntryKind::Regular;
    return S_ISLNK(st.st_mode) ? EntryKind::Link : EntryKind::Other;
}

// The same file under another spelling of its directory ("a.qbp", "./a.qbp")
// has the same key.
std::string identity(const std::string& dir, const char* name)
{
    char real[PATH_MAX];
    if (realpath(dir.c_str(), real) == nullptr) return dir + name;
    return std::string(real) + "/" + name;
}

class Search {
public:
    explicit Search(const Options& options) : options_(options) {}

    // Returns how many files the pattern matched.
    uint32_t pattern(const std::string& full_pattern);
    void note(std::string text) { found_.notes.push_back(std::move(text)); }
    BatchInputs take() { return std::move(found_); }

private:
    void add(const std::string& path, const std::string& key);

    const Options& options_;
    std::string dir_ = "./";
    std::set<std::string> seen_;
    std::map<std::string, std::string> report_names_;  // output base -> the input that writes it
    BatchInputs found_;
};

void Search::add(const std::string& path, const std::string& key)
{
    if (!seen_.insert(key).second) return;
    BatchInput input{path, ""};
    if (path.size() >= PATH_TEXT_SIZE) {
        input.skipped = path + ": path longer than 1023 characters, skipped";
        found_.inputs.push_back(std::move(input));
        return;
    }
    NameParts parts;
    if (name_parts(path.c_str(), options_, parts) != InputKind::Unsupported) {
        const std::string names = std::string(parts.out_dir) + parts.sub_dir + parts.base;
        const auto [at, fresh] = report_names_.emplace(names, path);
        if (!fresh) input.skipped = path + ": skipped: its reports would overwrite those of " + at->second;
    }
    found_.inputs.push_back(std::move(input));
}

uint32_t Search::pattern(const std::string& full_pattern)
{
    // Every name is searched from the current directory, whatever came before it.
    dir_ = "./";
    std::string part = full_pattern;
    const size_t slash = full_pattern.rfind('/');
    if (slash != std::string::npos) {
        dir_ = full_pattern.substr(0, slash + 1);
        part = full_pattern.substr(slash + 1);
    }
    DIR* listing = opendir(dir_.c_str());
    if (listing == nullptr) {
        std::printf("%s\n", "\nERROR: Cannot open selected directory.\n");
        std::exit(1);
    }
    uint32_t count = 0;
    while (const dirent* entry = readdir(listing)) {
        if (fnmatch(part.c_str(), entry->d_name, 0) != 0) continue;
        const EntryKind kind = entry_kind(dir_, entry);
        if (kind == EntryKind::Link) found_.notes.push_back(dir_ + entry->d_name + ": symbolic link, skipped");
        if (kind != EntryKind::Regular) continue;
        ++count;
        add(dir_ + entry->d_name, identity(dir_, entry->d_name));
    }
    closedir(listing);
    return count;
}

// The pattern with each letter from position `from` on as a class of both
// cases: "run.qbp" from 3 gives "run.[qQ][bB][pP]".
std::string any_case_suffix(const std::string& pattern, size_t from)
{
    std::string any = pattern.substr(0, from);
    for (size_t i = from; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (std::isalpha(static_cast<unsigned char>(c)) == 0) {
            any += c;
            continue;
        }
        any += '[';
        any += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        any += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        any += ']';
    }
    return any;
}

}  // namespace

BatchInputs find_inputs(const std::vector<std::string>& names, const Options& options)
{
    Search search(options);
    bool incomplete = false;
    uint32_t matched_total = 0;
    std::vector<std::string> unmatched;
    for (const std::string& name : names) {
        std::vector<std::string> patterns;
        if (name.find('.') == std::string::npos) {
            patterns = {name + ".qbp.json", name + ".qbp"};
        } else {
            patterns = {name};
        }
        const bool default_extension = patterns.size() == 2;
        uint32_t matched = 0;
        for (const std::string& pattern : patterns) {
            // A cut pattern would match another file: a long one is not searched.
            if (pattern.size() >= PATH_TEXT_SIZE) {
                search.note(pattern + ": longer than 1023 characters, not searched");
                continue;
            }
            // Receivers' cards hold DRIVE.QBP: an added extension matches in any case.
            matched += search.pattern(default_extension ? any_case_suffix(pattern, name.size()) : pattern);
        }
        matched_total += matched;
        if (matched == 0) unmatched.push_back(name);
    }
    BatchInputs found = search.take();
    if (matched_total > 0) {
        for (const std::string& name : unmatched) {
            found.notes.push_back("no file matches " + name);
            incomplete = true;
        }
    }
    for (const BatchInput& input : found.inputs) {
        if (!input.skipped.empty()) incomplete = true;
    }
    found.incomplete = incomplete;
    return found;
}

const char* status_name(BatchResult::Status status)
{
    switch (status) {
    case BatchResult::Status::NotStarted: return "not started";
    case BatchResult::Status::Done: return "done";
    case BatchResult::Status::Failed: return "failed";
    case BatchResult::Status::Stopped: return "stopped";
    case BatchResult::Status::Skipped: return "skipped";
    }
    return "";
}

}  // namespace navdigest

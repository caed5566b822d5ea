// Makes the manual page navdigest(1) and the bash completion from the help
// text that `navdigest --help` prints, so that neither can drift from the
// options the program takes: the build runs it on the program it just built.
//
// Usage: navdigest --help | usage_docs MAN_TEMPLATE COMPLETION_TEMPLATE MAN_OUT COMPLETION_OUT [KEY=VALUE...]
//
// The help text is read by its layout: a line at the left margin heads a
// section ("Options:", or "Output Files:  text" with an introduction), an
// indented line is an entry whose term fills the first 24 columns, a line
// indented further continues the entry above it. The templates hold the prose
// and the code around it; their lines "@SYNOPSIS@" and "@SECTIONS@" and the
// marks @VERSION@, @OPTIONS@ and @VALUE_COUNTS@ are replaced, and @KEY@ by
// VALUE for every KEY=VALUE given (the installation's directories).

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t term_width = 24;  // the column where the help text's descriptions begin

struct Entry {
    std::string term;
    std::string text;
};

struct Section {
    std::string title;
    std::string intro;
    std::vector<Entry> entries;
};

struct HelpText {
    std::string version;
    std::string synopsis;  // the usage line after the program's name
    std::vector<Section> sections;
};

struct OptionWord {
    std::string word;
    size_t values = 0;
};

std::string trim(std::string_view s)
{
    const size_t begin = s.find_first_not_of(' ');
    if (begin == std::string_view::npos) return {};
    const size_t end = s.find_last_not_of(' ');
    return std::string(s.substr(begin, end - begin + 1));
}

void append_words(std::string& to, const std::string& more)
{
    if (more.empty()) return;
    if (!to.empty()) to += ' ';
    to += more;
}

std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

bool parse(std::istream& in, HelpText& help, std::string& error)
{
    std::string banner;
    std::getline(in, banner);
    // The banner: "navdigest v2.3.6."
    const size_t v = banner.rfind(" v");
    if (banner.rfind("navdigest v", 0) != 0 || v == std::string::npos || banner.back() != '.') {
        error = "the help text does not begin with the program's banner: " + banner;
        return false;
    }
    help.version = banner.substr(v + 2, banner.size() - v - 3);
    for (std::string line; std::getline(in, line);) {
        if (trim(line).empty()) continue;
        if (line[0] != ' ') {
            const size_t colon = line.find(':');
            if (colon == std::string::npos) {
                if (help.sections.empty()) {
                    error = "text before the first section: " + line;
                    return false;
                }
                append_words(help.sections.back().intro, trim(line));
                continue;
            }
            help.sections.push_back({trim(line.substr(0, colon)), trim(line.substr(colon + 1)), {}});
            continue;
        }
        if (help.sections.empty()) {
            error = "an entry before the first section: " + line;
            return false;
        }
        Section& section = help.sections.back();
        if (section.title == "Usage" && help.synopsis.empty()) {
            const std::string usage = trim(line);
            const size_t space = usage.find(' ');
            help.synopsis = space == std::string::npos ? "" : usage.substr(space + 1);
            continue;
        }
        if (line.find_first_not_of(' ') >= term_width) {
            if (section.entries.empty()) {
                error = "a continued line without an entry: " + line;
                return false;
            }
            append_words(section.entries.back().text, trim(line));
            continue;
        }
        const std::string term = trim(line.substr(0, term_width));
        const std::string text = line.size() > term_width ? trim(line.substr(term_width)) : std::string();
        section.entries.push_back({term, text});
    }
    if (help.synopsis.empty()) {
        error = "the help text has no usage line";
        return false;
    }
    return true;
}

// The option words of every section and how many values follow each.
std::vector<OptionWord> option_words(const HelpText& help)
{
    std::vector<OptionWord> out;
    for (const Section& section : help.sections) {
        for (const Entry& entry : section.entries) {
            std::vector<OptionWord> these;
            for (std::string w : words(entry.term)) {
                if (w.back() == ',') w.pop_back();
                if (w[0] == '-') {
                    these.push_back({w, 0});
                } else {
                    for (OptionWord& o : these) ++o.values;
                }
            }
            out.insert(out.end(), these.begin(), these.end());
        }
    }
    return out;
}

// Text for roff: backslashes kept, a minus sign where a word begins with a
// dash (an option to be typed), and no line that roff would take as a request.
std::string roff(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool word_start = i == 0 || text[i - 1] == ' ' || text[i - 1] == '(' || text[i - 1] == '-' ||
                                text[i - 1] == '`';
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-' && word_start) {
            out += "\\-";
        } else {
            out += c;
        }
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

// An entry's term: option words bold, their values and file names italic.
std::string roff_term(const std::string& term)
{
    std::string out;
    for (std::string w : words(term)) {
        std::string comma;
        if (w.back() == ',') {
            w.pop_back();
            comma = ",";
        }
        if (!out.empty()) out += ' ';
        out += (w[0] == '-' ? "\\fB" : "\\fI") + roff(w) + "\\fR" + comma;
    }
    return out;
}

std::string upper(std::string s)
{
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

// "0 all files converted; 1 usage error, ...": one tagged paragraph per status.
void write_exit_status(std::ostream& out, const Section& section)
{
    out << ".SH EXIT STATUS\n";
    std::string rest = section.intro;
    while (!rest.empty()) {
        const size_t end = rest.find("; ");
        std::string item = rest.substr(0, end);
        rest = end == std::string::npos ? "" : rest.substr(end + 2);
        if (!item.empty() && item.back() == '.') item.pop_back();
        const size_t space = item.find(' ');
        out << ".TP\n.B " << roff(item.substr(0, space)) << "\n"
            << roff(space == std::string::npos ? "" : item.substr(space + 1)) << ".\n";
    }
}

void write_sections(std::ostream& out, const HelpText& help)
{
    for (const Section& section : help.sections) {
        if (section.title == "Exit status") {
            write_exit_status(out, section);
            continue;
        }
        out << ".SH " << upper(section.title == "Usage" ? "Arguments" : section.title) << "\n";
        if (!section.intro.empty()) out << roff(section.intro) << "\n";
        for (const Entry& entry : section.entries) {
            out << ".TP\n" << roff_term(entry.term) << "\n";
            if (!entry.text.empty()) out << roff(entry.text) << "\n";
        }
    }
}

std::string replace_all(std::string text, const std::string& mark, const std::string& by)
{
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size())) {
        text.replace(at, mark.size(), by);
    }
    return text;
}

std::string man_page(const std::string& templ, const HelpText& help, const std::vector<std::string>& marks)
{
    std::ostringstream synopsis;
    synopsis << ".B navdigest\n" << roff(help.synopsis) << "\n";
    std::ostringstream sections;
    write_sections(sections, help);
    std::string out = replace_all(templ, "@SYNOPSIS@\n", synopsis.str());
    out = replace_all(out, "@SECTIONS@\n", sections.str());
    for (const std::string& mark : marks) {
        const size_t eq = mark.find('=');
        out = replace_all(out, "@" + mark.substr(0, eq) + "@", mark.substr(eq + 1));
    }
    return replace_all(out, "@VERSION@", help.version);
}

std::string completion(const std::string& templ, const HelpText& help)
{
    std::string options;
    std::string counts;
    for (const OptionWord& o : option_words(help)) {
        append_words(options, o.word);
        if (o.values > 0) append_words(counts, "[" + o.word + "]=" + std::to_string(o.values));
    }
    return replace_all(replace_all(templ, "@OPTIONS@", options), "@VALUE_COUNTS@", counts);
}

bool read_whole(const char* path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return static_cast<bool>(in);
}

bool write_whole(const char* path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> marks(argv + std::min(argc, 5), argv + argc);
    const bool marks_valid = std::all_of(marks.begin(), marks.end(), [](const std::string& m) {
        return m.find('=') != std::string::npos && m.find('=') > 0;
    });
    if (argc < 5 || !marks_valid) {
        std::fprintf(stderr, "usage: navdigest --help | usage_docs MAN_TEMPLATE COMPLETION_TEMPLATE MAN_OUT "
                             "COMPLETION_OUT [KEY=VALUE...]\n");
        return 2;
    }
    HelpText help;
    std::string error;
    if (!parse(std::cin, help, error)) {
        std::fprintf(stderr, "usage_docs: %s\n", error.c_str());
        return 1;
    }
    std::string man_template;
    std::string completion_template;
    if (!read_whole(argv[1], man_template) || !read_whole(argv[2], completion_template)) {
        std::fprintf(stderr, "usage_docs: cannot read the templates %s and %s\n", argv[1], argv[2]);
        return 1;
    }
    if (!write_whole(argv[3], man_page(man_template, help, marks)) ||
        !write_whole(argv[4], completion(completion_template, help))) {
        std::fprintf(stderr, "usage_docs: cannot write %s or %s\n", argv[3], argv[4]);
        return 1;
    }
    return 0;
}

#pragma once

// Support for the end-to-end tests: run the built programs as child processes in a working
// directory of their own, and read back the PDFs they leave (text through pdftotext -layout,
// document facts through pdfinfo, the outline from the file itself).

#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace e2e {

/// A fresh directory under the system's temporary directory, removed with the object.
class temp_dir {
public:
    explicit temp_dir(const std::string& prefix = "cntvar-e2e");
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

/// What a finished child process left.
struct process_result {
    int status = -1;        ///< exit status; 128 + signal number when a signal ended it
    bool timed_out = false; ///< killed after the time limit
    std::string out;
    std::string err;
};

/// Environment changes for a child: a value sets the variable, nullopt removes it.
using env_changes = std::map<std::string, std::optional<std::string>>;

/// Runs `program` (looked up in PATH when it holds no '/') with `args` in `workdir`, with this
/// process's environment changed by `env`, and waits at most `limit_seconds` for it (then kills
/// it). Standard input is /dev/null; standard output and error are collected.
process_result run_process(const std::string& program, const std::vector<std::string>& args,
                           const std::filesystem::path& workdir, const env_changes& env = {},
                           int limit_seconds = 60);

/// Runs the built cntvar in `workdir`. KTO_INI is removed from its environment unless `env`
/// sets it, so the program reads `workdir`/kto.ini as a scheduler's run would.
process_result run_cntvar(const std::filesystem::path& workdir, env_changes env = {},
                          const std::vector<std::string>& args = {});

/// `text` with every `from` replaced by `to`.
std::string replace_all(std::string text, const std::string& from, const std::string& to);

/// Writes `content` to `path` (replacing it).
void write_file(const std::filesystem::path& path, const std::string& content);

/// File names in `dir`, hidden ones included, sorted; empty when `dir` does not exist.
std::vector<std::string> file_names(const std::filesystem::path& dir);

/// pdftotext -layout of the whole document; throws std::runtime_error when it fails.
std::string pdf_text(const std::filesystem::path& pdf);

/// The value of one pdfinfo field ("Pages", "Title", ...); nullopt when pdfinfo does not print
/// it; throws std::runtime_error when pdfinfo fails.
std::optional<std::string> pdf_info(const std::filesystem::path& pdf, const std::string& field);

/// Page count from pdfinfo; throws std::runtime_error when it cannot be read.
int pdf_pages(const std::filesystem::path& pdf);

/// One entry of a PDF's outline (bookmarks): its title as UTF-8 and the 1-based page it
/// jumps to (0 when its destination is no page of the document).
struct outline_entry {
    std::string title;
    int page = 0;
};

/// The top-level outline entries in their order, read from an uncompressed cross-reference
/// table as cairo writes it; empty when the document has no outline. Throws
/// std::runtime_error when the file's structure cannot be followed.
std::vector<outline_entry> pdf_outline(const std::filesystem::path& pdf);

/// The non-blank lines of one page of pdftotext output, trailing blanks removed.
std::vector<std::string> lines_of(const std::string& page_text);

/// One printed report: the pages that carry the same count line ("Discrepancy n of m"),
/// consecutive in the document.
struct report_pages {
    std::string count_line;
    std::vector<std::string> lines; ///< non-blank lines of all its pages, in order
    int pages = 0;
};

/// Splits a document's pdftotext output (pages end with a form feed) into its reports.
std::vector<report_pages> reports_of(const std::string& document_text);

/// Index of the first line from `from` on that matches `pattern` (regex_search); -1 when none.
long find_line(const std::vector<std::string>& lines, const std::string& pattern, long from = 0);

/// The lines as one text, for failure messages.
std::string joined(const std::vector<std::string>& lines);

/// What one printed report must show: header lines in this order (each a regex that one line
/// must match), then exactly these previous-access lines (one regex each) after the captions
/// of the previous-access table.
struct expected_report {
    std::string count_line;
    std::vector<std::string> header;
    std::vector<std::string> previous_accesses;
};

/// Checks `report` against `expected` with non-fatal test failures that show the lines.
void expect_report(const report_pages& report, const expected_report& expected);

} // namespace e2e

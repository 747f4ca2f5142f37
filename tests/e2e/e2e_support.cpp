/*
 * Gives the end-to-end tests their process, file and PDF helpers. run_process forks a child with
 * an edited environment, gathers its stdout and stderr through poll until both pipes close or a
 * deadline passes, and reports the exit status; run_cntvar and the pdftotext and pdfinfo wrappers
 * are built on it. pdf_outline reads outline items straight from a PDF's cross-reference table and
 * maps each item's destination to a page number found by walking the page tree. reports_of splits
 * extracted text into form-feed pages grouped by their count line, which expect_report then checks
 * against ordered patterns.
 */
#include "tests/e2e/e2e_support.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace e2e {
namespace fs = std::filesystem;

temp_dir::temp_dir(const std::string& prefix) {
    // mkdtemp replaces the trailing XXXXXX in place, which is why it is given the string's own
    // writable buffer.
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed: " + std::string(std::strerror(errno)));
    }
    path_ = pattern;
}

temp_dir::~temp_dir() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

namespace {

// Copies each inherited variable not named in changes, then appends each change that has a value,
// so a change holding nullopt removes that variable. For example, {KTO_INI: nullopt} drops KTO_INI
// from the child.
std::vector<std::string> child_environment(const env_changes& changes) {
    std::vector<std::string> out;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (changes.count(name) == 0) {
            out.push_back(entry);
        }
    }
    for (const auto& [name, value] : changes) {
        if (value) {
            out.push_back(name + "=" + *value);
        }
    }
    return out;
}

// The pointers aim into the strings' buffers and end with the null entry execvpe requires, so the
// strings must stay alive and unchanged until exec.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) {
        out.push_back(s.data());
    }
    out.push_back(nullptr);
    return out;
}

} // namespace

process_result run_process(const std::string& program, const std::vector<std::string>& args,
                           const fs::path& workdir, const env_changes& env, int limit_seconds) {
    std::vector<std::string> argv_strings{program};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    // Argument and environment arrays are built before fork so that the child does not allocate.
    std::vector<std::string> env_strings = child_environment(env);
    std::vector<char*> argv = pointers(argv_strings);
    std::vector<char*> envp = pointers(env_strings);
    const std::string dir = workdir.string();

    int out_pipe[2];
    int err_pipe[2];
    // O_CLOEXEC closes the original pipe ends in the executed program; dup2 copies made onto
    // descriptors 1 and 2 do not inherit the flag and stay open.
    if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        const int null_in = ::open("/dev/null", O_RDONLY);
        // Standard input comes from /dev/null so the child never waits for input. Exit code 126
        // marks a failed setup and 127 a failed exec, which keeps the two failures apart in
        // result.status.
        if (null_in < 0 || ::dup2(null_in, 0) < 0 || ::dup2(out_pipe[1], 1) < 0 ||
            ::dup2(err_pipe[1], 2) < 0 || ::chdir(dir.c_str()) != 0) {
            ::_exit(126);
        }
        ::execvpe(argv[0], argv.data(), envp.data());
        // Descriptor 2 is already the error pipe here, so this message ends up in result.err.
        const char message[] = "exec failed\n";
        [[maybe_unused]] const auto ignored = ::write(2, message, sizeof message - 1);
        ::_exit(127);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);

    process_result result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    // Counts the pipes not yet at end of file; the loop ends when both have closed, on timeout, or
    // when poll fails with anything but EINTR.
    int open_count = 2;
    while (open_count > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        // At the deadline the child is killed and reaped below, so a hung run reports timed_out
        // with status 137 (128 plus SIGKILL's 9).
        if (left <= 0) {
            result.timed_out = true;
            ::kill(pid, SIGKILL);
            break;
        }
        const int ready = ::poll(fds, 2, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A closed pipe reports POLLHUP in revents, and read then returns 0; a read of 0 or an
            // error closes that pipe and marks it -1 so poll ignores it.
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    // Closes any pipe left open because of a timeout or a poll failure.
    for (auto& fd : fds) {
        if (fd.fd >= 0) {
            ::close(fd.fd);
        }
    }
    int raw = 0;
    // waitpid is retried when a signal interrupts it. A child killed by a signal is reported as
    // 128 plus the signal number.
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(raw)) {
        result.status = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
        result.status = 128 + WTERMSIG(raw);
    }
    return result;
}

process_result run_cntvar(const fs::path& workdir, env_changes env,
                          const std::vector<std::string>& args) {
    // try_emplace adds only when the caller has not named KTO_INI, so by default the inherited
    // KTO_INI is removed and a caller's own value is kept.
    env.try_emplace("KTO_INI", std::nullopt);
    return run_process(CNTVAR_BIN, args, workdir, env);
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    // Searching resumes after the inserted text, so a replacement that contains `from` is not
    // replaced again: replacing "a" with "aa" in "a" gives "aa".
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

void write_file(const fs::path& path, const std::string& content) {
    // Binary mode writes the bytes without newline translation; the stream state after writing
    // covers both a failed open and a failed write.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::vector<std::string> file_names(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code form makes a missing or unreadable directory give an empty list rather than
    // throw; names are sorted so the order is stable.
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

std::string tool_output(const std::string& tool, const std::vector<std::string>& args) {
    // A nonzero exit throws with the tool's stderr; callers such as the queue test retry on this
    // while a file is still being written.
    const process_result r = run_process(tool, args, fs::temp_directory_path());
    if (r.status != 0) {
        throw std::runtime_error(tool + " failed (" + std::to_string(r.status) + "): " + r.err);
    }
    return r.out;
}

} // namespace

std::string pdf_text(const fs::path& pdf) {
    // -layout keeps text in its columns, and "-" sends the result to standard output.
    return tool_output("pdftotext", {"-layout", pdf.string(), "-"});
}

std::optional<std::string> pdf_info(const fs::path& pdf, const std::string& field) {
    std::istringstream lines(tool_output("pdfinfo", {pdf.string()}));
    const std::string prefix = field + ":";
    for (std::string line; std::getline(lines, line);) {
        // Takes the first line that starts with the field and a colon and returns the text after
        // its padding: "Page size:      792 x 612 pts (letter)" gives "792 x 612 pts (letter)".
        if (line.rfind(prefix, 0) == 0) {
            const auto start = line.find_first_not_of(' ', prefix.size());
            return start == std::string::npos ? std::string() : line.substr(start);
        }
    }
    return std::nullopt;
}

int pdf_pages(const fs::path& pdf) {
    const auto pages = pdf_info(pdf, "Pages");
    if (!pages) {
        throw std::runtime_error("pdfinfo gives no page count for " + pdf.string());
    }
    return std::stoi(*pages);
}

namespace {

// A small reader of the PDF objects an outline needs. cairo writes a classic cross-reference
// table and keeps dictionaries (catalog, page tree, outline items) outside compressed streams.
class pdf_objects {
public:
    explicit pdf_objects(const fs::path& pdf) {
        std::ifstream in(pdf, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        data_ = bytes.str();
        const auto start = data_.rfind("startxref");
        if (start == std::string::npos) {
            throw std::runtime_error("no startxref in " + pdf.string());
        }
        // The offset follows the nine letters of "startxref"; stoul skips the line break before
        // it. Only the table this final startxref points at is read.
        const std::size_t xref = std::stoul(data_.substr(start + 9, 24));
        std::istringstream table(data_.substr(xref));
        std::string word;
        table >> word;
        if (word != "xref") {
            throw std::runtime_error("no cross-reference table in " + pdf.string());
        }
        // Each subsection is a first object number and a count followed by that many
        // offset-generation-kind entries; "0 3" maps objects 0 to 2. Entries of kind f are free
        // and are not recorded.
        while (table >> word && word != "trailer") {
            const long first = std::stol(word);
            long count = 0;
            table >> count;
            for (long i = 0; i < count; ++i) {
                std::string offset, generation, kind;
                table >> offset >> generation >> kind;
                if (kind == "n") {
                    offsets_[first + i] = std::stoul(offset);
                }
            }
        }
        // The trailer is the text from "trailer" onward; without that keyword min picks the size
        // and the trailer is empty.
        trailer_ = data_.substr(xref);
        trailer_ = trailer_.substr(std::min(trailer_.find("trailer"), trailer_.size()));
    }

    const std::string& trailer() const { return trailer_; }

    std::string object(long number) const {
        const auto found = offsets_.find(number);
        if (found == offsets_.end()) {
            throw std::runtime_error("no object " + std::to_string(number));
        }
        // The body begins after the "obj" keyword found at or past the recorded offset and stops
        // before the next "endobj".
        const auto body = data_.find("obj", found->second);
        const auto end = data_.find("endobj", body);
        if (body == std::string::npos || end == std::string::npos) {
            throw std::runtime_error("object " + std::to_string(number) + " is cut off");
        }
        // A stream's bytes are no dictionary: keep only what precedes them. The keyword
        // follows the dictionary's closing ">>", which tells it from the word in a text.
        std::string text = data_.substr(body + 3, end - body - 3);
        for (auto at = text.find("stream"); at != std::string::npos;
             at = text.find("stream", at + 1)) {
            const auto before = text.find_last_not_of(" \r\n", at == 0 ? 0 : at - 1);
            if (before != std::string::npos && before >= 1 &&
                text.compare(before - 1, 2, ">>") == 0) {
                return text.substr(0, at);
            }
        }
        return text;
    }

private:
    std::string data_;
    std::string trailer_;
    std::map<long, std::size_t> offsets_;
};

// The object number of "key N G R" in a dictionary's text; nullopt when the key is absent.
std::optional<long> reference(const std::string& dict, const std::string& key) {
    std::size_t at = 0;
    while ((at = dict.find(key, at)) != std::string::npos) {
        const std::size_t after = at + key.size();
        // "/Parent" must not be taken for "/Par", so the key has to end here.
        if (after < dict.size() && std::isalnum(static_cast<unsigned char>(dict[after]))) {
            at = after;
            continue;
        }
        std::istringstream in(dict.substr(after));
        long number = 0, generation = 0;
        std::string r;
        in >> std::ws;
        // Skips an opening bracket so an array destination such as "/Dest [5 0 R /XYZ 0 0 0]"
        // gives 5.
        if (in.peek() == '[') {
            in.get();
        }
        // Only the first occurrence that ends as a key is parsed, and a value that is no reference
        // gives nullopt. The prefix test accepts a glued token, as in "5 0 R/Fit".
        if (in >> number >> generation >> r && r.rfind('R', 0) == 0) {
            return number;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// Reads number-generation-R triples from the first bracketed array after the first occurrence of
// the key until parsing fails: "/Kids [3 0 R 4 0 R]" gives {3, 4}.
std::vector<long> reference_array(const std::string& dict, const std::string& key) {
    std::vector<long> out;
    const auto at = dict.find(key);
    if (at == std::string::npos) {
        return out;
    }
    const auto open = dict.find('[', at);
    const auto close = open == std::string::npos ? open : dict.find(']', open);
    if (close == std::string::npos) {
        return out;
    }
    std::istringstream in(dict.substr(open + 1, close - open - 1));
    long number = 0, generation = 0;
    std::string r;
    while (in >> number >> generation >> r) {
        out.push_back(number);
    }
    return out;
}

// Standard UTF-8 layout by code point range: 0xE9 takes two bytes, 0xC0|3 = 0xC3 and 0x80|0x29 =
// 0xA9.
void append_utf8(std::string& out, unsigned long code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A PDF text string as UTF-8: UTF-16BE behind a byte-order mark, otherwise one byte a character.
std::string text_string_to_utf8(const std::string& bytes) {
    std::string out;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
        static_cast<unsigned char>(bytes[1]) == 0xFF) {
        // A high surrogate joins with the next unit: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            unsigned long unit = (static_cast<unsigned char>(bytes[i]) << 8) |
                                 static_cast<unsigned char>(bytes[i + 1]);
            if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
                const unsigned long low = (static_cast<unsigned char>(bytes[i + 2]) << 8) |
                                          static_cast<unsigned char>(bytes[i + 3]);
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
            append_utf8(out, unit);
        }
        return out;
    }
    // Without the byte-order mark, each byte is taken as the code point of the same value.
    for (const char c : bytes) {
        append_utf8(out, static_cast<unsigned char>(c));
    }
    return out;
}

// The string value of `key` in a dictionary, literal "(...)" or hex "<...>".
std::optional<std::string> string_value(const std::string& dict, const std::string& key) {
    const auto at = dict.find(key);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    std::size_t i = dict.find_first_not_of(" \r\n\t", at + key.size());
    if (i == std::string::npos) {
        return std::nullopt;
    }
    std::string bytes;
    if (dict[i] == '<') {
        const auto end = dict.find('>', i);
        std::string hex;
        for (std::size_t j = i + 1; j < end; ++j) {
            if (std::isxdigit(static_cast<unsigned char>(dict[j]))) {
                hex += dict[j];
            }
        }
        // Whitespace between hex digits is dropped, and an odd digit count is padded with a
        // trailing 0: "<4E6>" gives the bytes 0x4E and 0x60.
        if (hex.size() % 2 != 0) {
            hex += '0';
        }
        for (std::size_t j = 0; j < hex.size(); j += 2) {
            bytes += static_cast<char>(std::stoi(hex.substr(j, 2), nullptr, 16));
        }
        return text_string_to_utf8(bytes);
    }
    if (dict[i] != '(') {
        return std::nullopt;
    }
    // Unescaped parentheses nest, so "(a(b)c)" yields "a(b)c"; only the parenthesis that brings
    // depth back to 0 ends the string.
    int depth = 1;
    for (++i; i < dict.size() && depth > 0; ++i) {
        const char c = dict[i];
        if (c == '\\' && i + 1 < dict.size()) {
            const char e = dict[++i];
            switch (e) {
            case 'n':
                bytes += '\n';
                break;
            case 'r':
                bytes += '\r';
                break;
            case 't':
                bytes += '\t';
                break;
            case 'b':
                bytes += '\b';
                break;
            case 'f':
                bytes += '\f';
                break;
            case '\n':
                break;
            default:
                // An octal escape takes one to three digits: "\101" yields the byte 0x41.
                if (e >= '0' && e <= '7') {
                    int code = e - '0';
                    for (int k = 0;
                         k < 2 && i + 1 < dict.size() && dict[i + 1] >= '0' && dict[i + 1] <= '7';
                         ++k) {
                        code = code * 8 + (dict[++i] - '0');
                    }
                    bytes += static_cast<char>(code);
                } else {
                    bytes += e;
                }
            }
            continue;
        }
        if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            break;
        }
        bytes += c;
    }
    return text_string_to_utf8(bytes);
}

// Nodes without /Kids are taken as pages, so leaves are collected in document page order; the
// depth limit stops a page tree that refers back to itself.
void collect_pages(const pdf_objects& pdf, long node, std::vector<long>& pages, int depth = 0) {
    if (depth > 32) {
        throw std::runtime_error("page tree too deep");
    }
    const std::string dict = pdf.object(node);
    if (dict.find("/Kids") == std::string::npos) {
        pages.push_back(node);
        return;
    }
    for (const long kid : reference_array(dict, "/Kids")) {
        collect_pages(pdf, kid, pages, depth + 1);
    }
}

} // namespace

// Only the top-level chain of outline items, from /First along /Next, is read; the children of an
// item are not visited.
std::vector<outline_entry> pdf_outline(const fs::path& path) {
    const pdf_objects pdf(path);
    const auto root = reference(pdf.trailer(), "/Root");
    if (!root) {
        throw std::runtime_error("no /Root in the trailer of " + path.string());
    }
    const std::string catalog = pdf.object(*root);
    std::vector<long> pages;
    if (const auto tree = reference(catalog, "/Pages")) {
        collect_pages(pdf, *tree, pages);
    }
    std::vector<outline_entry> entries;
    const auto outlines = reference(catalog, "/Outlines");
    if (!outlines) {
        return entries;
    }
    auto item = reference(pdf.object(*outlines), "/First");
    while (item) {
        // The entry cap ends a /Next chain that loops back on itself.
        if (entries.size() > 100000) {
            throw std::runtime_error("the outline does not end");
        }
        const std::string dict = pdf.object(*item);
        outline_entry entry;
        entry.title = string_value(dict, "/Title").value_or("");
        auto target = reference(dict, "/Dest");
        if (!target) {
            // Without a direct /Dest, the first /D reference is used, as found in a GoTo action;
            // the key-boundary check in reference keeps "/D" from matching "/Dest".
            target = reference(dict, "/D");
        }
        if (target) {
            const auto found = std::find(pages.begin(), pages.end(), *target);
            if (found != pages.end()) {
                // The page number is the target's 1-based position in the collected page list; a
                // target that is no page leaves outline_entry's default.
                entry.page = static_cast<int>(found - pages.begin()) + 1;
            }
        }
        entries.push_back(entry);
        item = reference(dict, "/Next");
    }
    return entries;
}

std::vector<std::string> lines_of(const std::string& page_text) {
    std::vector<std::string> out;
    std::istringstream in(page_text);
    for (std::string line; std::getline(in, line);) {
        // Trailing spaces, tabs and carriage returns are cut; a line of only those becomes empty,
        // since npos + 1 is 0, and is dropped.
        line.erase(line.find_last_not_of(" \t\r") + 1);
        if (!line.empty()) {
            out.push_back(line);
        }
    }
    return out;
}

std::vector<report_pages> reports_of(const std::string& document_text) {
    static const std::regex count_line("Discrepancy [0-9]+ of [0-9]+");
    std::vector<report_pages> reports;
    std::size_t start = 0;
    while (start < document_text.size()) {
        // pdftotext ends each page with a form feed, so each slice is one page; an empty slice
        // after the last one is skipped.
        auto end = document_text.find('\f', start);
        if (end == std::string::npos) {
            end = document_text.size();
        }
        const std::vector<std::string> lines = lines_of(document_text.substr(start, end - start));
        start = end + 1;
        if (lines.empty()) {
            continue;
        }
        std::string count;
        for (const auto& line : lines) {
            std::smatch m;
            if (std::regex_search(line, m, count_line)) {
                count = m.str();
                break;
            }
        }
        // A page joins the previous report when its first count line matches; pages "1 of 2", "1
        // of 2", "2 of 2" make two reports of 2 and 1 pages. Pages with no count line have an
        // empty count and group with adjacent such pages.
        if (reports.empty() || reports.back().count_line != count) {
            reports.push_back({count, {}, 0});
        }
        reports.back().lines.insert(reports.back().lines.end(), lines.begin(), lines.end());
        ++reports.back().pages;
    }
    return reports;
}

long find_line(const std::vector<std::string>& lines, const std::string& pattern, long from) {
    const std::regex re(pattern);
    // A negative start is treated as 0; -1 means no line from there on matches.
    for (long i = std::max(from, 0L); i < static_cast<long>(lines.size()); ++i) {
        if (std::regex_search(lines[static_cast<std::size_t>(i)], re)) {
            return i;
        }
    }
    return -1;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) {
        out += line + "\n";
    }
    return out;
}

void expect_report(const report_pages& report, const expected_report& expected) {
    SCOPED_TRACE(expected.count_line);
    EXPECT_EQ(report.count_line, expected.count_line);
    const auto& lines = report.lines;
    long at = -1;
    for (const auto& pattern : expected.header) {
        // Each header pattern must match after the previous match; a missing one is reported and
        // the search goes on from the last line found, so one miss does not hide the others.
        const long found = find_line(lines, pattern, at + 1);
        if (found < 0) {
            ADD_FAILURE() << "no line matching " << pattern << " after line " << at << " in\n"
                          << joined(lines);
            continue;
        }
        at = found;
    }
    // Every line after the caption line is an access row, matched one to one with the expected
    // patterns in order; the row count must be equal first. ASSERT here returns only from this
    // function.
    const long captions = find_line(lines, "^Posted\\s+Res\\s", at + 1);
    ASSERT_GE(captions, 0) << joined(lines);
    const std::vector<std::string> rows(lines.begin() + captions + 1, lines.end());
    ASSERT_EQ(rows.size(), expected.previous_accesses.size()) << joined(rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_TRUE(std::regex_search(rows[i], std::regex(expected.previous_accesses[i])))
            << "line " << i << ": " << rows[i] << "\nexpected: " << expected.previous_accesses[i];
    }
}

} // namespace e2e

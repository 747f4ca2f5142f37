#pragma once

// Reading printed PDF files back with the poppler tools, as a user's viewer would see them.

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace print_test {

/// Standard output of a shell command; throws when it cannot run or exits non-zero.
inline std::string run(const std::string& command) {
    std::FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("cannot run " + command);
    }
    std::string out;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        out.append(buffer.data(), n);
    }
    if (::pclose(pipe) != 0) {
        throw std::runtime_error("command failed: " + command);
    }
    return out;
}

inline std::string quoted(const std::filesystem::path& path) {
    std::string out = "'";
    for (const char c : path.string()) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

/// The text of one page (from 1) as `pdftotext -layout` lays it out, one string per line,
/// blank lines dropped.
inline std::vector<std::string> page_lines(const std::filesystem::path& pdf, int page) {
    const std::string text = run("pdftotext -layout -f " + std::to_string(page) + " -l " +
                                 std::to_string(page) + " " + quoted(pdf) + " -");
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.find_first_not_of(" \f") != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

/// The whole text of one page, as `pdftotext -layout` gives it.
inline std::string page_text(const std::filesystem::path& pdf, int page) {
    std::string all;
    for (const auto& line : page_lines(pdf, page)) {
        all += line + '\n';
    }
    return all;
}

/// The fields of `pdfinfo`.
inline std::map<std::string, std::string> pdf_info(const std::filesystem::path& pdf) {
    std::map<std::string, std::string> info;
    std::istringstream in(run("pdfinfo " + quoted(pdf)));
    for (std::string line; std::getline(in, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        const auto value = line.find_first_not_of(' ', colon + 1);
        info[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
    }
    return info;
}

inline int page_count(const std::filesystem::path& pdf) {
    return std::stoi(pdf_info(pdf).at("Pages"));
}

/// "W x H" in points of one page, as pdfinfo reports it.
inline std::string page_size(const std::filesystem::path& pdf, int page) {
    const std::string out = run("pdfinfo -f " + std::to_string(page) + " -l " +
                                std::to_string(page) + " " + quoted(pdf));
    std::smatch m;
    const std::regex size("Page +" + std::to_string(page) + " size: +([0-9.]+) x ([0-9.]+) pts");
    if (!std::regex_search(out, m, size)) {
        throw std::runtime_error("no size for page " + std::to_string(page));
    }
    return m[1].str() + " x " + m[2].str();
}

struct font_row {
    std::string name;
    bool embedded = false;
};

/// The fonts `pdffonts` lists.
inline std::vector<font_row> pdf_fonts(const std::filesystem::path& pdf) {
    std::vector<font_row> fonts;
    std::istringstream in(run("pdffonts " + quoted(pdf)));
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        font_row row;
        fields >> row.name;
        // Columns after the name: type words, encoding, then emb sub uni and the object ids.
        std::vector<std::string> rest;
        for (std::string f; fields >> f;) {
            rest.push_back(f);
        }
        if (rest.size() >= 5) {
            row.embedded = rest[rest.size() - 5] == "yes";
        }
        fonts.push_back(row);
    }
    return fonts;
}

/// A word on a page with its box in points, origin top left (`pdftotext -bbox`).
struct word {
    std::string text;
    double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

inline std::vector<word> page_words(const std::filesystem::path& pdf, int page) {
    const std::string html = run("pdftotext -bbox -f " + std::to_string(page) + " -l " +
                                 std::to_string(page) + " " + quoted(pdf) + " -");
    static const std::regex pattern(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::vector<word> words;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), pattern);
         it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        words.push_back({m[5].str(), std::stod(m[1].str()), std::stod(m[2].str()),
                         std::stod(m[3].str()), std::stod(m[4].str())});
    }
    return words;
}

/// The first word with exactly this text (and, with `near_y`, whose top lies within 3 points
/// of it); the test fails when there is none.
inline word find_word(const std::vector<word>& words, const std::string& text,
                      std::optional<double> near_y = std::nullopt) {
    for (const auto& w : words) {
        if (w.text == text && (!near_y || std::abs(w.y_min - *near_y) < 3)) {
            return w;
        }
    }
    ADD_FAILURE() << "no word \"" << text << "\" on the page";
    return {};
}

/// The right-most word with exactly this text; the test fails when there is none.
inline word last_word(const std::vector<word>& words, const std::string& text) {
    std::optional<word> found;
    for (const auto& w : words) {
        if (w.text == text && (!found || w.x_max > found->x_max)) {
            found = w;
        }
    }
    if (!found) {
        ADD_FAILURE() << "no word \"" << text << "\" on the page";
        return {};
    }
    return *found;
}

/// Outline entries of a PDF: title and target page, in order (`pdftohtml -xml`).
inline std::vector<std::pair<std::string, int>> outline(const std::filesystem::path& pdf) {
    const std::string xml = run("pdftohtml -xml -i -stdout -q " + quoted(pdf));
    static const std::regex item(R"re(<item page="([0-9]+)">([^<]*)</item>)re");
    std::vector<std::pair<std::string, int>> items;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), item); it != std::sregex_iterator();
         ++it) {
        items.emplace_back((*it)[2].str(), std::stoi((*it)[1].str()));
    }
    return items;
}

/// Mean darkness (0 white .. 255 black) of a rectangle of a page rasterised at 72 dpi, so one
/// pixel is one point.
inline double darkness(const std::filesystem::path& pdf, int page, int x, int y, int width,
                       int height) {
    const std::string pgm =
        run("pdftoppm -gray -r 72 -f " + std::to_string(page) + " -l " + std::to_string(page) +
            " -x " + std::to_string(x) + " -y " + std::to_string(y) + " -W " +
            std::to_string(width) + " -H " + std::to_string(height) + " " + quoted(pdf));
    // Binary PGM: "P5\n<w> <h>\n255\n" then one byte per pixel.
    std::istringstream in(pgm);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    if (magic != "P5" || w <= 0 || h <= 0) {
        throw std::runtime_error("pdftoppm gave no image");
    }
    double sum = 0;
    for (int i = 0; i < w * h; ++i) {
        sum += 255 - static_cast<unsigned char>(in.get());
    }
    return sum / (w * h);
}

} // namespace print_test

/*
 * Maps a definition's font face to a font family and builds cached Pango font descriptions for it.
 * family_for looks up the trimmed, lowercased face in the twins table. description keys its cache
 * by family, size and style. The first time a family is seen, check_installed asks the font map
 * which family it actually loads and throws when that is a different one.
 */
#include "platform/render/fonts.hpp"

#include "platform/render/render_error.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <pango/pangocairo.h>
#include <utility>

namespace platform::render {

namespace {

// Trims only spaces and tabs, then lowercases byte by byte: "  Arial\t" gives "arial", and a blank
// text gives the empty string.
std::string folded(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// fontconfig's own aliases would give DejaVu Sans for "MS Sans Serif", about 11% wider than
// the face the layouts were measured with; the Liberation families keep every width.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> twins{{
    {"ms sans serif", "Liberation Sans"},
    {"microsoft sans serif", "Liberation Sans"},
    {"arial", "Liberation Sans"},
    {"helvetica", "Liberation Sans"},
    {"times new roman", "Liberation Serif"},
    {"times", "Liberation Serif"},
    {"courier new", "Liberation Mono"},
    {"courier", "Liberation Mono"},
}};

} // namespace

std::string family_for(std::string_view face) {
    const std::string key = folded(face);
    for (const auto& [name, family] : twins) {
        if (key == name) {
            return std::string(family);
        }
    }
    // A blank face gets the sans family; any other unknown face is kept as written, trimmed but
    // with its case.
    if (key.empty()) {
        return "Liberation Sans";
    }
    const auto first = face.find_first_not_of(" \t");
    return std::string(face.substr(first, face.find_last_not_of(" \t") - first + 1));
}

void font_book::free_description::operator()(PangoFontDescription* d) const {
    pango_font_description_free(d);
}

font_book::font_book(PangoContext* context) : context_(context) {}

font_book::~font_book() = default;

const PangoFontDescription* font_book::description(const engine::font& font) {
    const std::string family = family_for(font.face);
    // Sizes are kept to a hundredth of a point in the key; nobody designs finer than that.
    const std::string key = folded(family) + '|' + std::to_string(std::lround(font.points * 100)) +
                            '|' + (font.bold ? 'b' : '-') + (font.italic ? 'i' : '-');
    if (const auto found = descriptions_.find(key); found != descriptions_.end()) {
        return found->second.get();
    }
    owned made(pango_font_description_new());
    pango_font_description_set_family(made.get(), family.c_str());
    // A size of zero or below is drawn at 8 points, although the key still holds the given value.
    const double points = font.points > 0 ? font.points : 8.0;
    // Pango sizes are points times PANGO_SCALE (1024), so 8.5 points becomes 8704.
    pango_font_description_set_size(made.get(),
                                    static_cast<int>(std::lround(points * PANGO_SCALE)));
    pango_font_description_set_weight(made.get(),
                                      font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(made.get(),
                                     font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // Runs before the description is stored, so on a throw nothing is cached and made frees
    // itself; the next request checks again.
    check_installed(font.face, family, made.get());
    return descriptions_.emplace(key, std::move(made)).first->second.get();
}

void font_book::check_installed(const std::string& face, const std::string& family,
                                const PangoFontDescription* wanted) {
    const std::string key = folded(family);
    // Only a family that passed is remembered; a missing one is checked again for each new
    // description.
    if (checked_families_.contains(key)) {
        return;
    }
    PangoFont* font =
        pango_font_map_load_font(pango_context_get_font_map(context_), context_, wanted);
    std::string resolved = "nothing";
    if (font != nullptr) {
        PangoFontDescription* got = pango_font_describe(font);
        if (const char* name = pango_font_description_get_family(got)) {
            resolved = name;
        }
        pango_font_description_free(got);
        g_object_unref(font);
    }
    // Both names are folded, so a difference in case alone does not count as a substitution.
    if (folded(resolved) != key) {
        throw render_error("font face \"" + face + "\" needs the family \"" + family +
                           "\", which is not installed (fontconfig offers \"" + resolved +
                           "\"); install fonts-liberation");
    }
    checked_families_.insert(key);
}

} // namespace platform::render

#pragma once

#include "platform/engine/definition.hpp"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

using PangoContext = struct _PangoContext;
using PangoFontDescription = struct _PangoFontDescription;

namespace platform::render {

/// The family a definition's font face is drawn with. The faces our definitions name are
/// mapped onto their metric-compatible Liberation twins ("MS Sans Serif", "Arial" and
/// "Helvetica" to "Liberation Sans", "Times New Roman" to "Liberation Serif", "Courier New" to
/// "Liberation Mono"), names compared without regard to case and surrounding blanks; any other
/// face is used as named.
std::string family_for(std::string_view face);

/// Font descriptions for the fonts of definitions, each checked once against what fontconfig
/// actually resolves, so a report never comes out silently in another family (and wider, cut
/// off texts).
class font_book {
public:
    /// `context` must outlive the book.
    explicit font_book(PangoContext* context);
    ~font_book();
    font_book(const font_book&) = delete;
    font_book& operator=(const font_book&) = delete;

    /// The description for `font` (family per `family_for`, size in points, weight, style);
    /// valid as long as the book. Throws render_error when the family is not installed, naming
    /// the face, the family and what fontconfig offered instead.
    const PangoFontDescription* description(const engine::font& font);

private:
    struct free_description {
        void operator()(PangoFontDescription* d) const;
    };
    using owned = std::unique_ptr<PangoFontDescription, free_description>;

    void check_installed(const std::string& face, const std::string& family,
                         const PangoFontDescription* wanted);

    PangoContext* context_;
    std::map<std::string, owned, std::less<>> descriptions_;
    std::set<std::string, std::less<>> checked_families_;
};

} // namespace platform::render

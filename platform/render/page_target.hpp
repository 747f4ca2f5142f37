#pragma once

#include "platform/render/units.hpp"

using cairo_t = struct _cairo;

namespace platform::render {

/// Where drawn pages go: a PDF file, a print stream, a recording that is replayed to both.
class page_target {
public:
    virtual ~page_target() = default;
    /// Starts a page of `size` (points) and returns the context to draw it on: user units are
    /// points, the origin is the page's top left corner. Valid until `end_page`.
    virtual cairo_t* begin_page(const page_size& size) = 0;
    /// Completes the page begun last.
    virtual void end_page() = 0;
};

} // namespace platform::render

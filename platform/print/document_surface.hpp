#pragma once

#include "platform/render/page_target.hpp"
#include "platform/render/units.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using cairo_surface_t = struct _cairo_surface;

namespace platform::print {

enum class document_format { pdf, postscript };

/// A PDF or PostScript document written through a sink as cairo produces it. Pages are added
/// as recordings, so one drawing serves several documents.
class document_surface {
public:
    /// Takes the next bytes of the document; false stops the document with a write error.
    using sink = std::function<bool(const unsigned char*, std::size_t)>;

    /// `title` goes into the document's metadata (PDF) or header comments (PostScript).
    document_surface(document_format format, sink output, std::string_view title);
    /// Completes whatever cairo still holds through the sink, which may refuse it.
    ~document_surface();
    document_surface(const document_surface&) = delete;
    document_surface& operator=(const document_surface&) = delete;

    /// Replays `recording` as the next page, of `size` points.
    void add_page(cairo_surface_t* recording, const render::page_size& size);
    /// A PDF outline entry at the top level pointing to page `page` (from 1). PostScript has
    /// no outline; nothing happens there.
    void add_outline(std::string_view title, long page);
    /// Completes the document. false, with error(), when cairo or the sink failed.
    bool finish();

    long pages() const { return pages_; }
    /// cairo's account of a failure; empty while all is well.
    std::string error() const;

private:
    document_format format_;
    sink output_;
    cairo_surface_t* surface_ = nullptr;
    long pages_ = 0;
};

/// Fans each drawn page out to several documents: the page is recorded once and replayed
/// into each, then dropped, so memory holds one page however long the job.
class page_fanout : public render::page_target {
public:
    explicit page_fanout(std::vector<document_surface*> documents);
    ~page_fanout() override;
    page_fanout(const page_fanout&) = delete;
    page_fanout& operator=(const page_fanout&) = delete;

    cairo_t* begin_page(const render::page_size& size) override;
    void end_page() override;

    /// Pages completed so far.
    long pages() const { return pages_; }

private:
    void drop_page();

    std::vector<document_surface*> documents_;
    cairo_surface_t* recording_ = nullptr;
    cairo_t* cr_ = nullptr;
    render::page_size size_;
    long pages_ = 0;
};

} // namespace platform::print

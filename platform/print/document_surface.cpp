/*
 * Wraps a cairo PDF or PostScript stream surface whose bytes go straight to a caller's sink. A
 * page_fanout draws each page once into a recording surface and replays it into every document.
 * The drawing code draws on the context that begin_page returns. end_page hands the recording to
 * each document's add_page, which sets that page's size and paints it, and then frees the
 * recording before the next page.
 */
#include "platform/print/document_surface.hpp"

#include "platform/render/render_error.hpp"
#include "platform/render/text_painter.hpp"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>
#include <utility>

namespace platform::print {

namespace {

// The closure is the surface's own output_ member, so a document_surface must stay where it was
// built. A sink that answers false becomes a cairo write error, which stays on the surface and
// shows in finish and error.
cairo_status_t write_to_sink(void* closure, const unsigned char* data, unsigned int length) {
    const auto& output = *static_cast<const document_surface::sink*>(closure);
    return output(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// DSC header lines are limited to 255 characters.
std::string dsc_title(std::string_view title) {
    std::string text = render::printable_line(title);
    // 200 characters plus the 11 of "%%Title: (" and ")" stays under the 255 limit.
    if (text.size() > 200) {
        text.resize(200);
    }
    return "%%Title: (" + text + ")";
}

} // namespace

document_surface::document_surface(document_format format, sink output, std::string_view title)
    : format_(format), output_(std::move(output)) {
    // This size only starts the stream; add_page sets each page's real size before the page is
    // drawn.
    const render::page_size start = render::letter(render::orientation::portrait);
    surface_ = format_ == document_format::pdf
                   ? cairo_pdf_surface_create_for_stream(write_to_sink, &output_, start.width,
                                                         start.height)
                   : cairo_ps_surface_create_for_stream(write_to_sink, &output_, start.width,
                                                        start.height);
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        // The reason is copied before the failed surface is destroyed.
        const std::string why = cairo_status_to_string(cairo_surface_status(surface_));
        cairo_surface_destroy(surface_);
        throw render::render_error("cannot start a print document: " + why);
    }
    if (format_ == document_format::pdf) {
        cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE,
                                       render::printable_line(title).c_str());
    } else {
        cairo_ps_surface_dsc_comment(surface_, dsc_title(title).c_str());
    }
}

document_surface::~document_surface() {
    cairo_surface_destroy(surface_);
}

void document_surface::add_page(cairo_surface_t* recording, const render::page_size& size) {
    if (format_ == document_format::pdf) {
        cairo_pdf_surface_set_size(surface_, size.width, size.height);
    } else {
        cairo_ps_surface_set_size(surface_, size.width, size.height);
        // Printers and filters that read the comments turn the sheet accordingly.
        cairo_ps_surface_dsc_begin_page_setup(surface_);
        // A page wider than it is high is landscape; a square page is declared portrait, like a
        // tall one.
        cairo_ps_surface_dsc_comment(surface_, size.width > size.height
                                                   ? "%%PageOrientation: Landscape"
                                                   : "%%PageOrientation: Portrait");
    }
    // Each page gets a fresh context: it paints the recording at the origin, then emits the page.
    cairo_t* cr = cairo_create(surface_);
    cairo_set_source_surface(cr, recording, 0, 0);
    cairo_paint(cr);
    cairo_show_page(cr);
    cairo_destroy(cr);
    ++pages_;
}

void document_surface::add_outline(std::string_view title, long page) {
    // Outline pages count from 1; page 0 or below is ignored rather than passed to cairo.
    if (format_ != document_format::pdf || page < 1) {
        return;
    }
    const std::string link = "page=" + std::to_string(page);
    cairo_pdf_surface_add_outline(surface_, CAIRO_PDF_OUTLINE_ROOT,
                                  render::printable_line(title).c_str(), link.c_str(),
                                  CAIRO_PDF_OUTLINE_FLAG_OPEN);
}

bool document_surface::finish() {
    // Finishing flushes the remaining bytes through the sink, so a sink failure at this point
    // still shows in the status.
    cairo_surface_finish(surface_);
    return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
}

std::string document_surface::error() const {
    const cairo_status_t status = cairo_surface_status(surface_);
    return status == CAIRO_STATUS_SUCCESS ? std::string() : cairo_status_to_string(status);
}

page_fanout::page_fanout(std::vector<document_surface*> documents)
    : documents_(std::move(documents)) {}

page_fanout::~page_fanout() {
    drop_page();
}

cairo_t* page_fanout::begin_page(const render::page_size& size) {
    // A page left unfinished by an error in its drawing is not part of the job.
    drop_page();
    size_ = size;
    const cairo_rectangle_t extents{0, 0, size.width, size.height};
    recording_ = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    cr_ = cairo_create(recording_);
    return cr_;
}

void page_fanout::end_page() {
    // end_page without a begun page, or after a dropped one, does nothing and counts no page.
    if (recording_ == nullptr) {
        return;
    }
    // The drawing context is destroyed first, so nothing draws on the recording while it is
    // replayed.
    cairo_destroy(std::exchange(cr_, nullptr));
    for (document_surface* document : documents_) {
        document->add_page(recording_, size_);
    }
    drop_page();
    // A page is counted only after every document has taken it, and also when there are no
    // documents.
    ++pages_;
}

void page_fanout::drop_page() {
    if (cr_ != nullptr) {
        cairo_destroy(std::exchange(cr_, nullptr));
    }
    if (recording_ != nullptr) {
        cairo_surface_destroy(std::exchange(recording_, nullptr));
    }
}

} // namespace platform::print

/*
 * Ties one print job's targets together. open builds a CUPS stream with a PostScript document
 * unless the destination is "none", and a PDF document over an archive file when a folder is set,
 * then joins both under one page_fanout. print renders a view through that fanout into every
 * document at once. close finishes each document and its target in turn and reports each outcome
 * separately. The open_job lives on the heap, so the sinks' raw pointers into its members stay
 * valid until it is destroyed.
 */
#include "platform/print/print_job.hpp"

#include "platform/print/archive_file.hpp"
#include "platform/print/cups_stream.hpp"
#include "platform/print/document_surface.hpp"
#include "platform/render/view_renderer.hpp"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <utility>

namespace platform::print {

namespace {

// Only the given text has its case folded, and it is compared with the lowercase literal. Lengths
// must match, so "None" counts but "none " does not.
bool is_none(std::string_view destination) {
    constexpr std::string_view none = "none";
    return std::equal(
        destination.begin(), destination.end(), none.begin(), none.end(),
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

datetime workstation_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // A leap second reads as the second before it.
    return make_datetime(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                         static_cast<unsigned>(local.tm_mday), local.tm_hour, local.tm_min,
                         std::min(local.tm_sec, 59))
        .value_or(datetime{});
}

// One counter serves every print_job in the process and only a successful open advances it, so
// numbers go 1, 2, 3 across jobs.
long next_job_number() {
    static long last = 0;
    return ++last;
}

} // namespace

// Members are destroyed in reverse order: the documents (whose last bytes may still flow
// into their sinks) go before the CUPS stream and the archive file they write to.
struct print_job::open_job {
    std::string name;
    std::optional<cups_stream> cups;
    std::optional<archive_file> archive;
    std::unique_ptr<document_surface> postscript;
    std::unique_ptr<document_surface> pdf;
    std::unique_ptr<page_fanout> fanout;
    render::view_renderer renderer;
};

print_job::print_job(job_settings settings) : settings_(std::move(settings)) {}

print_job::~print_job() {
    if (job_ && job_->cups) {
        // Abandoning before the members are destroyed matters. The PostScript surface flushes when
        // destroyed, and a cups_stream that is done refuses those bytes instead of creating a job
        // for them.
        job_->cups->abandon();
    }
}

bool print_job::is_open() const {
    return job_ != nullptr;
}

long print_job::pages() const {
    return job_ ? job_->fanout->pages() : 0;
}

long print_job::open(const std::string& name) {
    if (job_) {
        return -1;
    }
    auto job = std::make_unique<open_job>();
    job->name = name;
    std::vector<document_surface*> documents;
    if (!is_none(settings_.destination)) {
        job->cups.emplace(settings_.destination, name);
        job->postscript = std::make_unique<document_surface>(
            document_format::postscript,
            [stream = &*job->cups](const unsigned char* data, std::size_t size) {
                return stream->write(data, size);
            },
            name);
        documents.push_back(job->postscript.get());
    }
    if (!settings_.pdf_directory.empty()) {
        job->archive.emplace(settings_.pdf_directory, settings_.archive_day, name);
        // An archive that failed to prepare gets no PDF document; close reports its error.
        if (job->archive->ok()) {
            job->pdf = std::make_unique<document_surface>(
                document_format::pdf,
                [file = &*job->archive](const unsigned char* data, std::size_t size) {
                    return file->write(data, size);
                },
                name);
            documents.push_back(job->pdf.get());
        }
    }
    job->fanout = std::make_unique<page_fanout>(std::move(documents));
    job_ = std::move(job);
    // A job number is drawn only after every step above has succeeded; if building a document
    // throws, the job stays closed and uses no number.
    return next_job_number();
}

long print_job::print(const engine::datastore& view, std::string_view outline) {
    if (!job_) {
        return -1;
    }
    // Taken before rendering, so with 3 pages already printed the outline entry points at page 4.
    const long first_page = job_->fanout->pages() + 1;
    const long printed =
        job_->renderer.render(view, *job_->fanout, {settings_.today.value_or(workstation_now())});
    if (!outline.empty() && job_->pdf) {
        job_->pdf->add_outline(outline, first_page);
    }
    return printed;
}

delivery print_job::close() {
    delivery result;
    if (!job_) {
        result.error = "the print job is not open";
        return result;
    }
    // Moving the job out closes it whatever happens below; its members are destroyed on return,
    // after every outcome has been read.
    const std::unique_ptr<open_job> job = std::move(job_);
    result.pages = job->fanout->pages();
    constexpr const char* no_pages = "the job has no pages";

    if (job->cups) {
        cups_stream& cups = *job->cups;
        result.cups = target_status::failed;
        if (result.pages == 0) {
            // With no pages the stream never began. Abandoning it first keeps the surface's flush
            // on destruction from opening an empty job.
            cups.abandon();
            result.cups_error = no_pages;
        } else if (!job->postscript->finish()) {
            result.cups_error =
                cups.error().empty() ? "PostScript: " + job->postscript->error() : cups.error();
            cups.abandon();
        } else if (!cups.finish()) {
            result.cups_error = cups.error();
        } else {
            result.cups = target_status::delivered;
        }
        result.cups_destination = cups.destination();
        result.cups_job_id = cups.job_id();
    }

    if (job->archive) {
        archive_file& archive = *job->archive;
        result.archive = target_status::failed;
        if (!archive.ok()) {
            result.archive_error = archive.error();
        } else if (result.pages == 0) {
            archive.discard();
            result.archive_error = no_pages;
        } else if (!job->pdf->finish()) {
            // Same choice as for CUPS: the archive's own error when the archive is the cause,
            // cairo's otherwise.
            result.archive_error = archive.ok() ? "PDF: " + job->pdf->error() : archive.error();
            archive.discard();
        } else if (auto path = archive.publish()) {
            result.archive = target_status::delivered;
            result.archive_path = std::move(*path);
        } else {
            result.archive_error = archive.error();
        }
    }

    if (!result.delivered()) {
        // The message says no target was set only when neither was requested; otherwise every
        // requested target failed.
        result.error = job->cups || job->archive
                           ? "the job reached neither the printer nor the PDF archive"
                           : "the job has no target: no printer destination and no PDF folder";
    }
    return result;
}

} // namespace platform::print

#pragma once

#include "platform/engine/datastore.hpp"
#include "platform/values/datetime.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::print {

/// Where a job goes when it is closed.
struct job_settings {
    /// The CUPS destination: a destination name; empty for the system default destination;
    /// "none" (any case) for no CUPS delivery at all.
    std::string destination;
    /// The archive folder; empty for no archive copy.
    std::filesystem::path pdf_directory;
    /// The day that names the archive file (the database's date).
    date archive_day{};
    /// What today() shows on the pages; nullopt for the workstation's clock at the moment
    /// each report view is printed.
    std::optional<datetime> today;
};

/// How one target of a job fared.
enum class target_status {
    not_requested, ///< the settings ask for no delivery there
    delivered,
    failed,
};

/// The outcome of closing a job. A job is delivered when at least one target got it.
struct delivery {
    target_status cups = target_status::not_requested;
    std::string cups_destination; ///< the destination that took (or refused) the job
    int cups_job_id = 0;          ///< the scheduler's job number; 0 when no job was made
    std::string cups_error;       ///< why CUPS delivery failed

    target_status archive = target_status::not_requested;
    std::filesystem::path archive_path; ///< the archive file written
    std::string archive_error;          ///< why the archive copy failed

    long pages = 0;    ///< pages in the job
    std::string error; ///< a failure of the job as a whole (not open, no target, no pages)

    bool delivered() const {
        return cups == target_status::delivered || archive == target_status::delivered;
    }
};

/// One print job: report views printed into it, each from a new page, form one document that
/// closing delivers to CUPS (as PostScript, US Letter, titled with the job name) and/or to a
/// PDF in the archive folder ("yyyy-mm-dd <job name>.pdf", never overwriting). Pages are
/// drawn once and streamed: memory holds the page being drawn, not the job.
///
/// A job destroyed while open — abandoned by a runtime error — is cancelled: nothing reaches
/// CUPS and no archive file remains.
class print_job {
public:
    explicit print_job(job_settings settings);
    ~print_job();
    print_job(const print_job&) = delete;
    print_job& operator=(const print_job&) = delete;

    /// Opens the job under `name` and returns its number (1, 2, ... within the process); -1
    /// when this job is open already. A target that cannot be prepared (an archive folder
    /// that cannot be written) is reported by `close`; the job still opens.
    long open(const std::string& name);

    /// Prints `view` from a new page, page() and pageCount() counting its own pages. With an
    /// `outline` title, the archived PDF gets an outline entry of that title for the view's
    /// first page. The pages printed, or -1 when the job is not open. Throws
    /// render::render_error (a font that is not installed, a drawing failure) and whatever the
    /// view throws for a broken definition; the job then stays open, without the failed view's
    /// unfinished page.
    long print(const engine::datastore& view, std::string_view outline = {});

    /// Closes the job and delivers it. Never throws for a delivery failure: the result says
    /// what reached which target.
    delivery close();

    bool is_open() const;
    /// Pages printed into the open job so far.
    long pages() const;

private:
    struct open_job;
    job_settings settings_;
    std::unique_ptr<open_job> job_;
};

} // namespace platform::print

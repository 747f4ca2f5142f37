#include "app/print_jobs.hpp"

#include "app/globals.hpp"
#include "app/settings_file.hpp"
#include "lookups/f_getsystemdate.hpp"
#include "platform/print/print_job.hpp"

#include <map>
#include <memory>

namespace {

// Open jobs by number. A job still here when the program ends was abandoned by a runtime
// error: destroying it cancels it.
std::map<long, std::unique_ptr<platform::print::print_job>>& open_jobs() {
    static std::map<long, std::unique_ptr<platform::print::print_job>> jobs;
    return jobs;
}

} // namespace

long print_open(const std::string& name, const std::optional<platform::datetime>& clock) {
    platform::print::job_settings settings;
    settings.destination = profile_string(gs_ini_file, "printing", "destination", "");
    settings.pdf_directory = profile_string(gs_ini_file, "printing", "pdfdirectory", "");
    // The archive is filed by the database's date and the pages carry its time, like
    // everything else in the run.
    settings.archive_day = platform::date_of(clock.value_or(workstation_now()));
    settings.today = clock;
    auto job = std::make_unique<platform::print::print_job>(std::move(settings));
    const long number = job->open(name);
    open_jobs().emplace(number, std::move(job));
    return number;
}

int print_report(long job, const platform::engine::datastore& view, const std::string& outline) {
    const auto found = open_jobs().find(job);
    if (found == open_jobs().end()) {
        return -1;
    }
    return found->second->print(view, outline) < 0 ? -1 : 1;
}

int print_close(long job) {
    const auto found = open_jobs().find(job);
    if (found == open_jobs().end()) {
        return -1;
    }
    const platform::print::delivery result = found->second->close();
    open_jobs().erase(found);
    return result.delivered() ? 1 : -1;
}

void abandon_print_jobs() {
    open_jobs().clear();
}

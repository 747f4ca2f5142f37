#pragma once

#include <cstddef>
#include <string>

using http_t = struct _http_s;
using cups_dest_t = struct cups_dest_s;
using cups_dinfo_t = struct _cups_dinfo_s;

namespace platform::print {

/// One PostScript document streamed into a CUPS job, without a file of our own. The job is
/// created at the first chunk, so nothing reaches the scheduler before there is something to
/// print; a job that is abandoned after that is cancelled, never left half-delivered.
class cups_stream {
public:
    /// `destination`: a destination name, or empty for the system default destination. The
    /// job's title is `title`; it asks for US Letter media. The scheduler is the one libcups
    /// chooses (CUPS_SERVER, client.conf, the local default).
    cups_stream(std::string destination, std::string title);
    /// Cancels a job that was begun and not finished.
    ~cups_stream();
    cups_stream(const cups_stream&) = delete;
    cups_stream& operator=(const cups_stream&) = delete;

    /// Sends the next chunk of the document, creating the job first when needed. false when
    /// the job cannot be created or the scheduler refuses the data; error() says why and
    /// the job is cancelled. Always false after `abandon`.
    bool write(const unsigned char* data, std::size_t size);
    /// Ends the document. true when the scheduler accepted the whole job; otherwise the job is
    /// cancelled and error() says why.
    bool finish();
    /// Cancels what was begun; later writes are refused.
    void abandon();

    /// The scheduler's job number (kept after a cancel); 0 before the job exists.
    int job_id() const { return job_id_; }
    /// The destination the job went to ("" before the job exists).
    const std::string& destination() const { return resolved_; }
    /// Why the job failed; empty while it has not.
    const std::string& error() const { return error_; }

private:
    bool begin();
    void fail(const std::string& what);
    void cancel();
    void release();

    std::string wanted_;
    std::string title_;
    std::string resolved_;
    std::string error_;
    http_t* http_ = nullptr;
    cups_dest_t* dest_ = nullptr;
    cups_dinfo_t* info_ = nullptr;
    int job_id_ = 0;
    bool document_open_ = false;
    bool cancelled_ = false;
    bool done_ = false;
};

} // namespace platform::print

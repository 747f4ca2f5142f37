/*
 * Streams one PostScript document into a CUPS job that the first write creates. begin connects,
 * finds the destination and its capabilities, creates a US Letter job and opens its one document,
 * and each write sends raw data on that connection. finish closes the document and frees the
 * handles. Every failure goes through fail, which keeps the first reason and cancels. The flags
 * document_open_, cancelled_ and done_ decide what cancel must undo and which writes are refused.
 */
#include "platform/print/cups_stream.hpp"

#include <cerrno>
#include <cstring>
#include <cups/cups.h>
#include <utility>

namespace platform::print {

namespace {

// A scheduler that does not answer within this long is as good as absent; the run must end.
constexpr int connect_timeout_ms = 30000;

// Falls back to a fixed text so that a failure message never ends in an empty reason.
std::string last_cups_error() {
    const char* text = cupsLastErrorString();
    return text != nullptr && *text != '\0' ? text : "no reason given";
}

} // namespace

cups_stream::cups_stream(std::string destination, std::string title)
    : wanted_(std::move(destination)), title_(std::move(title)) {}

// A finished job is left alone; any other is cancelled before the handles are freed, and cancel
// ignores a job that was never created.
cups_stream::~cups_stream() {
    if (!done_) {
        cancel();
    }
    release();
}

bool cups_stream::begin() {
    const char* server = cupsServer();
    int cancelled = 0;
    // Makes a blocking connection to the scheduler libcups is configured for, and gives up after
    // connect_timeout_ms.
    http_ = httpConnect2(server, ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                         connect_timeout_ms, &cancelled);
    if (http_ == nullptr) {
        fail(std::string("cannot reach the print scheduler at ") + server + ": " +
             std::strerror(errno));
        return false;
    }
    // A null name asks libcups for the default destination.
    dest_ = cupsGetNamedDest(http_, wanted_.empty() ? nullptr : wanted_.c_str(), nullptr);
    if (dest_ == nullptr) {
        fail(wanted_.empty() ? "the print scheduler has no default destination"
                             : "the print scheduler has no destination \"" + wanted_ + "\"");
        return false;
    }
    resolved_ = dest_->name;
    info_ = cupsCopyDestInfo(http_, dest_);
    if (info_ == nullptr) {
        fail("cannot read the capabilities of destination \"" + resolved_ +
             "\": " + last_cups_error());
        return false;
    }
    cups_option_t* options = nullptr;
    int count = cupsAddOption(CUPS_MEDIA, CUPS_MEDIA_LETTER, 0, &options);
    const ipp_status_t created =
        cupsCreateDestJob(http_, dest_, info_, &job_id_, title_.c_str(), count, options);
    // Statuses up to IPP_STATUS_OK_CONFLICTING count as success. job_id_ is reset to 0 so that the
    // cancel inside fail finds no job to cancel.
    if (created > IPP_STATUS_OK_CONFLICTING || job_id_ <= 0) {
        cupsFreeOptions(count, options);
        job_id_ = 0;
        fail("destination \"" + resolved_ + "\" refused the job: " + last_cups_error());
        return false;
    }
    const http_status_t started = cupsStartDestDocument(
        http_, dest_, info_, job_id_, title_.c_str(), CUPS_FORMAT_POSTSCRIPT, count, options, 1);
    cupsFreeOptions(count, options);
    if (started != HTTP_STATUS_CONTINUE) {
        fail("destination \"" + resolved_ + "\" refused the document: " + last_cups_error());
        return false;
    }
    document_open_ = true;
    return true;
}

bool cups_stream::write(const unsigned char* data, std::size_t size) {
    // Nothing is retried after a failure or once done, so a later chunk cannot recreate a job.
    if (done_ || !error_.empty()) {
        return false;
    }
    if (!document_open_ && !begin()) {
        return false;
    }
    if (cupsWriteRequestData(http_, reinterpret_cast<const char*>(data), size) !=
        HTTP_STATUS_CONTINUE) {
        fail("sending the job to destination \"" + resolved_ + "\" failed: " + last_cups_error());
        return false;
    }
    return true;
}

bool cups_stream::finish() {
    if (done_ || !error_.empty()) {
        return false;
    }
    if (!document_open_) {
        fail("the job has no pages");
        return false;
    }
    // Cleared before finishing so that, if the scheduler then rejects the job, cancel sends its
    // request on this connection instead of dropping it as a half-sent document.
    document_open_ = false;
    const ipp_status_t status = cupsFinishDestDocument(http_, dest_, info_);
    if (status > IPP_STATUS_OK_CONFLICTING) {
        fail("destination \"" + resolved_ + "\" did not accept the job: " + last_cups_error());
        return false;
    }
    done_ = true;
    release();
    return true;
}

void cups_stream::abandon() {
    if (!done_) {
        cancel();
        done_ = true;
    }
    // Keeps the reason of an earlier failure rather than replacing it.
    if (error_.empty()) {
        error_ = "the job was abandoned";
    }
    release();
}

void cups_stream::fail(const std::string& what) {
    if (error_.empty()) {
        error_ = what;
    }
    // cancel skips a job that does not exist yet or was already cancelled, so fail may be called
    // from any stage.
    cancel();
}

void cups_stream::cancel() {
    // cancelled_ allows at most one cancel request per job, whichever of fail, abandon or the
    // destructor gets here first.
    if (job_id_ <= 0 || cancelled_) {
        return;
    }
    cancelled_ = true;
    if (document_open_) {
        // Dropping the connection in the middle of the document discards it: the scheduler
        // never sees a complete document, so nothing of it can print before the cancel.
        httpClose(http_);
        document_open_ = false;
        int cancelled = 0;
        http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                             connect_timeout_ms, &cancelled);
    }
    // If the reconnect failed, http_ is null and no cancel request goes out.
    if (http_ != nullptr) {
        cupsCancelDestJob(http_, dest_, job_id_);
    }
}

void cups_stream::release() {
    if (info_ != nullptr) {
        cupsFreeDestInfo(info_);
        info_ = nullptr;
    }
    if (dest_ != nullptr) {
        // cupsGetNamedDest returned a single destination, hence the count of 1.
        cupsFreeDests(1, dest_);
        dest_ = nullptr;
    }
    if (http_ != nullptr) {
        httpClose(http_);
        http_ = nullptr;
    }
}

} // namespace platform::print

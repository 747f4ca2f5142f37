#pragma once

/// Exit statuses of the report program. Nothing is printed on the terminal, so the status is
/// the only word a scheduler gets.
enum exit_status : int {
    exit_delivered = 0,       ///< the run completed and its print job was delivered
    exit_logon_failed = 1,    ///< the database refused the log-on; nothing was printed
    exit_delivery_failed = 2, ///< the print job reached neither the printer nor the archive
    exit_runtime_error = 3,   ///< a runtime error stopped the run; no job was delivered
    exit_not_run = 4,         ///< the report kind was not recognised; nothing was printed
    /// The discrepancy list could not be read: the blank report was printed and delivered, but
    /// it does not mean that there was no discrepancy.
    exit_list_unreadable = 5,
};

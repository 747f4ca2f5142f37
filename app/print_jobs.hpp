#pragma once

#include "platform/engine/datastore.hpp"

#include <optional>
#include <string>

// The print operations of the program: a job is opened under a name, report views are
// printed into it (each starting on a new page), and closing it delivers it — to the CUPS
// destination and/or the PDF archive that section [printing] of the settings file names.
// A job left open when the program stops on a runtime error is abandoned, never delivered.

/// Opens a job; its number (1 or more). `clock` is the database's time at opening: it dates the
/// archive file and is the printing time the pages show (the workstation's clock when null).
long print_open(const std::string& name, const std::optional<platform::datetime>& clock);

/// Prints a report view into an open job, starting on a new page, under an outline entry of
/// the archived PDF. 1, or -1 for a job that is not open.
int print_report(long job, const platform::engine::datastore& view, const std::string& outline);

/// Closes and delivers the job. 1 when it reached at least one target, -1 when it reached
/// none (or the job was not open).
int print_close(long job);

/// Cancels every job still open: what a runtime error left unfinished is never delivered.
void abandon_print_jobs();

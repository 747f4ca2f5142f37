#pragma once

#include "platform/engine/definition.hpp"

/// The discrepancy list: the discrepant events of a report window with their resolution.
/// Retrieval arguments dtt_begin, dtt_end (datetimes, both bounds inclusive).
platform::engine::definition dtb_discrepancy_definition();

/// Makes "dtb_discrepancy" loadable by name. Safe to call any number of times.
void register_dtb_discrepancy();

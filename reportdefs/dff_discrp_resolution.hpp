#pragma once

#include "platform/engine/definition.hpp"

/// The resolution detail of one discrepant event: supply position, supply, patient, room,
/// counts and resolution. Retrieval argument l_cntvar_key (number), the discrepant event's key.
platform::engine::definition dff_discrp_resolution_definition();

/// Makes "dff_discrp_resolution" loadable by name. Safe to call any number of times.
void register_dff_discrp_resolution();

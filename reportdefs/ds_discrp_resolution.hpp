#pragma once

#include "platform/engine/datastore.hpp"

/// The data set of one discrepancy's resolution detail, bound to "dff_discrp_resolution".
class ds_discrp_resolution : public platform::engine::datastore {
public:
    /// Runs the constructor event: binds the definition unless it is bound already.
    ds_discrp_resolution();
};

#pragma once

#include "platform/engine/datastore.hpp"

/// The data set of the discrepancy list, bound to "dtb_discrepancy". The owner binds the
/// session (settransobject) before retrieving.
class ds_discrepancy : public platform::engine::datastore {
public:
    /// Runs the constructor event: binds the definition unless it is bound already.
    ds_discrepancy();
};

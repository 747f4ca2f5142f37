#pragma once

#include "platform/engine/datastore.hpp"
#include "platform/values/datetime.hpp"

#include <optional>
#include <string>
#include <string_view>

/// Makes "dtb_prevaccess_w_hdr" and "dtb_prevaccess_w_hdr_41" known to the report engine.
/// Safe to call any number of times; the first call registers them.
void register_prevaccess_definitions();

/// The definition the slice data set uses for a database schema version: the 4.1 variant when
/// the version's first three characters are "4.1", the main one otherwise, also for a null or
/// empty version.
std::string prevaccess_definition_for(std::optional<std::string_view> dbversion);

/// The data set that runs one slice of the previous-access search. Its definition is fixed at
/// construction from the global `gs_dbversion`. The owner binds the session with
/// `settransobject`, as for any data store.
class ds_prev_access : public platform::engine::datastore {
public:
    /// The constructor event: picks the definition for `gs_dbversion`, assigning it only when
    /// `dataobject` holds another name. Throws what loading a definition throws.
    ds_prev_access();

    using platform::engine::datastore::retrieve;

    /// The accesses of one storage position strictly between 00:00:00 of `adt_end_date` and
    /// `adt_event`: the number of rows, or -1 on a database error (no rows then). A null key
    /// matches nothing. Virtual so that an owner's tests can watch the slices asked for.
    virtual long retrieve(std::optional<long> al_logpos, std::optional<long> al_contkey,
                          std::optional<long> al_spkey, std::optional<long> al_physpos,
                          std::optional<platform::datetime> adt_event,
                          std::optional<platform::date> adt_end_date);
};

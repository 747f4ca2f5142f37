#pragma once

#include "platform/engine/definition.hpp"

/// "dtb_prevaccess_w_hdr_41", the previous-access report for a version 4.1 database, which
/// has no PHYSICALPOSITION table and no EVENT.PHYSICALPOSITIONKEY column. It keeps the
/// accesses by logical position, by supply position key (type 255) and by physical position on
/// type-11 controllers; the status-37 accesses recorded against a physical position only
/// cannot exist there. Same arguments, result columns (the physical position description
/// always null), computed fields and layout as "dtb_prevaccess_w_hdr", so its rows move into
/// a report view of that definition.
platform::engine::definition dtb_prevaccess_w_hdr_41_definition();

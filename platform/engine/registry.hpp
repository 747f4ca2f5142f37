#pragma once

#include "platform/engine/definition.hpp"

#include <functional>
#include <memory>
#include <string>

namespace platform::engine {

class compiled_definition;

/// Makes a definition known by its name, so that assigning the name to a data store's
/// `dataobject` loads it. The maker runs once, at the first load; its expressions are parsed
/// then (a malformed one throws expression_error from that load).
void register_definition(const std::string& name, std::function<definition()> maker);

/// The loaded definition of that name (names compared without regard to case). Throws
/// engine_error for an unknown name.
std::shared_ptr<const compiled_definition> load_definition(const std::string& name);

} // namespace platform::engine

#pragma once

#include "platform/engine/expression_node.hpp"

#include <cstddef>
#include <string_view>

namespace platform::engine {

/// A function of the expression language: its name as written in the documentation, how many
/// arguments it takes and how it is evaluated.
struct function_info {
    std::string_view name;
    std::size_t min_args;
    std::size_t max_args;
    operation op;     ///< operation::call, or the special form (if, isNull) it stands for
    builtin function; ///< operation::call only
};

/// The function of that name, compared without regard to case; nullptr when there is none.
const function_info* find_function(std::string_view name);

/// The kind of a value as a user would name it ("number", "text", ...), for error messages.
std::string_view kind_name(const value& v);

} // namespace platform::engine

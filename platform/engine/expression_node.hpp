#pragma once

#include "platform/engine/expression.hpp"

#include <cstddef>
#include <memory>
#include <vector>

namespace platform::engine {

/// What a node of a parsed expression does.
enum class operation {
    constant,
    field,
    negate,
    logical_not,
    add,
    subtract,
    multiply,
    divide,
    equal,
    not_equal,
    less,
    less_equal,
    greater,
    greater_equal,
    logical_and,
    logical_or,
    choose,  ///< if(condition, when true, when false): only the taken branch is evaluated
    is_null, ///< the one function that looks at a null instead of passing it on
    call,    ///< any other function: null arguments give null without calling it
};

/// A built-in function, called with its evaluated, non-null arguments.
using builtin = value (*)(const value* args, std::size_t count, const row_scope& scope);

struct expression::node {
    operation op = operation::constant;
    std::size_t position = 1; ///< 1-based character position of the node in the text
    value constant;           ///< operation::constant
    std::size_t field = 0;    ///< operation::field: the resolver's index
    builtin function = nullptr;
    std::string_view function_name; ///< operation::call, for error messages
    std::vector<std::unique_ptr<const node>> operands;
};

} // namespace platform::engine

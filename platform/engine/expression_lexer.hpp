#pragma once

#include "platform/values/decimal.hpp"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::engine {

enum class token_kind {
    number,
    text,
    name,
    left_paren,
    right_paren,
    comma,
    plus,
    minus,
    star,
    slash,
    equal,
    not_equal,
    less,
    less_equal,
    greater,
    greater_equal,
    end,
};

struct token {
    token_kind kind = token_kind::end;
    std::size_t offset = 0; ///< byte offset of the token's first character in the text
    std::string text;       ///< a name as written, or a string literal with escapes resolved
    decimal number;
};

/// A malformed piece of expression text at a byte offset; the parser turns it into an
/// expression_error that names the definition and field.
struct syntax_problem : std::runtime_error {
    syntax_problem(std::size_t at, const std::string& message)
        : std::runtime_error(message), offset(at) {}
    std::size_t offset;
};

/// Splits expression text into tokens, ending with one token_kind::end. Strings take single
/// or double quotes; inside them "~" escapes the next character ("~'" a quote, "~~" a tilde,
/// "~t" a tab, "~n" a line feed, "~r" a carriage return). Numbers are plain decimals with an
/// optional exponent and keep their exact digits. Throws syntax_problem.
std::vector<token> tokenize(std::string_view text);

} // namespace platform::engine

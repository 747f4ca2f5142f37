/*
 * Turns expression text into tokens in one pass from left to right. Blanks are skipped, then the
 * first character picks a number, name, quoted string or operator, and each token records its byte
 * offset for error messages. Numbers are parsed to decimals at once, so a literal out of range
 * fails here with a syntax_problem at its start. The list always ends with an end token whose
 * offset is the text's length.
 */
#include "platform/engine/expression_lexer.hpp"

namespace platform::engine {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_name_start(char c) {
    // ASCII only: outside a string, a non-ASCII byte falls through to the unexpected-character
    // error.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool is_name_char(char c) {
    return is_name_start(c) || is_digit(c);
}

// Reads digits, an optional fraction, then an optional exponent; the scan stops at a second '.',
// so "1.2.3" gives the numbers 1.2 and .3.
std::size_t scan_number(std::string_view text, std::size_t i) {
    while (i < text.size() && is_digit(text[i])) {
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) {
            ++i;
        }
    }
    // An exponent only when digits follow, so that "2e" stays a number and a name.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // "1.5e+3" consumes the whole exponent; with "2e" or "2e+" no digit follows, and i stays
        // before the 'e'.
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            ++j;
        }
        if (j < text.size() && is_digit(text[j])) {
            while (j < text.size() && is_digit(text[j])) {
                ++j;
            }
            i = j;
        }
    }
    return i;
}

char escaped(char c) {
    switch (c) {
    case 't':
        return '\t';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    // Any other escaped character stands for itself, which is how "~'" gives a quote and "~~" a
    // tilde.
    default:
        return c;
    }
}

} // namespace

std::vector<token> tokenize(std::string_view text) {
    std::vector<token> tokens;
    std::size_t i = 0;
    while (true) {
        while (i < text.size() &&
               (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) {
            ++i;
        }
        token t;
        t.offset = i;
        // The end token is pushed even for an empty or all-blank text, so the parser always has a
        // token to look at.
        if (i == text.size()) {
            tokens.push_back(std::move(t));
            return tokens;
        }
        const char c = text[i];
        // A leading '.' starts a number only when a digit follows, as in ".5".
        if (is_digit(c) || (c == '.' && i + 1 < text.size() && is_digit(text[i + 1]))) {
            const std::size_t end = scan_number(text, i);
            const auto parsed = decimal::parse(text.substr(i, end - i));
            if (!parsed) {
                throw syntax_problem(i, "number out of range");
            }
            t.kind = token_kind::number;
            t.number = *parsed;
            i = end;
        } else if (is_name_start(c)) {
            std::size_t end = i;
            while (end < text.size() && is_name_char(text[end])) {
                ++end;
            }
            t.kind = token_kind::name;
            t.text = std::string(text.substr(i, end - i));
            i = end;
        } else if (c == '\'' || c == '"') {
            std::size_t j = i + 1;
            for (;; ++j) {
                if (j >= text.size()) {
                    throw syntax_problem(i, "string without its closing quote");
                }
                if (text[j] == c) {
                    break;
                }
                // A '~' before the closing quote escapes it, so the string goes on; a '~' as the
                // very last character is kept as it is, and the loop then reports the missing
                // quote.
                if (text[j] == '~' && j + 1 < text.size()) {
                    ++j;
                    t.text.push_back(escaped(text[j]));
                } else {
                    t.text.push_back(text[j]);
                }
            }
            t.kind = token_kind::text;
            i = j + 1;
        } else {
            // One character of lookahead decides the two-character operators <>, <= and >=.
            const char next = i + 1 < text.size() ? text[i + 1] : '\0';
            std::size_t width = 1;
            switch (c) {
            case '(':
                t.kind = token_kind::left_paren;
                break;
            case ')':
                t.kind = token_kind::right_paren;
                break;
            case ',':
                t.kind = token_kind::comma;
                break;
            case '+':
                t.kind = token_kind::plus;
                break;
            case '-':
                t.kind = token_kind::minus;
                break;
            case '*':
                t.kind = token_kind::star;
                break;
            case '/':
                t.kind = token_kind::slash;
                break;
            case '=':
                t.kind = token_kind::equal;
                break;
            case '<':
                if (next == '>') {
                    t.kind = token_kind::not_equal;
                    width = 2;
                } else if (next == '=') {
                    t.kind = token_kind::less_equal;
                    width = 2;
                } else {
                    t.kind = token_kind::less;
                }
                break;
            case '>':
                if (next == '=') {
                    t.kind = token_kind::greater_equal;
                    width = 2;
                } else {
                    t.kind = token_kind::greater;
                }
                break;
            default:
                // Only printable ASCII characters are quoted in the message; control and non-ASCII
                // bytes get the message without the character.
                if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
                    throw syntax_problem(i, "unexpected character");
                }
                throw syntax_problem(i, std::string("unexpected character '") + c + "'");
            }
            i += width;
        }
        tokens.push_back(std::move(t));
    }
}

} // namespace platform::engine

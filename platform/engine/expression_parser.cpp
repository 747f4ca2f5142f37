/*
 * Turns expression text into a tree of expression::node by recursive descent over the tokens from
 * tokenize. There is one method per precedence level, from "or" down to primary operands. Names
 * become field nodes through the caller's resolver. Function calls are checked against
 * find_function's argument bounds while parsing, so those mistakes surface before any evaluation.
 * Problems found here are thrown as syntax_problem with a byte offset, and parse turns them into
 * expression_error with a 1-based character position. A depth counter shared by all levels bounds
 * nesting.
 */
#include "platform/engine/expression.hpp"
#include "platform/engine/expression_functions.hpp"
#include "platform/engine/expression_lexer.hpp"
#include "platform/engine/expression_node.hpp"

#include <algorithm>
#include <cctype>

namespace platform::engine {
namespace {

using node = expression::node;
using node_ptr = std::unique_ptr<node>;

// The token side is lower-cased but the keyword is not, so keywords must be passed in lower case;
// then "OR", "Or" and "or" all match "or". Only name tokens qualify, so a quoted 'or' is never a
// keyword.
bool is_keyword(const token& t, std::string_view keyword) {
    return t.kind == token_kind::name && t.text.size() == keyword.size() &&
           std::equal(t.text.begin(), t.text.end(), keyword.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// Builds the wording of "expected ..., found ..." and "unexpected ..." messages; a kind outside
// the switch falls back to "token".
std::string describe(const token& t) {
    switch (t.kind) {
    case token_kind::number:
        return "number " + t.number.to_string();
    case token_kind::text:
        return "string '" + t.text + "'";
    case token_kind::name:
        return "'" + t.text + "'";
    case token_kind::end:
        return "end of expression";
    case token_kind::left_paren:
        return "'('";
    case token_kind::right_paren:
        return "')'";
    case token_kind::comma:
        return "','";
    case token_kind::plus:
        return "'+'";
    case token_kind::minus:
        return "'-'";
    case token_kind::star:
        return "'*'";
    case token_kind::slash:
        return "'/'";
    case token_kind::equal:
        return "'='";
    case token_kind::not_equal:
        return "'<>'";
    case token_kind::less:
        return "'<'";
    case token_kind::less_equal:
        return "'<='";
    case token_kind::greater:
        return "'>'";
    case token_kind::greater_equal:
        return "'>='";
    }
    return "token";
}

// Positions count characters of the UTF-8 text, from 1.
std::size_t position_of(std::string_view text, std::size_t offset) {
    // Counts the bytes before offset that are not UTF-8 continuation bytes (10xxxxxx), plus one.
    // For example, in "é+x" the '+' is at byte offset 2, but only the first byte of "é" counts,
    // giving position 2. Offset 0 gives 1.
    const auto prefix = text.substr(0, offset);
    return static_cast<std::size_t>(std::count_if(
               prefix.begin(), prefix.end(),
               [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; })) +
           1;
}

// Deep nesting would otherwise exhaust the stack of the recursive descent and of evaluation.
constexpr int max_depth = 400;

// Holds the token vector and a cursor next_ that only moves forward, with one token of lookahead
// through peek.
class parser {
public:
    parser(std::string_view text, std::vector<token> tokens, const name_resolver& names)
        : text_(text), tokens_(std::move(tokens)), names_(names) {}

    // A token stream holding only the end token is reported at offset 0. A token left over after a
    // full parse, such as the ')' in "a)", is reported as unexpected.
    node_ptr parse_whole() {
        if (peek().kind == token_kind::end) {
            throw syntax_problem(0, "empty expression");
        }
        node_ptr root = parse_or();
        if (peek().kind != token_kind::end) {
            throw syntax_problem(peek().offset, "unexpected " + describe(peek()));
        }
        return root;
    }

private:
    // Counts nesting on entry and uncounts it on every exit, including by exception. It is placed
    // in parse_or, in parse_unary and in parse_not's "not" branch. A plain operand already uses
    // two of the 400 levels, and each parenthesis around it adds two more.
    struct depth_guard {
        explicit depth_guard(parser& p, std::size_t offset) : p_(p) {
            if (++p_.depth_ > max_depth) {
                throw syntax_problem(offset, "expression nested too deeply");
            }
        }
        ~depth_guard() { --p_.depth_; }
        depth_guard(const depth_guard&) = delete;
        depth_guard& operator=(const depth_guard&) = delete;
        parser& p_;
    };

    const token& peek() const { return tokens_[next_]; }
    // Returns the token consumed but never moves past the last token, which must be the end token,
    // so reads at the end keep getting it.
    const token& take() { return tokens_[next_ < tokens_.size() - 1 ? next_++ : next_]; }

    void expect(token_kind kind, const char* what) {
        if (peek().kind != kind) {
            throw syntax_problem(peek().offset,
                                 std::string("expected ") + what + ", found " + describe(peek()));
        }
        take();
    }

    // Converts the byte offset to a character position once, when the node is made, so each node
    // can name its place in the text.
    node_ptr make(operation op, std::size_t offset) {
        auto n = std::make_unique<node>();
        n->op = op;
        n->position = position_of(text_, offset);
        return n;
    }

    // Called from the loops below, which makes every binary level left-associative: "a - b - c"
    // becomes subtract(subtract(a, b), c). The node's position is that of its operator.
    node_ptr binary(operation op, std::size_t offset, node_ptr left, node_ptr right) {
        node_ptr n = make(op, offset);
        n->operands.push_back(std::move(left));
        n->operands.push_back(std::move(right));
        return n;
    }

    // Lowest precedence level; a parenthesis or function argument restarts here, which is where
    // the depth guard counts it.
    node_ptr parse_or() {
        depth_guard guard(*this, peek().offset);
        node_ptr left = parse_and();
        while (is_keyword(peek(), "or")) {
            const std::size_t at = take().offset;
            left = binary(operation::logical_or, at, std::move(left), parse_and());
        }
        return left;
    }

    // Binds tighter than "or": "a or b and c" gives or(a, and(b, c)).
    node_ptr parse_and() {
        node_ptr left = parse_not();
        while (is_keyword(peek(), "and")) {
            const std::size_t at = take().offset;
            left = binary(operation::logical_and, at, std::move(left), parse_not());
        }
        return left;
    }

    // "not a = b" negates the comparison, as "not" binds more loosely than comparisons.
    node_ptr parse_not() {
        // Recursing into parse_not lets "not not x" nest, and only such a chain pays depth here.
        if (is_keyword(peek(), "not")) {
            depth_guard guard(*this, peek().offset);
            node_ptr n = make(operation::logical_not, take().offset);
            n->operands.push_back(parse_not());
            return n;
        }
        return parse_comparison();
    }

    // The loop chains comparisons left to right: "a < b = c" compares the result of a < b with c.
    node_ptr parse_comparison() {
        node_ptr left = parse_additive();
        while (true) {
            operation op;
            switch (peek().kind) {
            case token_kind::equal:
                op = operation::equal;
                break;
            case token_kind::not_equal:
                op = operation::not_equal;
                break;
            case token_kind::less:
                op = operation::less;
                break;
            case token_kind::less_equal:
                op = operation::less_equal;
                break;
            case token_kind::greater:
                op = operation::greater;
                break;
            case token_kind::greater_equal:
                op = operation::greater_equal;
                break;
            default:
                return left;
            }
            const std::size_t at = take().offset;
            left = binary(op, at, std::move(left), parse_additive());
        }
    }

    // Below comparisons, so "a + b = c" compares the sum.
    node_ptr parse_additive() {
        node_ptr left = parse_term();
        while (peek().kind == token_kind::plus || peek().kind == token_kind::minus) {
            const token& t = take();
            const operation op = t.kind == token_kind::plus ? operation::add : operation::subtract;
            left = binary(op, t.offset, std::move(left), parse_term());
        }
        return left;
    }

    // Binds tighter than + and -: "a + b * c" gives add(a, multiply(b, c)).
    node_ptr parse_term() {
        node_ptr left = parse_unary();
        while (peek().kind == token_kind::star || peek().kind == token_kind::slash) {
            const token& t = take();
            const operation op =
                t.kind == token_kind::star ? operation::multiply : operation::divide;
            left = binary(op, t.offset, std::move(left), parse_unary());
        }
        return left;
    }

    // Prefix operators bind tighter than any binary one: "-a * b" gives multiply(negate(a), b). A
    // unary plus is dropped without a node. A "not" reaches this branch only after an arithmetic
    // or comparison operator, so "x = not y" gives equal(x, not(y)).
    node_ptr parse_unary() {
        depth_guard guard(*this, peek().offset);
        if (peek().kind == token_kind::minus) {
            node_ptr n = make(operation::negate, take().offset);
            n->operands.push_back(parse_unary());
            return n;
        }
        if (peek().kind == token_kind::plus) {
            take();
            return parse_unary();
        }
        if (is_keyword(peek(), "not")) {
            node_ptr n = make(operation::logical_not, take().offset);
            n->operands.push_back(parse_unary());
            return n;
        }
        return parse_primary();
    }

    // Parentheses yield no node of their own: the inner tree is returned as is. A name directly
    // followed by '(' is a call. An "and" or "or" in operand position, as in "or b", gets a
    // message of its own instead of an unknown-name error.
    node_ptr parse_primary() {
        const token& t = take();
        switch (t.kind) {
        case token_kind::number: {
            node_ptr n = make(operation::constant, t.offset);
            n->constant = t.number;
            return n;
        }
        case token_kind::text: {
            node_ptr n = make(operation::constant, t.offset);
            n->constant = t.text;
            return n;
        }
        case token_kind::left_paren: {
            node_ptr inner = parse_or();
            expect(token_kind::right_paren, "')'");
            return inner;
        }
        case token_kind::name:
            if (peek().kind == token_kind::left_paren) {
                return parse_call(t);
            }
            if (is_keyword(t, "and") || is_keyword(t, "or")) {
                throw syntax_problem(t.offset, "'" + t.text + "' needs an operand before it");
            }
            return parse_name(t);
        default:
            throw syntax_problem(t.offset, "unexpected " + describe(t));
        }
    }

    // The resolver is asked once, here; the node keeps only the index it returned.
    node_ptr parse_name(const token& t) {
        const auto index = names_(t.text);
        if (!index) {
            throw syntax_problem(t.offset, "unknown name '" + t.text + "'");
        }
        node_ptr n = make(operation::field, t.offset);
        n->field = *index;
        return n;
    }

    // The function is looked up before its arguments are parsed, so an unknown function is
    // reported at its name. The node's operation comes from the function's entry. Each argument is
    // a full expression, and "f()" has zero arguments. The count is checked only after the closing
    // parenthesis. For example, min 2, max 3 and one argument give "<name> takes 2 to 3 arguments,
    // not 1". The singular "argument" is used only when max_args is 1.
    node_ptr parse_call(const token& name) {
        const function_info* f = find_function(name.text);
        if (f == nullptr) {
            throw syntax_problem(name.offset, "unknown function '" + name.text + "'");
        }
        take(); // '('
        node_ptr n = make(f->op, name.offset);
        n->function = f->function;
        n->function_name = f->name;
        if (peek().kind != token_kind::right_paren) {
            n->operands.push_back(parse_or());
            while (peek().kind == token_kind::comma) {
                take();
                n->operands.push_back(parse_or());
            }
        }
        expect(token_kind::right_paren, "',' or ')'");
        const std::size_t count = n->operands.size();
        if (count < f->min_args || count > f->max_args) {
            std::string wanted = std::to_string(f->min_args);
            if (f->max_args != f->min_args) {
                wanted += " to " + std::to_string(f->max_args);
            }
            throw syntax_problem(name.offset, std::string(f->name) + " takes " + wanted +
                                                  (f->max_args == 1 ? " argument" : " arguments") +
                                                  ", not " + std::to_string(count));
        }
        return n;
    }

    // A view of the caller's text, used only for positions during parsing; the expression stores
    // its own copy.
    std::string_view text_;
    std::vector<token> tokens_;
    const name_resolver& names_;
    std::size_t next_ = 0;
    int depth_ = 0;
};

} // namespace

// The text is copied into the expression only after a successful parse. A syntax_problem offset is
// converted against the same text that the node positions use.
expression expression::parse(std::string_view text, const name_resolver& names,
                             const expression_origin& origin) {
    try {
        expression e;
        e.root_ = parser(text, tokenize(text), names).parse_whole();
        e.text_ = std::string(text);
        return e;
    } catch (const syntax_problem& problem) {
        throw expression_error(origin.definition, origin.field, position_of(text, problem.offset),
                               problem.what());
    }
}

} // namespace platform::engine

/*
 * Evaluates a parsed expression tree for one row by recursive descent over its nodes.
 * evaluate_node dispatches on each node's operation and reads fields and page data through the
 * row_scope. It hands comparisons to compare and order, and sums and products to arithmetic. Every
 * kind or arithmetic problem goes through fail with the node's position, and expression::evaluate
 * then puts the whole expression text in front, so a message reads like: expression "a / b",
 * position 3: division by zero. Null handling, the three-valued and/or and the lazy if branch all
 * live in evaluate_node.
 */
#include "platform/engine/expression.hpp"

#include "platform/engine/display_format.hpp"
#include "platform/engine/expression_functions.hpp"
#include "platform/engine/expression_node.hpp"

#include <array>
#include <compare>

namespace platform::engine {
namespace {

using node = expression::node;

// Every runtime problem of a node goes through here, so its message starts with that node's
// position in the text.
[[noreturn]] void fail(const node& n, const std::string& problem) {
    throw std::runtime_error("position " + std::to_string(n.position) + ": " + problem);
}

// Gives operator text for error messages only; the default case covers operation::choose, whose
// condition truth reports as 'if'.
std::string_view symbol(operation op) {
    switch (op) {
    case operation::add:
        return "+";
    case operation::subtract:
        return "-";
    case operation::multiply:
        return "*";
    case operation::divide:
        return "/";
    case operation::equal:
        return "=";
    case operation::not_equal:
        return "<>";
    case operation::less:
        return "<";
    case operation::less_equal:
        return "<=";
    case operation::greater:
        return ">";
    case operation::greater_equal:
        return ">=";
    case operation::logical_and:
        return "and";
    case operation::logical_or:
        return "or";
    case operation::logical_not:
        return "not";
    case operation::negate:
        return "-";
    default:
        return "if";
    }
}

// Reports the operator with both operand kinds, e.g. "cannot apply '-' to a text and a number".
[[noreturn]] void wrong_kinds(const node& n, const value& a, const value& b) {
    fail(n, "cannot apply '" + std::string(symbol(n.op)) + "' to a " + std::string(kind_name(a)) +
                " and a " + std::string(kind_name(b)));
}

// Conditions are booleans; a number counts as true when it is not zero, because attribute
// expressions such as "if( isNull( x ), 0, 1 )" answer with numbers.
std::optional<bool> truth(const node& n, const value& v) {
    // A null condition stays unknown (nullopt) so that each caller picks its own rule: and/or keep
    // three values, and if takes the false branch.
    if (v.is_null()) {
        return std::nullopt;
    }
    if (v.is_bool()) {
        return v.as_bool();
    }
    if (v.is_number()) {
        return v.as_number().sign() != 0;
    }
    fail(n, "'" + std::string(symbol(n.op)) + "' needs a condition, not a " +
                std::string(kind_name(v)));
}

// Decides which pairs can be compared at all. Texts compare bytewise and case-sensitively, and
// booleans only for = and <>, so true < false falls through to the kind error.
std::partial_ordering order(const node& n, const value& a, const value& b) {
    if (a.is_number() && b.is_number()) {
        return a.as_number() <=> b.as_number();
    }
    if (a.is_text() && b.is_text()) {
        return a.as_text().compare(b.as_text()) <=> 0;
    }
    if (a.is_datetime() && b.is_datetime()) {
        return a.as_datetime() <=> b.as_datetime();
    }
    if (a.is_bool() && b.is_bool() && (n.op == operation::equal || n.op == operation::not_equal)) {
        return a.as_bool() <=> b.as_bool();
    }
    wrong_kinds(n, a, b);
}

// order has already thrown for a pair that cannot be compared, so o is a real ordering here; the
// default case serves greater_equal.
value compare(const node& n, const value& a, const value& b) {
    const std::partial_ordering o = order(n, a, b);
    switch (n.op) {
    case operation::equal:
        return o == 0;
    case operation::not_equal:
        return o != 0;
    case operation::less:
        return o < 0;
    case operation::less_equal:
        return o <= 0;
    case operation::greater:
        return o > 0;
    default:
        return o >= 0;
    }
}

value arithmetic(const node& n, const value& a, const value& b) {
    // Joining needs at least one text and neither side a boolean or datetime: 'Page ' + 3 gives
    // "Page 3", while 'a' + today() is a kind error.
    if (n.op == operation::add && (a.is_text() || b.is_text()) && (a.is_text() || a.is_number()) &&
        (b.is_text() || b.is_number())) {
        // "'Page ' + page()" joins: a number in a sum with a text becomes its general text.
        return general_text(a) + general_text(b);
    }
    if (!a.is_number() || !b.is_number()) {
        wrong_kinds(n, a, b);
    }
    const decimal& x = a.as_number();
    const decimal& y = b.as_number();
    switch (n.op) {
    case operation::add:
        return x + y;
    case operation::subtract:
        return x - y;
    case operation::multiply:
        return x * y;
    default:
        // Checked before decimal::divide is called, so a zero divisor is reported at this node's
        // position.
        if (y.sign() == 0) {
            fail(n, "division by zero");
        }
        return decimal::divide(x, y);
    }
}

// Most operators give null as soon as an operand is null; the cases that differ here are is_null,
// and/or, and if.
value evaluate_node(const node& n, const row_scope& scope) {
    switch (n.op) {
    case operation::constant:
        return n.constant;
    case operation::field:
        return scope.field(n.field);
    case operation::negate: {
        const value v = evaluate_node(*n.operands[0], scope);
        // Unary minus passes a null through unchanged.
        if (v.is_null()) {
            return v;
        }
        if (!v.is_number()) {
            fail(n, "cannot negate a " + std::string(kind_name(v)));
        }
        return -v.as_number();
    }
    case operation::logical_not: {
        const auto t = truth(n, evaluate_node(*n.operands[0], scope));
        return t ? value(!*t) : value();
    }
    case operation::logical_and:
    case operation::logical_or: {
        // Three-valued: a side that decides alone (false for and, true for or) wins over a
        // null on the other side; the right side is not evaluated when the left decides.
        const bool decisive = n.op == operation::logical_or;
        // decisive is true for or and false for and, and comparing the optional with it is false
        // for nullopt. Worked: null and false has a missing left and a right that equals decisive,
        // so false; null and true has a right that does not decide and a missing left, so null;
        // true and true reaches !decisive, true.
        const auto left = truth(n, evaluate_node(*n.operands[0], scope));
        if (left == decisive) {
            return decisive;
        }
        const auto right = truth(n, evaluate_node(*n.operands[1], scope));
        if (right == decisive) {
            return decisive;
        }
        if (!left || !right) {
            return value();
        }
        return !decisive;
    }
    case operation::choose: {
        // Only the chosen branch is evaluated, so a division by zero in the other branch is never
        // seen; an unknown condition counts as false.
        const auto condition = truth(n, evaluate_node(*n.operands[0], scope));
        return evaluate_node(*n.operands[condition.value_or(false) ? 1 : 2], scope);
    }
    case operation::is_null:
        return evaluate_node(*n.operands[0], scope).is_null();
    case operation::call: {
        // Three slots suffice because no function in the table takes more than three arguments.
        // Arguments are evaluated left to right, and the first null ends the call with null before
        // later arguments are evaluated.
        std::array<value, 3> args;
        for (std::size_t i = 0; i < n.operands.size(); ++i) {
            args[i] = evaluate_node(*n.operands[i], scope);
            if (args[i].is_null()) {
                return value();
            }
        }
        try {
            // A builtin reports bad arguments as a plain runtime_error; rethrowing through fail
            // adds this call's position.
            return n.function(args.data(), n.operands.size(), scope);
        } catch (const std::runtime_error& e) {
            fail(n, e.what());
        }
    }
    default: {
        const value a = evaluate_node(*n.operands[0], scope);
        const value b = evaluate_node(*n.operands[1], scope);
        if (a.is_null() || b.is_null()) {
            return value();
        }
        // Relies on the comparison operations being declared contiguously from equal to
        // greater_equal in the operation enum.
        if (n.op >= operation::equal && n.op <= operation::greater_equal) {
            return compare(n, a, b);
        }
        try {
            return arithmetic(n, a, b);
        } catch (const decimal_overflow& e) {
            fail(n, e.what());
        }
    }
    }
}

// Builds the prefix of an expression_error: "orders.total" when both names are given, either name
// alone, or "expression" when both are empty.
std::string describe_origin(const std::string& definition, const std::string& field) {
    if (definition.empty() && field.empty()) {
        return "expression";
    }
    if (field.empty()) {
        return definition;
    }
    return definition.empty() ? field : definition + "." + field;
}

} // namespace

expression_error::expression_error(std::string definition, std::string field, std::size_t position,
                                   const std::string& problem)
    : std::runtime_error(describe_origin(definition, field) + ", position " +
                         std::to_string(position) + ": " + problem),
      definition_(std::move(definition)), field_(std::move(field)), position_(position) {}

value expression::evaluate(const row_scope& scope) const {
    if (!root_) {
        throw std::runtime_error("evaluating an expression that was never parsed");
    }
    // Wraps every runtime error, including the positioned ones from fail, with the expression's
    // own text.
    try {
        return evaluate_node(*root_, scope);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("expression \"" + text_ + "\", " + e.what());
    }
}

// Uses the same rule as truth above, but reports a text or datetime with the expression text
// instead of a node position.
bool expression::test(const row_scope& scope) const {
    const value v = evaluate(scope);
    if (v.is_null()) {
        return false;
    }
    if (v.is_bool()) {
        return v.as_bool();
    }
    if (v.is_number()) {
        return v.as_number().sign() != 0;
    }
    throw std::runtime_error("expression \"" + text_ + "\" is no condition: it gives a " +
                             std::string(kind_name(v)));
}

} // namespace platform::engine

#pragma once

#include "platform/values/datetime.hpp"
#include "platform/values/decimal.hpp"

#include <optional>
#include <string>
#include <variant>

namespace platform {

/// One nullable value as it travels between the database, data stores and expressions.
/// Numbers are exact decimals; a date is a datetime at 00:00:00.
class value {
public:
    using storage = std::variant<std::monostate, bool, std::string, decimal, datetime>;

    value() = default;
    value(bool b) : v_(b) {}                  // NOLINT
    value(std::string s) : v_(std::move(s)) {} // NOLINT
    value(const char* s) : v_(std::string(s)) {} // NOLINT
    value(decimal d) : v_(d) {}               // NOLINT
    value(int i) : v_(decimal(i)) {}          // NOLINT
    value(long i) : v_(decimal(static_cast<std::int64_t>(i))) {} // NOLINT
    value(long long i) : v_(decimal(static_cast<std::int64_t>(i))) {} // NOLINT
    value(datetime t) : v_(t) {}              // NOLINT
    template <class T>
    value(const std::optional<T>& o) { // NOLINT
        if (o) {
            *this = value(*o);
        }
    }

    bool is_null() const { return std::holds_alternative<std::monostate>(v_); }
    bool is_bool() const { return std::holds_alternative<bool>(v_); }
    bool is_text() const { return std::holds_alternative<std::string>(v_); }
    bool is_number() const { return std::holds_alternative<decimal>(v_); }
    bool is_datetime() const { return std::holds_alternative<datetime>(v_); }

    /// Accessors throw std::bad_variant_access when the value holds another kind.
    bool as_bool() const { return std::get<bool>(v_); }
    const std::string& as_text() const { return std::get<std::string>(v_); }
    const decimal& as_number() const { return std::get<decimal>(v_); }
    datetime as_datetime() const { return std::get<datetime>(v_); }

    const storage& raw() const { return v_; }
    friend bool operator==(const value&, const value&) = default;

private:
    storage v_;
};

} // namespace platform

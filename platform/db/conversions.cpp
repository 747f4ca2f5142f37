/*
 * Turns the caller's named binds into values that match the positional markers, and defines the
 * text conversions the backends share. bind_positionally rewrites the statement, then
 * resolve_binds looks up each marker's name and converts its value through to_kind into the bind's
 * kind. Conversion failures become db_error 22018 and missing values become 07001, and every such
 * error carries the statement text.
 */
#include "platform/db/conversions.hpp"

#include <algorithm>
#include <cctype>

namespace platform::db {
namespace {

bool same_name(std::string_view a, std::string_view b) {
    // The four-iterator std::equal returns false for names of different lengths before any
    // character is compared.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

value to_kind(const bind& b) {
    // A null value stays null whatever kind is bound.
    if (b.v.is_null()) {
        return {};
    }
    const auto fail = [&](const char* what) {
        return conversion_error("bind :" + b.name + " holds " + what);
    };
    switch (b.type) {
    case kind::number:
        if (b.v.is_number()) {
            return b.v;
        }
        if (b.v.is_bool()) {
            // Booleans bind as 1 or 0. A datetime is refused because it has no number form here.
            return value(b.v.as_bool() ? 1 : 0);
        }
        if (b.v.is_text()) {
            return number_from_text(b.v.as_text());
        }
        throw fail("a datetime where a number is bound");
    case kind::text:
        if (b.v.is_text()) {
            return b.v;
        }
        if (b.v.is_number()) {
            return text_from_number(b.v.as_number());
        }
        if (b.v.is_datetime()) {
            // Datetimes become ISO text and numbers become exact decimal text. A boolean has no
            // text form here.
            return to_iso_text(b.v.as_datetime());
        }
        throw fail("a boolean where text is bound");
    case kind::datetime:
    case kind::date:
        if (b.v.is_datetime()) {
            // Both datetime and date accept a datetime or database text. For date, the time of day
            // is dropped in both paths.
            return datetime_as(b.v.as_datetime(), b.type);
        }
        if (b.v.is_text()) {
            return datetime_from_text(b.v.as_text(), b.type);
        }
        throw fail("no datetime where a datetime is bound");
    }
    // Reached only for a kind value outside the enumerators handled above.
    throw fail("an unknown kind");
}

} // namespace

std::vector<bound_value> resolve_binds(const positional_statement& statement,
                                       const std::vector<bind>& binds) {
    std::vector<bound_value> out;
    out.reserve(statement.names.size());
    // Each marker is resolved on its own, so a name written twice uses the same bind twice. When
    // several binds share a name, the first one wins.
    for (const auto& name : statement.names) {
        const auto found = std::find_if(binds.begin(), binds.end(),
                                        [&](const bind& b) { return same_name(b.name, name); });
        if (found == binds.end()) {
            throw std::invalid_argument("no value for bind variable :" + name);
        }
        // The bind's declared kind travels with the converted value, so a null still carries its
        // kind to the backend.
        out.push_back({found->type, to_kind(*found)});
    }
    return out;
}

positional_binds bind_positionally(const std::string& sql, const std::vector<bind>& binds) {
    try {
        positional_binds result;
        result.statement = to_positional(sql);
        result.values = resolve_binds(result.statement, binds);
        return result;
    } catch (const conversion_error& e) {
        throw_conversion(e, sql);
    } catch (const std::invalid_argument& e) {
        // This is raised for an unbound marker name and also for a stray '?' that to_positional
        // refuses.
        throw db_error("07001", 0, e.what(), sql);
    }
}

void throw_conversion(const std::exception& e, const std::string& statement) {
    throw db_error("22018", 0, e.what(), statement);
}

decimal number_from_text(std::string_view text) {
    // Blanks around the digits are trimmed first, so " 42 " parses, while an empty or all-blank
    // text fails.
    if (auto number = decimal::parse(trimmed(text))) {
        return *number;
    }
    throw conversion_error("not a number: '" + std::string(text) + "'");
}

datetime datetime_from_text(std::string_view text, kind type) {
    if (auto moment = parse_datetime(trimmed(text))) {
        return datetime_as(*moment, type);
    }
    throw conversion_error("not a datetime: '" + std::string(text) + "'");
}

datetime datetime_as(datetime moment, kind type) {
    // A date keeps only its day, which makes the value midnight of that day.
    return type == kind::date ? datetime(date_of(moment)) : moment;
}

std::string text_from_number(const decimal& number) {
    return number.to_exact_string();
}

} // namespace platform::db

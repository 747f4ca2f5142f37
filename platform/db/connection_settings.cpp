/*
 * Turns the DBMS text and log-on fields into backend settings. family_of uppercases the first word
 * and matches it against fixed names. odbc_connection_string starts from a DSN or a whole
 * connection string, then appends UID, PWD and the extra parameters through append_attribute.
 * names_key scans an existing string so that keys it already names are not added again, and
 * attribute_value braces any value that would otherwise split or end the string.
 */
#include "platform/db/connection_settings.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace platform::db {
namespace {

std::string upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

std::string_view first_word(std::string_view text) {
    const auto start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        return {};
    }
    const auto end = text.find_first_of(" \t", start);
    // When no blank follows the word, npos makes substr take the rest, so "  SQLite" gives
    // "SQLite".
    return text.substr(start, end == std::string_view::npos ? end : end - start);
}

// Whether a connection string already sets `key`: keys are the text before '=' of each
// ';'-separated attribute, compared without case and blanks; braced values are skipped so a
// ';' inside a password does not split it.
bool names_key(std::string_view connection, std::string_view key) {
    std::size_t i = 0;
    while (i < connection.size()) {
        const auto equals = connection.find('=', i);
        if (equals == std::string_view::npos) {
            return false;
        }
        auto name = connection.substr(i, equals - i);
        // The ';' in this set drops the separator left before the name. For "DSN=x;UID=me" the
        // second name examined is "UID".
        const auto first = name.find_first_not_of(" \t;");
        const auto last = name.find_last_not_of(" \t");
        if (first != std::string_view::npos &&
            upper(name.substr(first, last - first + 1)) == upper(key)) {
            return true;
        }
        std::size_t j = equals + 1;
        while (j < connection.size() && connection[j] == ' ') {
            ++j;
        }
        // A braced value is stepped over before the next ';' is searched for, so PWD={a;UID=b}
        // does not look like a UID key.
        if (j < connection.size() && connection[j] == '{') {
            // "}}" inside braces stands for one '}'.
            ++j;
            while (j < connection.size()) {
                if (connection[j] == '}') {
                    if (j + 1 < connection.size() && connection[j + 1] == '}') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
        }
        // No further ';' means the last attribute has been read without finding the key.
        const auto semicolon = connection.find(';', j);
        if (semicolon == std::string_view::npos) {
            return false;
        }
        i = semicolon + 1;
    }
    return false;
}

std::string attribute_value(std::string_view v) {
    // An empty value needs no braces. For example "a;b" becomes "{a;b}", "x}y" becomes "{x}}y}"
    // and " " becomes "{ }".
    const bool needs_braces = v.find_first_of(";{}=") != std::string_view::npos ||
                              (!v.empty() && (v.front() == ' ' || v.back() == ' '));
    if (!needs_braces) {
        return std::string(v);
    }
    std::string out = "{";
    for (char c : v) {
        out.push_back(c);
        if (c == '}') {
            out.push_back('}');
        }
    }
    out.push_back('}');
    return out;
}

void append_attribute(std::string& connection, std::string_view attribute) {
    // An empty dbparm or attribute leaves the string untouched.
    if (attribute.empty()) {
        return;
    }
    // A separator is added only between attributes, so a caller string that already ends in ';'
    // does not get two.
    if (!connection.empty() && connection.back() != ';') {
        connection.push_back(';');
    }
    connection.append(attribute);
}

} // namespace

std::optional<backend_family> family_of(std::string_view dbms) {
    const auto word = upper(first_word(dbms));
    if (word == "SQLITE") {
        return backend_family::sqlite;
    }
    static constexpr std::array odbc_words{"ODBC", "O73", "O84", "O90", "ORA"};
    // The array holds C strings, and each one is compared against the uppercased std::string word.
    if (std::find(odbc_words.begin(), odbc_words.end(), word) != odbc_words.end()) {
        return backend_family::odbc;
    }
    return std::nullopt;
}

std::string odbc_connection_string(std::string_view server, std::string_view user,
                                   std::string_view password, std::string_view dbparm) {
    // Any '=' marks the server text as a full connection string, used as it stands. Otherwise it
    // is a data source name, braced when needed.
    const bool whole_string = server.find('=') != std::string_view::npos;
    std::string connection = whole_string ? std::string(server) : "DSN=" + attribute_value(server);
    // An empty user or password adds nothing, so a data source's own settings still apply.
    if (!user.empty() && !(whole_string && names_key(connection, "UID"))) {
        append_attribute(connection, "UID=" + attribute_value(user));
    }
    if (!password.empty() && !(whole_string && names_key(connection, "PWD"))) {
        append_attribute(connection, "PWD=" + attribute_value(password));
    }
    append_attribute(connection, dbparm);
    return connection;
}

} // namespace platform::db

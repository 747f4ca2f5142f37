/*
 * Works on its own copy of the source, taken by value, replacing one match at a time from a start
 * position that moves past each insertion.
 */
#include "lookups/f_replace_chars.hpp"

#include <algorithm>
#include <cctype>

namespace {

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

} // namespace

std::optional<std::string> f_replace_chars(std::optional<std::string> as_source,
                                           const std::optional<std::string>& as_old,
                                           const std::optional<std::string>& as_new) {
    // The equality test ignores case, so replacing "abc" with "ABC" returns the source unchanged.
    // The search below is case-sensitive.
    if (!as_source || !as_old || !as_new || upper(*as_old) == upper(*as_new)) {
        return as_source;
    }
    // An empty search text would match everywhere without ever advancing.
    if (as_old->empty()) {
        return as_source;
    }
    std::size_t l_start = 0;
    while (true) {
        const std::size_t l_pos = as_source->find(*as_old, l_start);
        if (l_pos == std::string::npos) {
            break;
        }
        as_source->replace(l_pos, as_old->size(), *as_new);
        // Worked: source "aa", old "a", new "ba". The first match turns it into "baa" with start
        // 2, the second into "baba" with start 4, and the search ends. The "a" inside each
        // inserted "ba" is never matched.
        l_start = l_pos + as_new->size();
    }
    return as_source;
}

#pragma once

#include <optional>
#include <string>

/// Replaces every occurrence of `as_old` in `as_source`, left to right, resuming the search
/// after each inserted text (so an inserted text is never searched again). The source comes
/// back unchanged when any argument is null, when `as_old` and `as_new` are equal after
/// upper-casing both, or when `as_old` is empty.
std::optional<std::string> f_replace_chars(std::optional<std::string> as_source,
                                           const std::optional<std::string>& as_old,
                                           const std::optional<std::string>& as_new);

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Reads of the shared settings file. Every read opens the file afresh, as the administrative
// application may rewrite it at any time, and answers its default when the file, the section
// or the key is missing. `file` is a bare name: the environment variable KTO_INI, when set,
// names the file to read instead.

std::string profile_string(std::string_view file, std::string_view section, std::string_view key,
                           std::string_view fallback);

/// A whole-number setting held in 16 bits: a value that is not a whole number gives the
/// default, one outside -32768..32767 the nearest bound.
std::int16_t profile_int(std::string_view file, std::string_view section, std::string_view key,
                         std::int16_t fallback);

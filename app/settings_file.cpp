/*
 * Answers one setting per call by locating and loading the file into a fresh profile and reading
 * one typed key from it. No parsed copy is kept between calls.
 */
#include "app/settings_file.hpp"

#include "platform/settings/profile.hpp"

namespace {

platform::settings::profile read(std::string_view file) {
    return platform::settings::profile::load(platform::settings::locate(file));
}

} // namespace

std::string profile_string(std::string_view file, std::string_view section, std::string_view key,
                           std::string_view fallback) {
    return read(file).text(section, key, fallback);
}

std::int16_t profile_int(std::string_view file, std::string_view section, std::string_view key,
                         std::int16_t fallback) {
    return read(file).number16(section, key, fallback);
}

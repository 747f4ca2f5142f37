#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform::settings {

/// A settings file in INI layout, read with the semantics of Windows profile strings:
/// section and key names match without regard to case; blanks around names and values are
/// trimmed; a value wrapped in one pair of double quotes is unwrapped (`LogId=" "` is one
/// blank); lines starting with ';' are comments; CRLF line ends and a UTF-8 byte-order mark
/// are accepted. There are no inline comments and no continuation lines. When a section or
/// key appears twice, the first occurrence wins.
class profile {
public:
    /// An empty profile: every read answers its default.
    profile() = default;

    /// Reads the file; a missing or unreadable file gives an empty profile, because every
    /// read has a default and a missing file must not stop the program.
    static profile load(const std::filesystem::path& file);
    static profile parse(std::string_view content);

    /// The value of `key` in `section`, or `fallback` when either is missing. A key written
    /// with an empty value reads as "".
    std::string text(std::string_view section, std::string_view key,
                     std::string_view fallback) const;

    /// The value as a whole number: optional sign and decimal digits, blanks around allowed.
    /// A missing key, or a value that is not such a number (empty, "12abc", "1.5"), gives
    /// `fallback`. A number beyond the 32-bit range is clamped to it.
    long number(std::string_view section, std::string_view key, long fallback) const;

    /// As `number`, for a setting held in a 16-bit integer: a value outside -32768..32767 is
    /// clamped to the nearest bound instead of wrapping.
    std::int16_t number16(std::string_view section, std::string_view key,
                          std::int16_t fallback) const;

private:
    struct ci_less {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };
    std::map<std::string, std::map<std::string, std::string, ci_less>, ci_less> sections_;
};

/// The settings file the program reads for a bare file name: the file the environment
/// variable KTO_INI names when it is set and not empty, else the name in the working
/// directory.
std::filesystem::path locate(std::string_view bare_name);

/// Reads a whole number the way `profile::number` does; nullopt when the text is none.
/// Clamped to the 32-bit range.
std::optional<long> parse_whole_number(std::string_view text);

} // namespace platform::settings

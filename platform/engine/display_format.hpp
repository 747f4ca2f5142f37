#pragma once

#include "platform/engine/definition.hpp"
#include "platform/values/value.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::engine {

/// A value as text in general format: numbers with up to 15 significant digits and no
/// trailing zeros, texts as they are, datetimes as "mm/dd/yyyy hh:mm:ss" (24-hour clock),
/// booleans "true"/"false", null as the empty text.
std::string general_text(const value& v);

/// The text a layout object shows for a value under its display format. Null shows empty.
///
/// - "" (as stored) and "[general]" in any case: general_text.
/// - "[shortdate]" stands for "mm/dd/yyyy" and "[time]" for "hh:mm:ss AM/PM", so
///   "[shortdate] [time]" shows 06/19/2012 01:05:09 PM; "[date]" is the short date too.
/// - A datetime with any other format: the date pattern of format_datetime
///   ("mm/dd/yyyy hh:mm", "mm/dd/yyyy hh:mm:ss AM/PM", ...).
/// - A number with a mask of '0' (digit always shown), '#' (digit shown when significant),
///   ',' in the integer part (thousands separators) and one '.': rounded half away from zero
///   to the mask's decimals; text around the mask is copied, and a negative number gets a
///   leading '-'. Only the first of ';'-separated sections is used. A number under a
///   format without a digit placeholder (a date pattern, say) shows in general format.
/// - Texts and booleans show as general_text whatever the format.
std::string format_value(const value& v, std::string_view format);

/// The display text of a code table for a stored value: the display of the first entry whose
/// stored value equals it (a null entry matches null; a number and a text match when the text
/// reads as that number). nullopt when no entry matches.
std::optional<std::string> code_table_display(const std::vector<code_entry>& table,
                                              const value& stored);

} // namespace platform::engine

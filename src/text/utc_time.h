// Times of the file base (seconds since 1970-01-01 UTC, unsigned 32-bit, so
// up to 2106) written as dates and times in UTC, never in the host's zone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fbpage {

// An ISO 8601 calendar date, "2024-03-05".
std::string IsoDate(std::uint32_t time);
// An ISO 8601 date and time in UTC, "2024-03-05T17:04:00Z" (RFC 3339).
std::string IsoDateTime(std::uint32_t time);

// The time as the strftime `pattern` writes it in the C locale, for UTC
// (%Z gives "UTC", %z "+0000"); at most `most` bytes of it.
std::string FormatUtcTime(std::string_view pattern, std::uint32_t time, std::size_t most);

// What is wrong with a strftime pattern, or "" when it is sound: every "%"
// starts one of the conversions of C and POSIX (no E or O modifier).
std::string DatePatternFault(std::string_view pattern);

}  // namespace fbpage

#include "text/utc_time.h"

#include <cstdio>
#include <ctime>

namespace fbpage {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// The calendar fields of `time` in UTC, as std::tm holds them. Days to a
// civil date by H. Hinnant's algorithm, so no library call reads the host's
// zone or needs a thread-safe variant.
std::tm UtcFields(std::uint32_t time) {
  const std::int64_t days = time / kSecondsPerDay;
  const std::int64_t seconds = time % kSecondsPerDay;
  const std::int64_t z = days + 719468;
  const std::int64_t era = z / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  constexpr int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

  std::tm fields{};
  fields.tm_year = static_cast<int>(year - 1900);
  fields.tm_mon = static_cast<int>(month - 1);
  fields.tm_mday = static_cast<int>(day);
  fields.tm_hour = static_cast<int>(seconds / 3600);
  fields.tm_min = static_cast<int>(seconds / 60 % 60);
  fields.tm_sec = static_cast<int>(seconds % 60);
  fields.tm_wday = static_cast<int>((days + 4) % 7);  // 1970-01-01 was a Thursday
  fields.tm_yday = kDaysBefore[fields.tm_mon] + fields.tm_mday - 1 + (leap && month > 2 ? 1 : 0);
  fields.tm_isdst = 0;
  return fields;
}

// The conversions a pattern may use: those of C and POSIX strftime.
constexpr std::string_view kConversions = "aAbBcCdDeFgGhHIjmMnprRStTuUVwWxXyYzZ%";

}  // namespace

std::string IsoDate(std::uint32_t time) {
  const std::tm f = UtcFields(time);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", f.tm_year + 1900, f.tm_mon + 1, f.tm_mday);
  return text;
}

std::string IsoDateTime(std::uint32_t time) {
  const std::tm f = UtcFields(time);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", f.tm_year + 1900, f.tm_mon + 1, f.tm_mday,
                f.tm_hour, f.tm_min, f.tm_sec);
  return text;
}

std::string FormatUtcTime(std::string_view pattern, std::uint32_t time, std::size_t most) {
  // %Z and %z would name the host's zone: they are written here instead.
  std::string expanded;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size()) {
      const char conversion = pattern[i + 1];
      if (conversion == 'Z' || conversion == 'z') {
        expanded += conversion == 'Z' ? "UTC" : "+0000";
        ++i;
        continue;
      }
      expanded += pattern.substr(i, 2);
      ++i;
      continue;
    }
    // A literal "%" is doubled by the sound pattern already; others pass.
    expanded += pattern[i];
  }
  const std::tm fields = UtcFields(time);
  // A conversion writes at most a few dozen bytes; the room is the
  // pattern's worst case, so the result is never lost to a short buffer.
  std::string text(expanded.size() * 64 + 1, '\0');
  const std::size_t length = std::strftime(text.data(), text.size(), expanded.c_str(), &fields);
  text.resize(length);
  if (text.size() > most) text.resize(most);
  return text;
}

std::string DatePatternFault(std::string_view pattern) {
  if (pattern.empty()) return "an empty date pattern";
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\0') return "a NUL in the date pattern";
    if (c != '%') continue;
    if (i + 1 == pattern.size()) return "the date pattern ends in a lone %";
    const char conversion = pattern[++i];
    if (kConversions.find(conversion) == std::string_view::npos) {
      return std::string("%") + conversion + " is no date conversion";
    }
  }
  return {};
}

}  // namespace fbpage

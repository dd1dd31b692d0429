/*
 * Checks the UTC formatting functions against fixed timestamps and texts, then the pattern checker
 * against the exact fault messages it returns. The first two tests walk tables whose row names
 * label any failure.
 */
#include "text/utc_time.h"

#include <gtest/gtest.h>

#include <string>

namespace fbpage {
namespace {

TEST(UtcTimeTest, DatesAndTimesInUtcOverTheWholeUnsignedRange) {
  // The rows sit on edges: 2147483648 would turn negative in a signed 32-bit time, and 4107542400
  // would print as 2100-02-29 if 2100 counted as a leap year.
  const struct {
    const char* name;
    std::uint32_t time;
    std::string date, dateTime;
  } rows[] = {
      {"the epoch", 0, "1970-01-01", "1970-01-01T00:00:00Z"},
      {"an upload of the legacy sample", 1700000000, "2023-11-14", "2023-11-14T22:13:20Z"},
      {"a leap day", 1709251199, "2024-02-29", "2024-02-29T23:59:59Z"},
      {"the last second a signed time holds", 2147483647, "2038-01-19", "2038-01-19T03:14:07Z"},
      {"the first second past it", 2147483648u, "2038-01-19", "2038-01-19T03:14:08Z"},
      {"a century year that is no leap year", 4107542400u, "2100-03-01", "2100-03-01T00:00:00Z"},
      {"the last second of 32 bits", 4294967295u, "2106-02-07", "2106-02-07T06:28:15Z"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(IsoDate(row.time), row.date);
    EXPECT_EQ(IsoDateTime(row.time), row.dateTime);
  }
}

TEST(UtcTimeTest, PatternsAreWrittenInUtcAndTheCLocale) {
  // Second 1709251200 begins 1 March 2024, so %j gives 31 + 29 + 1 = 061.
  const struct {
    const char* name;
    std::string pattern;
    std::uint32_t time;
    std::string text;
  } rows[] = {
      {"day month year", "%d %b %Y", 1700000000, "14 Nov 2023"},
      {"weekday and time", "%A %H:%M", 1700000000, "Tuesday 22:13"},
      {"zone is UTC", "%H:%M %Z %z", 1700000000, "22:13 UTC +0000"},
      {"day of the year past a leap day", "%j", 1709251200, "061"},
      {"a literal percent", "100%%", 0, "100%"},
      {"past 2038", "%F", 3000000000u, "2065-01-24"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FormatUtcTime(row.pattern, row.time, 64), row.text);
  }
  // Output over the limit is cut, not dropped: ten date characters, the space and one more digit
  // make 12.
  EXPECT_EQ(FormatUtcTime("%Y-%m-%d %Y-%m-%d", 0, 12), "1970-01-01 1");
}

TEST(UtcTimeTest, OnlyConversionsOfCAndPosixMakeASoundPattern) {
  // An empty result means the pattern has no fault.
  EXPECT_EQ(DatePatternFault("%Y-%m-%d %H:%M %% %e %a"), "");
  EXPECT_EQ(DatePatternFault("%Ey"), "%E is no date conversion");
  EXPECT_EQ(DatePatternFault("%"), "the date pattern ends in a lone %");
  // An empty pattern is itself a fault.
  EXPECT_EQ(DatePatternFault(""), "an empty date pattern");
}

}  // namespace
}  // namespace fbpage

/*
 * Checks that TemporaryOwner takes the process id from the name of a temporary page, and gives 0
 * for a name of any other shape. The rows pair accepted names with near misses that differ in one
 * detail.
 */
#include "platform/stale_temporaries.h"

#include <gtest/gtest.h>

#include <string>

namespace fbpage::platform {
namespace {

struct OwnerCase {
  const char* name;
  std::string file;
  long owner;  // 0: not a temporary page
};

class TemporaryOwnerTest : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(TemporaryOwnerTest, ReadsThePidOfATemporaryPageOnly) {
  EXPECT_EQ(TemporaryOwner(GetParam().file), GetParam().owner);
}

// The id may go up to 2147483647; one more gives 0, and a far longer number must not wrap round
// into a valid id. The second hyphen is required but the part after it may be empty:
// ".fbpage-7-.tmp" gives 7, ".fbpage-4242.tmp" gives 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, TemporaryOwnerTest,
    ::testing::Values(OwnerCase{"random_part", ".fbpage-4242-aZ09xy.tmp", 4242},
                      OwnerCase{"counter_of_older_runs", ".fbpage-7-0.tmp", 7},
                      OwnerCase{"empty_part", ".fbpage-7-.tmp", 7},
                      OwnerCase{"largest_pid", ".fbpage-2147483647-a.tmp", 2147483647},
                      OwnerCase{"beyond_any_pid", ".fbpage-2147483648-a.tmp", 0},
                      OwnerCase{"digits_enough_to_overflow", ".fbpage-99999999999999999999999-a.tmp", 0},
                      OwnerCase{"no_part", ".fbpage-4242.tmp", 0},
                      OwnerCase{"no_pid", ".fbpage--a.tmp", 0},
                      OwnerCase{"leading_zero", ".fbpage-042-a.tmp", 0},
                      OwnerCase{"pid_zero", ".fbpage-0-a.tmp", 0},
                      OwnerCase{"letter_in_the_pid", ".fbpage-4a2-a.tmp", 0},
                      OwnerCase{"other_suffix", ".fbpage-4242-a.htm", 0},
                      OwnerCase{"suffix_not_at_the_end", ".fbpage-4242-a.tmp.htm", 0},
                      OwnerCase{"without_the_dot", "fbpage-4242-a.tmp", 0},
                      OwnerCase{"a_page", "index.htm", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fbpage::platform

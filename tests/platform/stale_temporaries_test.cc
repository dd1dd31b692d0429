/*
 * Checks how the name of a temporary page is split into a host and a process id, and that names
 * begun by this process read back as its own. A table of names goes through one parameterized
 * test, while a separate test feeds the head made for this process to the same reader.
 */
#include "platform/stale_temporaries.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace fbpage::platform {
namespace {

// A refused name expects both flags false and zero for host and pid, so a row also catches a
// result left half filled.
struct NameCase {
  const char* name;
  std::string file;
  bool isTemporary;
  bool hasHost;
  std::uint64_t host;
  long pid;
};

class ReadTemporaryNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ReadTemporaryNameTest, ReadsTheHostAndPidOfATemporaryPageOnly) {
  const NameCase& c = GetParam();
  const TemporaryOwner owner = ReadTemporaryName(c.file);
  EXPECT_EQ(owner.isTemporary, c.isTemporary);
  EXPECT_EQ(owner.hasHost, c.hasHost);
  EXPECT_EQ(owner.host, c.host);
  EXPECT_EQ(owner.pid, c.pid);
}

// Its leading zero is allowed in a host, though a pid such as 042 is refused.
constexpr std::uint64_t kHost = 0x0123456789abcdefull;

// A host is exactly sixteen lower-case hex digits; without one, the older form gives only a pid.
// So 1234567890123456 followed by -7-a is read as a hex host with pid 7. The pid limit lies
// between 2147483647, accepted, and 2147483648, refused. The last argument names each test after
// its row, so row names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReadTemporaryNameTest,
    ::testing::Values(
        NameCase{"host_and_pid", ".fbpage-0123456789abcdef-4242-aZ09xy.tmp", true, true, kHost, 4242},
        NameCase{"host_of_all_digits", ".fbpage-1234567890123456-7-a.tmp", true, true, 0x1234567890123456ull, 7},
        NameCase{"host_and_largest_pid", ".fbpage-0123456789abcdef-2147483647-a.tmp", true, true, kHost, 2147483647},
        NameCase{"host_and_no_pid", ".fbpage-0123456789abcdef--a.tmp", false, false, 0, 0},
        NameCase{"host_and_no_part", ".fbpage-0123456789abcdef-4242.tmp", false, false, 0, 0},
        NameCase{"upper_case_host_is_no_host", ".fbpage-0123456789ABCDEF-4242-a.tmp", false, false, 0, 0},
        NameCase{"short_host_is_no_host", ".fbpage-0123456789abcde-4242-a.tmp", false, false, 0, 0},
        NameCase{"older_form", ".fbpage-4242-aZ09xy.tmp", true, false, 0, 4242},
        NameCase{"older_counter", ".fbpage-7-0.tmp", true, false, 0, 7},
        NameCase{"older_empty_part", ".fbpage-7-.tmp", true, false, 0, 7},
        NameCase{"beyond_any_pid", ".fbpage-2147483648-a.tmp", false, false, 0, 0},
        NameCase{"digits_enough_to_overflow", ".fbpage-99999999999999999999999-a.tmp", false, false, 0, 0},
        NameCase{"no_part", ".fbpage-4242.tmp", false, false, 0, 0},
        NameCase{"no_pid", ".fbpage--a.tmp", false, false, 0, 0},
        NameCase{"leading_zero", ".fbpage-042-a.tmp", false, false, 0, 0},
        NameCase{"pid_zero", ".fbpage-0-a.tmp", false, false, 0, 0},
        NameCase{"letter_in_the_pid", ".fbpage-4a2-a.tmp", false, false, 0, 0},
        NameCase{"other_suffix", ".fbpage-4242-a.htm", false, false, 0, 0},
        NameCase{"suffix_not_at_the_end", ".fbpage-4242-a.tmp.htm", false, false, 0, 0},
        NameCase{"without_the_dot", "fbpage-4242-a.tmp", false, false, 0, 0},
        NameCase{"a_page", "index.htm", false, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TemporaryNameHeadTest, NamesThisHostAndProcessInAFormThatReadsBack) {
  const std::string& head = TemporaryNameHead();
  const TemporaryOwner owner = ReadTemporaryName(head + "abcdef.tmp");
  EXPECT_TRUE(owner.isTemporary) << head;
  EXPECT_TRUE(owner.hasHost) << head;
  EXPECT_EQ(owner.pid, static_cast<long>(::getpid()));
  // Comparing addresses, not text, shows that both calls return the same string object.
  EXPECT_EQ(&TemporaryNameHead(), &head);  // learnt once
}

}  // namespace
}  // namespace fbpage::platform

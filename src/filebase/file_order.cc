#include "filebase/file_order.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "filebase/legacy/index_record.h"

namespace fbpage {
namespace {

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The 11 name bytes of record `at`, folded, compared as unsigned bytes as
// the BBS's name sort compares them.
bool NameBefore(const char* a, const char* b) {
  for (std::size_t i = 0; i < IndexLayout::kNameWidth; ++i) {
    const auto x = static_cast<unsigned char>(Folded(a[IndexLayout::kNameOffset + i]));
    const auto y = static_cast<unsigned char>(Folded(b[IndexLayout::kNameOffset + i]));
    if (x != y) return x < y;
  }
  return false;
}

}  // namespace

std::vector<std::uint32_t> LegacyOrder(std::string_view records, FileOrder order) {
  const std::size_t count = records.size() / IndexLayout::kSize;
  std::vector<std::uint32_t> places(count);
  std::iota(places.begin(), places.end(), 0u);
  const auto record = [&records](std::uint32_t place) { return records.data() + std::size_t{place} * IndexLayout::kSize; };
  // Stable sorts: ties keep index order. std::stable_sort recurses only
  // to a depth that grows with the logarithm of the count.
  if (order == FileOrder::kName) {
    std::stable_sort(places.begin(), places.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return NameBefore(record(a), record(b)); });
  } else if (order == FileOrder::kNewest) {
    std::vector<std::uint32_t> times(count);
    for (std::size_t i = 0; i < count; ++i) times[i] = DecodeUploadTime(record(static_cast<std::uint32_t>(i)));
    std::stable_sort(places.begin(), places.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return times[a] > times[b]; });
  }
  return places;
}

}  // namespace fbpage

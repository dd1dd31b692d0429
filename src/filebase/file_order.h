// The order of an area's files on its page, as the settings may ask for it.
// kBase is the base's own: a legacy area in index order, a current-format
// area by folded index name; the others are the same for both formats.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace fbpage {

enum class FileOrder : std::uint8_t {
  kBase,
  kName,    // by name as the BBS sorts by name, A-Z folded to a-z, ties in index order
  kNewest,  // by upload time, newest first, ties in the base's own order
  kIndex,   // as the index holds them
};

// The places of the legacy index records held whole in `records` (22 bytes
// each), in the page's order: by their 11 name bytes with A-Z folded, or by
// upload time newest first, ties in index order; index order otherwise.
std::vector<std::uint32_t> LegacyOrder(std::string_view records, FileOrder order);

}  // namespace fbpage

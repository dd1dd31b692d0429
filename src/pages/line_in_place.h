// A page line composed in place in room its caller sized for the line's
// worst case: every part is put whole, as texts are at most 255 bytes.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/short_text.h"

namespace fbpage {

struct LineInPlace {
  char* bytes;
  std::size_t used = 0;

  void Put(std::string_view text) {
    CopyShort(bytes + used, text.data(), text.size());
    used += text.size();
  }
  // Puts `text` through a form (an escaping) that gives the bytes it wrote.
  template <typename PutForm>
  void Put(std::string_view text, PutForm put) {
    used += put(bytes + used, text);
  }
};

}  // namespace fbpage

// Small helpers every test folder uses: a ShortText as a std::string, and
// the name of a table row for parameterized tests (each row's `name`).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "text/short_text.h"

namespace fbpage::testing {

inline std::string Text(const ShortText& text) { return std::string(text.view()); }

struct RowName {
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
    return std::string(info.param.name);
  }
};

}  // namespace fbpage::testing

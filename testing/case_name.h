// case_name.h - names parameterised cases after their `name` text, so test
// lists read "Keys/FormNavigation.SelectsTheField/up_on_the_first_gives_the_fourth":
//
//   INSTANTIATE_TEST_SUITE_P(Keys, FormNavigation, testing::ValuesIn(kCases), testing_support::CaseName());
//
// Characters a test name may not hold become '_'.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace testing_support {

struct CaseName {
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    std::string name;
    for (char c : std::string_view(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
  }
};

}  // namespace testing_support

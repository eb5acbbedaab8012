// case_name.h - names parameterised cases after their `name` text, so test
// lists read "Keys/FormNavigation.SelectsTheField/up_on_the_first_gives_the_fourth".
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace sdconfig_test {

struct CaseName {
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
      name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
  }
};

}  // namespace sdconfig_test

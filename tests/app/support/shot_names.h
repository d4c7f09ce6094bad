#pragma once

#include <string>

namespace qorvel::test {

// A parameterised test's name from its row's `name` ("dark-mobile" becomes "dark_mobile").
struct ShotName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    std::string name = info.param.name;
    for (char& c : name)
      if (c == '-') c = '_';
    return name;
  }
};

}  // namespace qorvel::test

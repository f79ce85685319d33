// Whether a benchmark runs in the short mode of CI, which only checks that it
// still builds and runs: the sizes of its data may shrink then.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

namespace spinrok::bench {

// True when the command line asks for a minimum time below 0.1 s, or for a
// fixed number of iterations.
inline bool short_mode(int argc, char** argv) {
  constexpr std::string_view flag = "--benchmark_min_time=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!argument.starts_with(flag)) continue;
    const std::string value(argument.substr(flag.size()));
    if (!value.empty() && value.back() == 'x') return true;  // a fixed iteration count
    return std::strtod(value.c_str(), nullptr) < 0.1;
  }
  return false;
}

}  // namespace spinrok::bench

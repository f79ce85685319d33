#include "spinrok/commands/guarded.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace spinrok {
namespace {

using Numbers = Guarded<std::vector<int>>;

std::expected<std::size_t, ErrorCode> append(Numbers& numbers, int value) {
  return numbers.with([&](std::vector<int>& list) -> std::expected<std::size_t, ErrorCode> {
    list.push_back(value);
    return list.size();
  });
}

TEST(Guarded, PassesTheWorksAnswerThrough) {
  Numbers numbers;
  EXPECT_EQ(append(numbers, 7), 1u);
  EXPECT_EQ(numbers.with([](std::vector<int>&) -> std::expected<int, ErrorCode> {
    return std::unexpected(ErrorCode::not_found);
  }),
            std::unexpected(ErrorCode::not_found));
  EXPECT_FALSE(numbers.poisoned());
}

TEST(Guarded, AnAbnormalEndPoisonsItForGoodAndTheFailureGoesOn) {
  Numbers numbers;
  EXPECT_THROW((void)numbers.with([](std::vector<int>& list) -> std::expected<void, ErrorCode> {
    list.push_back(1);  // half done
    throw std::runtime_error("failed midway");
  }),
               std::runtime_error);
  EXPECT_TRUE(numbers.poisoned());

  bool ran = false;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(numbers.with([&](std::vector<int>&) -> std::expected<void, ErrorCode> {
      ran = true;
      return {};
    }),
              std::unexpected(ErrorCode::storage));
  }
  EXPECT_FALSE(ran);
  EXPECT_EQ(append(numbers, 2), std::unexpected(ErrorCode::storage));
}

}  // namespace
}  // namespace spinrok

/*
 * Checks ReadNumber, which turns the text of a field into an int32_t, against tables of texts and
 * expected values. Text that is no number and a number out of range both give 0, the same as a
 * written zero. The loops use EXPECT_EQ, so one wrong row does not hide the rows after it, and the
 * text is printed in quotes to make its spaces visible.
 */
#include "core/sitelist/number_rule.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quorvel {
namespace {

constexpr int32_t kMin = INT32_MIN;
constexpr int32_t kMax = INT32_MAX;

struct NumberCase {
  const char* field;
  int32_t value;
};

// Length alone does not put a number out of range: twenty digits that begin with ten zeros still
// give kMax, while twenty nines give 0.
TEST(NumberRuleTest, ReadsDecimalNumbersInThe32BitRange) {
  const NumberCase cases[] = {
      {"0", 0},
      {"1", 1},
      {"00", 0},
      {"-0", 0},
      {"+7", 7},
      {"-7", -7},
      {"0012", 12},
      {"2147483647", kMax},
      {"2147483648", 0},
      {"-2147483648", kMin},
      {"-2147483649", 0},
      {"00000000002147483647", kMax},
      {"99999999999999999999", 0},
  };
  for (const NumberCase& c : cases) EXPECT_EQ(ReadNumber(c.field), c.value) << '"' << c.field << '"';
}

// The digits fill the 32 bits directly, so $FFFFFFFF is -1 and not too large. A minus sign negates
// that pattern, and 0x80000000 negated is kMin again.
TEST(NumberRuleTest, ReadsHexadecimalAsA32BitPattern) {
  const NumberCase cases[] = {
      {"$0", 0},
      {"0x0", 0},
      {"x0", 0},
      {"X1f", 31},
      {"0X7FFFFFFF", kMax},
      {"$FFFFFFFF", -1},
      {"0xffffffff", -1},
      {"xFFFFFFFF", -1},
      {"0X80000000", kMin},
      {"-$1", -1},
      {"-0x80000000", kMin},
      {"+$10", 16},
      {"$000000000001", 1},  // leading zeros are not significant
      {"$100000000", 0},     // nine significant digits
      {"0xFFFFFFFFF", 0},
      {"$", 0},
      {"0x", 0},
      {"$1g", 0},
      {"00x1", 0},
      {"0x-1", 0},
      {"$ 1", 0},
  };
  for (const NumberCase& c : cases) EXPECT_EQ(ReadNumber(c.field), c.value) << '"' << c.field << '"';
}

TEST(NumberRuleTest, OnlySpacesBeforeAndNothingAfter) {
  const NumberCase cases[] = {
      {" 12", 12},  // as a quoted field holds it
      {"   -$A", -10}, {"12 ", 0}, {"\t12", 0}, {"+ 1", 0}, {"- 1", 0}, {"+-1", 0}, {"--1", 0},
      {"", 0},         {" ", 0},   {"-", 0},    {"1a", 0},  {"1.0", 0}, {"one", 0},
  };
  for (const NumberCase& c : cases) EXPECT_EQ(ReadNumber(c.field), c.value) << '"' << c.field << '"';
}

}  // namespace
}  // namespace quorvel

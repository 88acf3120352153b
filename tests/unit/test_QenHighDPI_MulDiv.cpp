// The scaling rule every owner uses to rescale the sizes and positions it keeps itself.
#include "widgets/QenHighDPI.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// The name becomes part of the gtest test name, so it must be unique and hold only letters, digits
// and underscores.
struct MulDivCase {
    const char* name;
    int number, numerator, denominator, expected;
};

// The ratio, not the sign, picks the rounding: enlarging cuts towards zero, shrinking goes up to
// the next higher integer, so -12.67 gives -12. The large product, 6000000000, exceeds a 32-bit
// int before the division.
const MulDivCase kCases[] = {
    {"Enlarge_truncates", 13, 144, 96, 19},                    // 19.5
    {"Enlarge_negative_truncates_to_zero", -13, 144, 96, -19}, // -19.5
    {"Shrink_rounds_up", 19, 96, 144, 13},                     // 12.67
    {"Shrink_negative_rounds_up", -19, 96, 144, -12},          // -12.67
    {"Equal_ratio_unchanged", 13, 144, 144, 13},
    {"Equal_ratio_unchanged_negative", -7, 96, 96, -7},
    {"Exact_enlarge", 22, 3840, 1920, 44},
    {"Exact_shrink", 44, 1920, 3840, 22},
    {"Zero_stays_zero", 0, 144, 96, 0},
    {"Monitor_resize_cell", 30, 1366, 1920, 22}, // 21.34 rounded up
    {"Zero_denominator_keeps_value", 30, 1920, 0, 30},
    {"Large_product_no_overflow", 2000000, 3000, 1000, 6000000},
    {"Result_clamped_to_int", INT_MAX, 2, 1, INT_MAX},
};

class MulDivTable : public ::testing::TestWithParam<MulDivCase> {};

TEST_P(MulDivTable, IntegerForm) {
    const MulDivCase& c = GetParam();
    EXPECT_EQ(TQenHighDPI::MulDiv(c.number, c.numerator, c.denominator), c.expected);
}

// The casts select the floating-point overload, which must match the integer form on every row,
// including the zero denominator and the clamp.
TEST_P(MulDivTable, FloatFormAgreesWithIntegerForm) {
    const MulDivCase& c = GetParam();
    EXPECT_EQ(
        TQenHighDPI::MulDiv(c.number, static_cast<long double>(c.numerator), static_cast<long double>(c.denominator)),
        c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rule, MulDivTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MulDivCase>& i) { return std::string(i.param.name); });

// Covers ratios that the integer form cannot take directly; equal values again leave the number
// unchanged.
TEST(MulDivFloat, FractionalRatio) {
    // 1.5 enlarges (truncate), 0.75 shrinks (round up).
    EXPECT_EQ(TQenHighDPI::MulDiv(13, 1.5L, 1.0L), 19);
    EXPECT_EQ(TQenHighDPI::MulDiv(13, 0.75L, 1.0L), 10); // 9.75
    // Up means towards the higher number, so -9.75 gives -9.
    EXPECT_EQ(TQenHighDPI::MulDiv(-13, 0.75L, 1.0L), -9);
    EXPECT_EQ(TQenHighDPI::MulDiv(13, 1.25L, 1.25L), 13);
}

} // namespace

// Comparison helpers for numeric cases: each failure names the case and prints expected and actual in full.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "calcframe/calcframe.h"

namespace calcframe_test {

// Half a unit in the ninth decimal: agreement with a value printed to nine decimals.
constexpr double kNineDecimals = 5e-10 * (1.0 + 1e-9);

inline std::string Full(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

inline std::uint64_t Bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

inline ::testing::AssertionResult Near(const std::string& title, double expected, double actual, double tolerance) {
    if (std::fabs(actual - expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << title << ": expected " << Full(expected) << " +- " << Full(tolerance)
                                         << ", actual " << Full(actual);
}

// Exact equality of the bit patterns (so -0.0 differs from 0.0).
inline ::testing::AssertionResult Same(const std::string& title, double expected, double actual) {
    if (Bits(expected) == Bits(actual)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << title << ": expected exactly " << Full(expected) << ", actual "
                                         << Full(actual);
}

// A value from a worked example: exact when `exact`, else to nine decimals.
inline ::testing::AssertionResult Matches(const std::string& title, double expected, double actual, bool exact) {
    return exact ? Same(title, expected, actual) : Near(title, expected, actual, kNineDecimals);
}

inline void ExpectResult(const std::string& title, const DominantResult& expected, const DominantResult& actual,
                         bool exact = false) {
    EXPECT_TRUE(Matches(title + " wavelength", expected.wavelength, actual.wavelength, exact));
    EXPECT_TRUE(Matches(title + " purity", expected.purity, actual.purity, exact));
    EXPECT_TRUE(Same(title + " sign", expected.sign, actual.sign));
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kThird = 1.0 / 3.0;  // the equal-energy white's x and y

constexpr DominantResult kAllInvalid = {kInvalid, kInvalid, kInvalid};
constexpr DominantResult kAtWhite = {kInvalid, 0.0, 1.0};
constexpr XyzTriple kD65 = {95.047, 100.0, 108.883};

}  // namespace calcframe_test

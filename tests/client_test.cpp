// The client library from inside: the number rules, observers, white points and the one list of
// reasons and warnings that every front end shows.
#include <gtest/gtest.h>

#include <string>

#include "client/numbers.h"

namespace calcframe::client {
namespace {

TEST(Numbers, AreReadByOneRule) {
    const struct {
        const char* text;
        bool comma;
        bool ok;
        double value;
    } cases[] = {
        {"0.45", false, true, 0.45},   {" 0.45\t", false, true, 0.45}, {"+0.45", false, true, 0.45},
        {"-1e-3", false, true, -1e-3}, {"0,45", true, true, 0.45},     {"0.45", true, true, 0.45},
        {"0,45", false, false, 0},     {"", false, false, 0},          {"  ", false, false, 0},
        {"nan", false, false, 0},      {"-inf", false, false, 0},      {"infinity", false, false, 0},
        {"1e400", false, false, 0},    {"0x1p3", false, false, 0},     {"1 2", false, false, 0},
        {"++1", false, false, 0},      {"0.45abc", false, false, 0},   {"1e-400", false, false, 0},  // below the smallest double
    };
    for (const auto& c : cases) {
        double v = -99;
        EXPECT_EQ(ParseNumber(c.text, v, c.comma), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    double v = 0;
    EXPECT_FALSE(ParseNumber(std::string(65, '1'), v)) << "longer than any double's text";
}

TEST(Numbers, MessagesQuoteShortAndSafe) {
    EXPECT_EQ(Printable("a\x1B[0m\x7F"), "a\\x1B[0m\\x7F");
    EXPECT_EQ(Printable(std::string(40, 'z'), 32), std::string(32, 'z') + "...");
    EXPECT_EQ(Excerpt("ok"), "\"ok\"");
}

}  // namespace
}  // namespace calcframe::client

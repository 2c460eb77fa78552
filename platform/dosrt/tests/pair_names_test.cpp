// The names a file is replaced through on DOS: beside the target, in its folder,
// its extension replaced; refused when they do not fit.
#include "platform/dosrt/pair_names.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(PairNames, SitBesideTheTargetWithTheirMarkAndNumber)
{
    struct Case {
        const char* target;
        char mark;
        int number;
        const char* name;  // nullptr: refused
    };
    const Case cases[] = {
        {"SCREEN.PPM", '$', 0, "SCREEN.$00"},
        {"C:\\PICS\\A.B\\SCREEN.PPM", '~', 7, "C:\\PICS\\A.B\\SCREEN.~07"},
        {"C:\\PICS.D\\SCREEN", '$', 42, "C:\\PICS.D\\SCREEN.$42"},
        {"C:SCREEN", '$', 99, "C:SCREEN.$99"},
        {"D/S.X.Y", '~', 1, "D/S.X.~01"},
        {"OLD.$00", '$', 0, "OLD.$00"},
        {"SCREEN.PPM", '$', 100, nullptr},
        {"C:\\PICS\\", '$', 0, nullptr},
        {".PPM", '$', 0, nullptr},
        {"", '$', 0, nullptr},
    };
    for (const Case& c : cases) {
        char out[32];
        std::memset(out, 'x', sizeof out);
        const bool made = dos::pair_name(c.target, c.mark, c.number, out, sizeof out);
        EXPECT_EQ(made, c.name != nullptr) << c.target;
        if (made && c.name) {
            EXPECT_STREQ(out, c.name) << c.target;
        }
    }
    char small[10];
    EXPECT_TRUE(dos::pair_name("ABCDE.PPM", '$', 0, small, sizeof small));  // 9 letters and the zero
    EXPECT_FALSE(dos::pair_name("ABCDEF.PPM", '$', 0, small, sizeof small));
}

}  // namespace

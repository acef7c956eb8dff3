// The FP-600 code-page conversion: table of cases.

#include "drivers/fp600/fp600_tables.h"
#include "drivers/framed/letter_map.h"

#include <gtest/gtest.h>

#include <string>

using namespace kelvora::drivers;
using namespace kelvora::drivers::framed;

namespace {

// Ints are cast one by one, so values above 127 and the byte 0 can stand in a case.
std::string bytes(std::initializer_list<int> list)
{
    std::string out;
    for (int b : list)
        out += static_cast<char>(b);
    return out;
}

// Runs the shared conversion with the FP-600 table. The mode "*" leaves the case of the letters as
// the table gives it.
std::string convert(const std::string &text, std::string_view from, std::string_view to, std::string_view mode = "*")
{
    return formatText(text, from, to, mode, fp600::letterMap());
}

} // namespace

TEST(LetterMap, CasesOfTheDeviceTables)
{
    // The mode sets the case of the result: "F" makes the first letter a capital and the rest
    // small, "A" makes them all capitals.
    struct Case { const char *what; std::string text; std::string_view from, to, mode; std::string expected; };
    // Two letters that form one Cyrillic letter take its case from the first: D with 166 or 167
    // gives 143, d with 166 gives 159. Going back, 138 becomes "LJ", and mode "F" is what turns it
    // into the "Lj" of "Ljubav". The bytes 250 and above stand for whole Cyrillic letters; towards
    // Latin they give byte 0, which reads back as "LJ". A pair of code pages that is not handled
    // gives an empty text.
    const Case cases[] = {
        {"Ljubljana to Cyrillic", "Ljubljana", CP_852, CP_FPR_CYR, "*", bytes({138, 243, 225, 154, 224, 237, 224})},
        {"Ljubljana to Latin", "Ljubljana", CP_852, CP_FPR_LAT, "*", "Ljubljana"},
        {"CASA to Latin", bytes({172, 65, 230, 65}), CP_852, CP_FPR_LAT, "*", bytes({221, 65, 222, 65})},
        {"CASA back", bytes({221, 65, 222, 65}), CP_FPR, CP_852, "*", bytes({172, 65, 230, 65})},
        {"DZEP", bytes({'D', 166, 'E', 'P'}), CP_852, CP_FPR_CYR, "*", bytes({143, 197, 207})},
        {"Dzep", bytes({'D', 167, 'e', 'p'}), CP_852, CP_FPR_CYR, "*", bytes({143, 229, 239})},
        {"dZ inside", bytes({'a', 'd', 166}), CP_852, CP_FPR_CYR, "*", bytes({224, 159})},
        {"LJ back", bytes({138}), CP_FPR, CP_852, "*", "LJ"},
        {"lj back", bytes({154}), CP_FPR, CP_852, "*", "lj"},
        {"Ljubav with F", bytes({138, 243, 225, 224, 226}), CP_FPR, CP_852, "F", "Ljubav"},
        {"placeholders on Latin", bytes({250, 255}), CP_852, CP_FPR_LAT, "*", bytes({0, 0})},
        {"byte 0 back", bytes({0}), CP_FPR, CP_852, "*", "LJ"},
        {"placeholders on Cyrillic", bytes({250, 251, 252}), CP_852, CP_FPR_CYR, "*", bytes({138, 140, 143})},
        {"digits and punctuation", "12, 3.5-x!", CP_852, CP_FPR_LAT, "*", "12, 3.5-x!"},
        {"Q W X Y stay", "QWXY", CP_852, CP_FPR_CYR, "*", "QWXY"},
        {"first upper", bytes({172, 'E', 'D', 'A'}), CP_852, CP_FPR_LAT, "F", bytes({221, 'e', 'd', 'a'})},
        {"all upper with accents", bytes({159, 'a'}), CP_852, CP_FPR_LAT, "A", bytes({221, 'A'})},
        {"other pair", "abc", CP_FPR_LAT, CP_852, "*", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(convert(c.text, c.from, c.to, c.mode), c.expected) << c.what;
}

TEST(LetterMap, TaxLettersAndFrameSafeText)
{
    // Ends the test on a wrong count, because the next lines index the list.
    ASSERT_EQ(fp600::taxLetters().size(), 9u);
    EXPECT_EQ(fp600::taxLetters()[0], bytes({192}));
    EXPECT_EQ(fp600::taxLetters()[3], bytes({128}));
    // 03h ends a frame and 15h is the NAK, so such bytes inside a text would upset the framing.
    // They are dropped without a blank in their place.
    EXPECT_EQ(frameSafe(bytes({'A', 0x03, 'B', 0x00, 0x15, 'C'})), "ABC");
    // The width is exact in both directions: a short text is filled with spaces and a long one is
    // cut.
    EXPECT_EQ(padText("abc", 5), "abc  ");
    EXPECT_EQ(padText("abcdef", 4), "abcd");
}

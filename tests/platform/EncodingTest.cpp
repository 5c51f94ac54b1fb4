// UTF-8 <-> UTF-16 conversions.
#include "platform/Encoding.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct ConversionCase
{
    const char* name;
    std::string narrow;
    std::u16string wide;
};

// gtest calls this to describe a parameter, so a failing case is shown by its name instead of the
// bytes of both strings.
void PrintTo(const ConversionCase& c, std::ostream* os)
{
    *os << c.name;
}

class RoundTrip : public ::testing::TestWithParam<ConversionCase>
{
};

// Each case is checked three ways: the one-argument call must agree with an explicit CP_UTF8, and
// converting the UTF-16 back must restore the exact UTF-8 bytes, so both directions are covered by
// one table.
TEST_P(RoundTrip, ConvertsBothWays)
{
    EXPECT_EQ(MbToWide(GetParam().narrow), GetParam().wide);
    EXPECT_EQ(MbToWide(GetParam().narrow, CP_UTF8), GetParam().wide);
    EXPECT_EQ(WideToMb(GetParam().wide), GetParam().narrow);
}

// The last case builds both strings with an explicit length of 3, because a literal alone would
// stop at the embedded NUL; it shows that the string length, not a terminator, bounds the
// conversion. The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Texts, RoundTrip,
    ::testing::Values(ConversionCase{"Empty", "", u""},
                      ConversionCase{"Ascii", "reqfile=\"x\"", u"reqfile=\"x\""},
                      ConversionCase{"Czech", "Žluťoučký kůň", u"Žluťoučký kůň"},
                      ConversionCase{"ThreeBytes", "€ 10", u"€ 10"},
                      ConversionCase{"SurrogatePair", "a\xF0\x9F\x98\x80z", u"a\U0001F600z"},
                      ConversionCase{"EmbeddedNul", std::string("a\0b", 3),
                                     std::u16string(u"a\0b", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

struct MalformedCase
{
    const char* name;
    std::string narrow;
    std::u16string wide;
};

void PrintTo(const MalformedCase& c, std::ostream* os)
{
    *os << c.name;
}

class MalformedUtf8 : public ::testing::TestWithParam<MalformedCase>
{
};

// Only UTF-8 to UTF-16 is checked here: as the expected values show, bad bytes become replacement
// characters while the valid text around them is kept, e.g. the Overlong pair gives two
// replacement characters but the truncated run before z gives one.
TEST_P(MalformedUtf8, BecomesReplacementCharacters)
{
    EXPECT_EQ(MbToWide(GetParam().narrow), GetParam().wide);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, MalformedUtf8,
    ::testing::Values(MalformedCase{"Latin1Byte", "caf\xE9!", u"caf\uFFFD!"},
                      MalformedCase{"LoneContinuation", "a\x80z", u"a\uFFFDz"},
                      MalformedCase{"TruncatedAtEnd", "ab\xC5", u"ab\uFFFD"},
                      MalformedCase{"TruncatedInside", "\xE2\x82z", u"\uFFFDz"},
                      MalformedCase{"Overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
                      MalformedCase{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD"},
                      MalformedCase{"AboveUnicode", "\xF4\x90\x80\x80", u"\uFFFD"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WideToMb, UnpairedSurrogatesBecomeReplacementCharacters)
{
    // An unpaired surrogate becomes the three-byte replacement character and the following text is
    // kept; the literal is split so the hex escape does not take in the b after it.
    EXPECT_EQ(WideToMb(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\xEF\xBF\xBD"
                                                                        "b");
    EXPECT_EQ(WideToMb(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(MbToWide, UnsupportedCodePageGivesEmptyText)
{
    // This code page is unsupported, so even plain ASCII input gives empty text.
    EXPECT_EQ(MbToWide("abc", 1250), u"");
}

} // namespace

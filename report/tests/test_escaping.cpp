// Byte strings in the two formats: TSV keeps fields apart, JSON stays valid
// UTF-8 whatever bytes a file name holds.
#include <gtest/gtest.h>

#include <string>

#include "report/Escaping.h"

namespace {

// The name becomes part of the test's name, so it must be unique within its list and made of
// letters and digits. The bytes are std::string so that a case can hold a null.
struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
};

// The function under test appends, so each call starts from an empty string and the result holds
// nothing else.
std::string Tsv(const std::string& bytes)
{
    std::string out;
    report::AppendTsvField(out, bytes);
    return out;
}

std::string Json(const std::string& bytes)
{
    std::string out;
    report::AppendJsonString(out, bytes);
    return out;
}

// Each format has its own fixture type, so its list of cases runs only against its own test,
// though both share the Case struct.
class TsvField : public testing::TestWithParam<Case> {};

TEST_P(TsvField, EscapesOnlyWhatWouldSplitAFieldOrALine)
{
    EXPECT_EQ(Tsv(GetParam().bytes), GetParam().expected);
}

// The literal after \x01 is split because a hexadecimal escape takes every hex digit that follows:
// joined, it would read as \x01b.
INSTANTIATE_TEST_SUITE_P(Bytes, TsvField,
    testing::Values(Case {"Plain", "Album/track 01.mp3", "Album/track 01.mp3"}, Case {"Tab", "a\tb", "a\\tb"},
        Case {"Newline", "a\nb", "a\\nb"}, Case {"CarriageReturn", "a\rb", "a\\rb"},
        Case {"Backslash", "a\\b", "a\\\\b"},
        // Escaped text next to a literal backslash stays unambiguous.
        Case {"BackslashBeforeT", "a\\tb", "a\\\\tb"}, Case {"InvalidUtf8Kept", "caf\xE9.mp3", "caf\xE9.mp3"},
        Case {"OtherControlKept",
            std::string("a\x01"
                        "b"),
            std::string("a\x01"
                        "b")},
        Case {"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

class JsonText : public testing::TestWithParam<Case> {};

TEST_P(JsonText, IsAValidStringLiteral)
{
    const std::string json = Json(GetParam().bytes);
    EXPECT_EQ(json, GetParam().expected);
    // The whole literal must be valid even where the input was not, since bad bytes have been
    // replaced.
    EXPECT_TRUE(report::IsValidUtf8(json));
}

// The case with a null passes its length, or the string would end at the null. In PastUnicode, F4
// is refused because 90 is above 8F; then 90, 80 and 80 each fail as lead bytes, which makes four
// replacements.
INSTANTIATE_TEST_SUITE_P(Bytes, JsonText,
    testing::Values(Case {"Plain", "a.mp3", "\"a.mp3\""}, Case {"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        Case {"Controls", std::string("\t\n\r\x01\x1F", 5), "\"\\t\\n\\r\\u0001\\u001f\""},
        Case {"Nul", std::string("a\0b", 3), "\"a\\u0000b\""}, Case {"Delete", "\x7F", "\"\x7F\""},
        Case {"TwoByte", "caf\xC3\xA9", "\"caf\xC3\xA9\""}, Case {"ThreeByte", "\xE2\x82\xAC", "\"\xE2\x82\xAC\""},
        Case {"FourByte", "\xF0\x9F\x8E\xB5", "\"\xF0\x9F\x8E\xB5\""},
        Case {"Latin1Byte", "caf\xE9.mp3", "\"caf\xEF\xBF\xBD.mp3\""},
        Case {"LoneContinuation", "\x80", "\"\xEF\xBF\xBD\""},
        Case {"OverlongSlash", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        Case {"OverlongThreeByte", "\xE0\x80\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        Case {"Surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        Case {"PastUnicode", "\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        Case {"TruncatedAtEnd", "a\xE2\x82", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\""},
        // A broken sequence does not swallow the quote that follows it.
        Case {"TruncatedBeforeQuote", "\xE2\"", "\"\xEF\xBF\xBD\\\"\""},
        Case {"LeadByteFF", "\xFF", "\"\xEF\xBF\xBD\""}),
    [](const auto& info) { return std::string(info.param.name); });

// The values lie on both sides of each limit: U+D7FF and U+E000 enclose the surrogates, and
// U+10FFFF is the last code point.
TEST(Utf8, ValidityFollowsTheStandardsBoundaries)
{
    EXPECT_TRUE(report::IsValidUtf8(""));
    EXPECT_TRUE(report::IsValidUtf8("\xC2\x80")); // U+0080
    EXPECT_TRUE(report::IsValidUtf8("\xED\x9F\xBF")); // U+D7FF
    EXPECT_TRUE(report::IsValidUtf8("\xEE\x80\x80")); // U+E000
    EXPECT_TRUE(report::IsValidUtf8("\xF4\x8F\xBF\xBF")); // U+10FFFF
    EXPECT_FALSE(report::IsValidUtf8("\xC1\xBF")); // overlong U+007F
    EXPECT_FALSE(report::IsValidUtf8("\xED\xBF\xBF")); // U+DFFF
    EXPECT_FALSE(report::IsValidUtf8("\xF0\x8F\xBF\xBF")); // overlong U+FFFF
    // Any sequence led by F5 would lie past U+10FFFF.
    EXPECT_FALSE(report::IsValidUtf8("\xF5\x80\x80\x80"));
    // The text ends where a continuation byte is due.
    EXPECT_FALSE(report::IsValidUtf8("\xC2"));
}

TEST(Hex, TwoLowerCaseDigitsPerByte)
{
    std::string out;
    // The length is needed because the first byte is null. It must give 00, with its leading zero
    // kept.
    report::AppendHex(out, std::string("\x00\x0A\xE9\xFF", 4));
    EXPECT_EQ(out, "000ae9ff");
}

} // namespace

/*
 * Tests how LineScanner splits one line into tokens under ScanOptions. Each token is checked for
 * its kind, text, integer value and per-token error flag. Cases cover the default options, integer
 * saturation, strict identifier mode and each option on its own. Further tests cover error texts
 * and their positions, the error callback, character stepping with rewind, and a line of maximum
 * length.
 */
#include "base/CodePage.h"
#include "scan/ScanCSV.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ostream>
#include <vector>

namespace venqor {
namespace {

// One token's observable state. The defaulted == compares all four fields, so every case checks
// the error flag and value as well as kind and text.
struct Token {
    TTokenKind kind;
    std::string text;
    int value = 0;
    bool error = false;

    friend bool operator==(const Token&, const Token&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Token& t)
    {
        // The kind is printed as a number so that failing comparisons show a readable token.
        return os << "{" << int(t.kind) << " \"" << t.text << "\" " << t.value << (t.error ? " error" : "")
                  << "}";
    }
};

using Tokens = std::vector<Token>;

// The tokens of a line up to its end; the final tkEnd is not listed. Stops after 20
// tokens, so that a tokenizer that makes no progress shows up as a long list.
Tokens tokenize(LineScanner& scan, std::string_view line)
{
    scan.SetLineBuf(line);
    // Rewinding after setting the buffer makes the first NextToken start at the beginning of the
    // line.
    scan.RewindLine();
    Tokens tokens;
    for (int i = 0; i < 20; ++i) {
        scan.NextToken();
        // A tkEnd before the line ends is an empty value, as between the commas of "A,,B", and is
        // listed; only tkEnd at the line end stops the loop.
        if (scan.TokenKind == tkEnd && scan.AtLineEnd)
            break;
        tokens.push_back({ scan.TokenKind, scan.TokenText, scan.TokenInt, scan.ScanErrorFlag });
    }
    return tokens;
}

struct Case {
    const char* name;
    std::string line;
    Tokens tokens;
};

void expectTokens(const Case& c, const ScanOptions& options)
{
    // Each case gets a fresh scanner, so no state or error text carries over between cases.
    LineScanner scan;
    scan.Options = options;
    EXPECT_EQ(tokenize(scan, c.line), c.tokens) << c.name;
}

class TokenizerTest : public ::testing::Test {
protected:
    LineScanner scan;
};

TEST_F(TokenizerTest, InitialOptions)
{
    // Leading blanks are dropped but trailing ones are kept ("abc  "). A token that is not
    // followed by a comma, like the quoted "it" or the digits in "12abc", carries the error flag,
    // and the next token starts right where it stopped.
    const Case cases[] = {
        { "empty value between commas", "A,,B", { { tkIdent, "A" }, { tkEnd, "" }, { tkIdent, "B" } } },
        { "mixed line", " abc  , 12 , -3.5,\"x,y\",1.2.3",
            { { tkIdent, "abc  " }, { tkInteger, "12", 12 }, { tkReal, "-3.5" }, { tkString, "x,y" },
                { tkString, "1.2.3" } } },
        { "value keeps inner blanks", "a b c,d", { { tkIdent, "a b c" }, { tkIdent, "d" } } },
        { "value keeps a trailing tab", "\tabc\t", { { tkIdent, "abc\t" } } },
        { "minus blank digit", "- 5", { { tkInteger, "-5", -5 } } },
        { "lone minus", "-", { { tkInteger, "-", 0 } } },
        { "minus then value", "-,x", { { tkInteger, "-", 0 }, { tkIdent, "x" } } },
        { "leading zeros", "007", { { tkInteger, "007", 7 } } },
        { "trailing point is real", "1.", { { tkReal, "1." } } },
        { "leading point is a value", ".5", { { tkIdent, ".5" } } },
        { "empty quoted string", "\"\",x", { { tkString, "" }, { tkIdent, "x" } } },
        { "apostrophe holds a double quote", "'a\"b'", { { tkString, "a\"b" } } },
        { "no escape for the quote", "'it''s'", { { tkString, "it", 0, true }, { tkString, "s" } } },
        { "digits run into letters", "12abc", { { tkInteger, "12", 12, true }, { tkIdent, "abc" } } },
        { "number after a value without comma", "x 12", { { tkIdent, "x 12" } } },
        { "only blanks", "   ", {} },
        { "nul ends the line", std::string("ab\0cd", 5), { { tkIdent, "ab" } } },
        { "high bytes are value characters", "\xD4\xC8\xCE", { { tkIdent, "\xD4\xC8\xCE" } } },
    };
    for (const Case& c : cases)
        expectTokens(c, ScanOptions {});
}

TEST_F(TokenizerTest, IntegerValuesSaturateBeyond32Bits)
{
    // The token text keeps every digit while the value clamps to INT_MAX or INT_MIN; 30 leading
    // zeros still give 42.
    const Case cases[] = {
        { "largest", "2147483647", { { tkInteger, "2147483647", INT_MAX } } },
        { "smallest", "-2147483648", { { tkInteger, "-2147483648", INT_MIN } } },
        { "one above", "2147483648", { { tkInteger, "2147483648", INT_MAX } } },
        { "one below", "-2147483649", { { tkInteger, "-2147483649", INT_MIN } } },
        { "far above", std::string(2000, '9'), { { tkInteger, std::string(2000, '9'), INT_MAX } } },
        { "leading zeros do not overflow", std::string(30, '0') + "42",
            { { tkInteger, std::string(30, '0') + "42", 42 } } },
    };
    for (const Case& c : cases)
        expectTokens(c, ScanOptions {});
}

TEST_F(TokenizerTest, StrictIdent)
{
    ScanOptions strict;
    strict.StrictIdent = true;
    // In strict mode "=", ";" and brackets become tkChar tokens. A token followed by something
    // other than a comma or the line end is flagged, so "Field1" and "=" carry the error while
    // NAME does not. \xC0 and \xFF are identifier characters but \xB8 is not.
    const Case cases[] = {
        { "schema field line", "Field1 = NAME,CHAR,20,00,00",
            { { tkIdent, "Field1", 0, true }, { tkChar, "=", 0, true }, { tkIdent, "NAME" },
                { tkIdent, "CHAR" }, { tkInteger, "20", 20 }, { tkInteger, "00", 0 },
                { tkInteger, "00", 0 } } },
        { "identifier characters", "a_1\xC0\xFF;", { { tkIdent, "a_1\xC0\xFF", 0, true }, { tkChar, ";" } } },
        { "comma is a character of its own", ",", { { tkChar, "," } } },
        { "yo is no letter", "\xB8x", { { tkChar, "\xB8", 0, true }, { tkIdent, "x" } } },
        { "section line", "[EDV4]",
            { { tkChar, "[", 0, true }, { tkIdent, "EDV4", 0, true }, { tkChar, "]" } } },
        { "quoted name", "\"My Name\",x", { { tkString, "My Name" }, { tkIdent, "x" } } },
    };
    for (const Case& c : cases)
        expectTokens(c, strict);
}

TEST_F(TokenizerTest, EachOption)
{
    struct OptionCase {
        const char* name;
        // A plain function pointer: the captureless lambdas in the table convert to it.
        void (*set)(ScanOptions&);
        std::string line;
        Tokens tokens;
    } cases[] = {
        { "identifiers not allowed", [](ScanOptions& o) { o.AllowIdent = false; }, "abc,12,\"s\"",
            { { tkIdent, "abc", 0, true }, { tkInteger, "12", 12 }, { tkString, "s" } } },
        { "blank ends a value without spaces", [](ScanOptions& o) { o.AllowSpaces = false; }, "ab cd",
            { { tkIdent, "ab", 0, true }, { tkIdent, "cd" } } },
        { "blank after minus kept without spaces", [](ScanOptions& o) { o.AllowSpaces = false; }, "- 5",
            { { tkInteger, "-", 0, true }, { tkInteger, "5", 5 } } },
        { "digits are a value without numbers", [](ScanOptions& o) { o.AllowNumbers = false; }, "12,3.5",
            { { tkIdent, "12" }, { tkIdent, "3.5" } } },
        { "minus is a number without numbers", [](ScanOptions& o) { o.AllowNumbers = false; }, "-12",
            { { tkInteger, "-12", -12 } } },
        { "digits are characters without numbers in strict mode",
            [](ScanOptions& o) {
                o.AllowNumbers = false;
                o.StrictIdent = true;
            },
            "12", { { tkChar, "1", 0, true }, { tkChar, "2" } } },
        { "loose number runs over letters", [](ScanOptions& o) { o.LooseNumbers = true; }, "12ab,3,1.5x,-7",
            { { tkString, "12ab" }, { tkInteger, "3", 3 }, { tkString, "1.5x" }, { tkInteger, "-7", -7 } } },
        { "loose number stops at a blank", [](ScanOptions& o) { o.LooseNumbers = true; }, "12 ab",
            { { tkInteger, "12", 12, true }, { tkIdent, "ab" } } },
        { "loose number takes high bytes", [](ScanOptions& o) { o.LooseNumbers = true; }, "1\xC0",
            { { tkString, "1\xC0" } } },
        { "no comma separator in strict mode",
            [](ScanOptions& o) {
                o.CommaSeparated = false;
                o.StrictIdent = true;
            },
            "1,2", { { tkInteger, "1", 1, true }, { tkChar, ",", 0, true }, { tkInteger, "2", 2 } } },
        { "recoding and lf do not touch the tokenizer",
            [](ScanOptions& o) {
                o.RecodeOem = false;
                o.LfEndsLine = true;
            },
            "a\nb", { { tkIdent, "a\nb" } } },
    };
    for (const OptionCase& c : cases) {
        ScanOptions options;
        c.set(options);
        // The option case is rebuilt as a Case so that expectTokens can be reused.
        expectTokens({ c.name, c.line, c.tokens }, options);
    }
}

TEST_F(TokenizerTest, WithoutCommaSeparatorAValueStopsAtTheComma)
{
    // Without StrictIdent a comma that is not consumed starts an empty value: the token is
    // tkEnd with the line not ended, and the tokenizer stays where it is.
    scan.Options.CommaSeparated = false;
    scan.SetLineBuf("a,b");
    scan.NextToken();
    EXPECT_EQ(scan.TokenText, "a");
    EXPECT_TRUE(scan.ScanErrorFlag);
    scan.NextToken();
    EXPECT_EQ(scan.TokenKind, tkEnd);
    EXPECT_FALSE(scan.AtLineEnd);
    // ScanPos 1 is the index of the comma in "a,b".
    EXPECT_EQ(scan.ScanPos, 1);
}

TEST_F(TokenizerTest, ErrorTexts)
{
    struct ErrorCase {
        const char* name;
        std::string line;
        bool allowIdent;
        // The number of NextToken calls before the check, minus one: the error is read from the
        // token at this index.
        int tokenIndex;
        const char* text; // UTF-8
    } cases[] = {
        { "missing quote at the end", "\"abc", true, 0, "Ошибка <Нет кавычки>в символе 4" },
        { "missing quote at index 17", "0123456789,\"abcde", true, 1, "Ошибка <Нет кавычки>в символе 17" },
        { "missing comma", "12 x", true, 0, "Ошибка <Нет запятой>в символе 3" },
        { "identifier not allowed", "abc", false, 0, "Ошибка <Identifires not Allowed!>в символе 0" },
    };
    for (const ErrorCase& c : cases) {
        // Resetting the scanner clears any error text and options left from the previous case.
        scan = LineScanner {};
        scan.Options.AllowIdent = c.allowIdent;
        scan.SetLineBuf(c.line);
        for (int i = 0; i <= c.tokenIndex; ++i)
            scan.NextToken();
        EXPECT_TRUE(scan.ScanErrorFlag) << c.name;
        EXPECT_EQ(scan.ScanErrorText, Utf8ToCp1251(c.text).bytes()) << c.name;
    }
}

TEST_F(TokenizerTest, ScanErrorsAreShownOnlyWhenAsked)
{
    std::vector<std::string> shown;
    scan.ShowScanError = [&shown](const std::string& text) { shown.push_back(text); };
    // With ShowScanErrors off, the unclosed quote still flags an error but the callback is never
    // called.
    tokenize(scan, "\"abc");
    EXPECT_TRUE(shown.empty());

    scan.Options.ShowScanErrors = true;
    tokenize(scan, "a b,\"c");
    ASSERT_EQ(shown.size(), 1u);
    // Position 6 is the length of "a b,\"c", where the quote is found unclosed.
    EXPECT_EQ(shown[0], Utf8ToCp1251("Ошибка <Нет кавычки>в символе 6").bytes());

    // The flag is per token; the text stays until the next error.
    scan.NextToken();
    EXPECT_FALSE(scan.ScanErrorFlag);
    EXPECT_EQ(scan.ScanErrorText, shown[0]);
}

TEST_F(TokenizerTest, NextCharAndRewind)
{
    scan.SetLineBuf("ab");
    // -1 before the first NextChar means no character has been read yet.
    EXPECT_EQ(scan.ScanPos, -1);
    scan.NextChar();
    EXPECT_EQ(scan.ScanChar, 'a');
    scan.NextChar();
    scan.NextChar();
    EXPECT_EQ(scan.ScanPos, 2);
    EXPECT_EQ(scan.ScanChar, 0);
    EXPECT_TRUE(scan.AtLineEnd);
    // Stepping past the end leaves the position at the line length (2) and ScanChar at 0.
    scan.NextChar();
    EXPECT_EQ(scan.ScanPos, 2);
    EXPECT_TRUE(scan.AtLineEnd);
    scan.RewindLine();
    // After RewindLine the whole line is scanned again from its first character.
    scan.NextToken();
    EXPECT_EQ(scan.TokenText, "ab");
}

TEST_F(TokenizerTest, LongestTokenFillsTheLine)
{
    // A line read from a file may hold 2047 characters; the token keeps them all.
    std::string line(MaxLineLen, 'q');
    // LineBuf must hold MaxLineLen characters plus the terminating zero at index MaxLineLen.
    std::memcpy(scan.LineBuf, line.data(), line.size());
    scan.LineBuf[MaxLineLen] = 0;
    scan.LineLen = MaxLineLen;
    scan.RewindLine();
    scan.NextToken();
    EXPECT_EQ(scan.TokenText, line);
    EXPECT_TRUE(scan.AtLineEnd);
}

} // namespace
} // namespace venqor

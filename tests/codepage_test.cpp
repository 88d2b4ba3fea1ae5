/*
 * Checks the code-page conversions and the typed Windows-1251 texts. Every byte of Windows-1251
 * and code page 866 is compared with glibc iconv's UTF-8, and Windows-1251 must round-trip through
 * UTF-8. Invalid or unmappable UTF-8 must become '?', and concatenation, substr, numbers and
 * comparison must keep raw bytes. static_asserts keep Cp1251View and Cp1251String apart from
 * std::string, so the typed conversion functions accept only typed texts.
 */
#include "base/CodePage.h"
#include "base/Cp1251Literal.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <iconv.h>

namespace venqor {
namespace {

// glibc's conversion of one byte to UTF-8, or nothing when the page leaves it undefined.
std::optional<std::string> iconvByte(const char* page, unsigned char byte)
{
    iconv_t cd = iconv_open("UTF-8", page);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << page;
    char in[1] = { static_cast<char>(byte) };
    char out[8];
    char* inp = in;
    char* outp = out;
    // One input byte becomes one character, and its UTF-8 form fits in eight bytes.
    size_t inLeft = 1, outLeft = sizeof out;
    const size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    // iconv returns (size_t)-1 when the byte has no character in the page; that case becomes
    // nullopt.
    if (rc == static_cast<size_t>(-1))
        return std::nullopt;
    // Only the bytes iconv wrote, from the start of out up to where outp stopped.
    return std::string(out, outp);
}

TEST(CodePage, TablesAgreeWithIconvForEveryByte)
{
    struct Page {
        const char* iconvName;
        std::string (*toUtf8)(std::string_view);
    };
    const auto cp1251ToUtf8 = [](std::string_view bytes) { return Cp1251ToUtf8(Cp1251View(bytes)); };
    for (const Page page : { Page { "CP1251", cp1251ToUtf8 }, Page { "CP866", Cp866ToUtf8 } }) {
        for (int b = 0; b < 256; ++b) {
            const std::string byte(1, static_cast<char>(b));
            const auto expected = iconvByte(page.iconvName, static_cast<unsigned char>(b));
            // In both pages together, only one byte may be undefined by iconv; any other gap fails
            // the three checks below.
            if (!expected) {
                // Windows-1251 0x98 is undefined: carried as U+0098.
                EXPECT_EQ(std::string(page.iconvName), "CP1251");
                EXPECT_EQ(b, 0x98);
                EXPECT_EQ(page.toUtf8(byte), "\xC2\x98");
                continue;
            }
            EXPECT_EQ(page.toUtf8(byte), *expected) << page.iconvName << " byte " << b;
        }
    }
}

TEST(CodePage, Cp1251RoundTripsThroughUtf8ForEveryByte)
{
    std::string all;
    // Bytes 1 to 255, including 0x98, which must come back even though it is carried only as
    // U+0098.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(Cp1251View(all))).bytes(), all);
}

TEST(CodePage, Utf8OutsideTheWindowsPageBecomesQuestionMark)
{
    struct Case {
        const char* name;
        std::string utf8;
        std::string cp1251;
    } cases[] = {
        { "cyrillic", "Ёжик №5",
            "\xA8\xE6\xE8\xEA \xB9"
            "5" },
        { "cjk", "\xE4\xB8\xAD", "?" },
        { "emoji", "\xF0\x9F\x98\x80", "?" },
        { "truncated sequence", "\xD0", "?" },
        { "stray continuation",
            "\x80"
            "a",
            "?a" },
        { "overlong", "\xC0\xAF", "?" },
        { "surrogate", "\xED\xA0\x80", "?" },
    };
    // Each broken or unmappable sequence yields exactly one '?'. A stray continuation byte
    // consumes only itself, so the 'a' after it survives.
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToCp1251(c.utf8).bytes(), c.cp1251) << c.name;
}

TEST(CodePage, Cp866ToCp1251KeepsLettersAndMarksWhatTheWindowsPageLacks)
{
    // В3.0, ё, №, then a box-drawing corner that Windows-1251 does not have.
    EXPECT_EQ(Cp866ToCp1251("\x82"
                            "3.0\xF1\xFC\xC9")
                  .bytes(),
        "\xC2"
        "3.0\xB8\xB9?");
}

// The Windows-1251 types do not mix with std::string: neither converts into the other.
static_assert(!std::is_convertible_v<std::string, Cp1251View>);
static_assert(!std::is_convertible_v<std::string_view, Cp1251View>);
static_assert(!std::is_convertible_v<std::string, Cp1251String>);
static_assert(!std::is_convertible_v<Cp1251View, std::string_view>);
static_assert(!std::is_convertible_v<Cp1251String, std::string>);
static_assert(!std::is_convertible_v<Cp1251View, Cp1251String>);
// The only implicit conversion allowed runs from an owning Cp1251String to a Cp1251View of it.
static_assert(std::is_convertible_v<Cp1251String, Cp1251View>);

TEST(Cp1251Types, OperationsKeepTheBytes)
{
    const Cp1251String name("\xC8\xE2\xE0\xED"); // Иван
    const Cp1251View space(" ");
    struct Case {
        const char* operation;
        Cp1251String result;
        std::string bytes;
    } cases[] = {
        { "view plus view", name.view() + space, "\xC8\xE2\xE0\xED " },
        { "string plus view", name + Cp1251View("\xCF"), "\xC8\xE2\xE0\xED\xCF" },
        { "append byte", Cp1251String(name) += '.', "\xC8\xE2\xE0\xED." },
        { "string plus string", name + Cp1251String(space), "\xC8\xE2\xE0\xED " },
        { "view plus string", space + name, " \xC8\xE2\xE0\xED" },
        { "string plus byte", name + '.', "\xC8\xE2\xE0\xED." },
        { "view plus byte", space + '\xCF', " \xCF" },
        { "byte plus view", '(' + name.view(), "(\xC8\xE2\xE0\xED" },
        { "number", Cp1251Number(-42), "-42" },
        { "wide number", Cp1251Number(std::uint64_t { 18446744073709551615U }), "18446744073709551615" },
        { "a report line",
            Cp1251View("\xC2\xF1\xE5\xE3\xEE ") + Cp1251Number(3000000000LL) + ',' + space + name,
            "\xC2\xF1\xE5\xE3\xEE 3000000000, \xC8\xE2\xE0\xED" },
        { "substr", Cp1251String(name.view().substr(1, 2)), "\xE2\xE0" },
        { "substr past the end", Cp1251String(name.view().substr(3)), "\xED" },
        { "own a view", Cp1251String(space), " " },
        { "assign a view", Cp1251String(name) = space, " " },
        { "empty", Cp1251String(), "" },
    };
    // Each result is checked three ways: its owned bytes, the bytes through its view, and its
    // size.
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.bytes(), c.bytes) << c.operation;
        EXPECT_EQ(c.result.view().bytes(), c.bytes) << c.operation;
        EXPECT_EQ(c.result.size(), c.bytes.size()) << c.operation;
    }
    Cp1251String moved("abc");
    // bytes() on an rvalue must still give the content.
    EXPECT_EQ(std::move(moved).bytes(), "abc");
}

TEST(Cp1251Types, ComparisonIsByteOrder)
{
    // Byte order, not the alphabet: Ё (0xA8) sorts before А (0xC0), 'Z' before 'а'.
    const Cp1251View yo("\xA8"), a("\xC0"), latinZ("Z"), smallA("\xE0");
    EXPECT_LT(yo, a);
    EXPECT_LT(latinZ, smallA);
    // A proper prefix sorts before the longer text.
    EXPECT_LT(Cp1251View("ab"), Cp1251View("abc"));
    EXPECT_EQ(Cp1251String("\xC0"), Cp1251String(a));
    EXPECT_NE(Cp1251String("\xC0"), Cp1251String(smallA));
    EXPECT_EQ(Cp1251View(Cp1251String("x")), Cp1251View("x"));
}

// The conversions of Windows-1251 texts take and give the typed texts only.
static_assert(!std::is_invocable_v<decltype(&Cp1251ToUtf8), std::string>);
static_assert(!std::is_invocable_v<decltype(&Cp1251ToPath), std::string_view>);
static_assert(!std::is_invocable_v<decltype(&AppendCp1251AsUtf8), std::string, std::string&>);
// The results of the UTF-8 and code page 866 conversions are typed too, so they cannot flow back
// into plain std::string unnoticed.
static_assert(!std::is_convertible_v<decltype(Utf8ToCp1251("")), std::string>);
static_assert(!std::is_convertible_v<decltype(Cp866ToCp1251("")), std::string>);

TEST(Cp1251Types, ConversionsOfTheTypedTexts)
{
    const Cp1251String word("\xCF\xF0\xEE\xE2\xE5\xF0\xEA\xE0");
    EXPECT_EQ(Cp1251ToUtf8(word), "Проверка");
    EXPECT_EQ(Utf8ToCp1251("Проверка"), word);
    EXPECT_EQ(Cp1251ToPath(word), std::filesystem::path("Проверка"));
    std::string utf8 = "[";
    // Appends without clearing: the "[" already in the string stays in front.
    AppendCp1251AsUtf8(word, utf8);
    EXPECT_EQ(utf8, "[Проверка");
}

} // namespace
} // namespace venqor

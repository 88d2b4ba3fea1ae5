#pragma once

#include "base/CodePage.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace venqor {

// The program's own texts are written in the sources as UTF-8 literals and used inside as
// Windows-1251: "Проверка ФИО"_w is a Cp1251View of the Windows-1251 bytes, converted
// at compile time. A character that Windows-1251 lacks does not compile.
//
// The literal operator takes the characters as a pack (a GNU extension that GCC and clang
// share) rather than a class-type template parameter, whose literals clang 14 crashes on
// when it prints them in a diagnostic note.

namespace literal_detail {

constexpr char cp1251Of(char32_t cp)
{
    if (cp < 0x80)
        return static_cast<char>(cp);
    for (std::size_t i = 0; i < 128; ++i)
        if (Cp1251ToUnicodeTable[i] == cp)
            return static_cast<char>(0x80 + i);
    throw "character outside Windows-1251";
}

template <char... Utf8> struct Converted {
    static constexpr auto convert()
    {
        constexpr char utf8[] = { Utf8..., 0 };
        struct Result {
            std::array<char, sizeof...(Utf8) + 1> bytes {};
            std::size_t size = 0;
        } r;
        for (std::size_t i = 0; i < sizeof...(Utf8);) {
            const auto lead = static_cast<unsigned char>(utf8[i]);
            char32_t cp = lead;
            std::size_t extra = 0;
            if (lead >= 0xF0) {
                cp = lead & 0x07;
                extra = 3;
            } else if (lead >= 0xE0) {
                cp = lead & 0x0F;
                extra = 2;
            } else if (lead >= 0xC0) {
                cp = lead & 0x1F;
                extra = 1;
            }
            for (std::size_t k = 1; k <= extra; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
            i += extra + 1;
            r.bytes[r.size++] = cp1251Of(cp);
        }
        return r;
    }
    static constexpr auto value = convert();
};

} // namespace literal_detail

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#ifdef __clang__
#pragma clang diagnostic ignored "-Wgnu-string-literal-operator-template"
#endif
template <typename Char, Char... Utf8> constexpr Cp1251View operator""_w()
{
    return Cp1251View(std::string_view(literal_detail::Converted<Utf8...>::value.bytes.data(),
        literal_detail::Converted<Utf8...>::value.size));
}
#pragma GCC diagnostic pop

} // namespace venqor

/*
 * Converts test texts into code page 866 through Unicode: for each high byte, the Windows-1251
 * table gives its code point, and that code point's position in the 866 table, plus 0x80, is the
 * new byte.
 */
#include "support/CodePage866.h"

#include "base/CodePage.h"

#include <algorithm>
#include <stdexcept>

namespace venqor::test {

std::string Cp1251ToCp866(std::string_view cp1251)
{
    std::string out;
    for (const char c : cp1251) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes below 0x80 are the same in both pages and pass unchanged.
        if (b < 0x80) {
            out += c;
            continue;
        }
        const auto at = std::find(
            Cp866ToUnicodeTable.begin(), Cp866ToUnicodeTable.end(), Cp1251ToUnicodeTable[b - 0x80]);
        // A code point missing from the 866 table has no byte to write.
        if (at == Cp866ToUnicodeTable.end())
            throw std::runtime_error("no such character in code page 866");
        out += static_cast<char>(0x80 + (at - Cp866ToUnicodeTable.begin()));
    }
    return out;
}

std::string Utf8ToCp866(std::string_view utf8)
{
    return Cp1251ToCp866(Utf8ToCp1251(utf8).bytes());
}

std::string Cp866File(const std::vector<std::string>& lines)
{
    std::string data;
    for (const std::string& line : lines)
        data += Cp1251ToCp866(line) + "\r\n";
    return data;
}

} // namespace venqor::test

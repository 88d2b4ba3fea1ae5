#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace venqor::test {

// Texts in code page 866, as data files and dBASE files of the offices hold them, through
// Unicode (the conversion tables of base/CodePage.h), not through the program's recoding.
// std::runtime_error for a character the page lacks.
std::string Cp1251ToCp866(std::string_view cp1251);
std::string Utf8ToCp866(std::string_view utf8);

// Lines (Windows-1251) as a data file in code page 866, CR LF after each.
std::string Cp866File(const std::vector<std::string>& lines);

} // namespace venqor::test

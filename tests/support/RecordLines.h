#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace venqor::test {

// A schema of every field the name check, the number assignment and the address correction
// need: TYPE, STRNUM, FAM, NAM, OTCH, BIRTH, SEX, ADRREG, ADRFACT (record length 96), for
// Windows-1251 data without recoding.
inline constexpr std::string_view EveryFieldSchema = "[TEST]\r\n"
                                                     "Field1 = TYPE,CHAR,1,00,00\r\n"
                                                     "Field2 = STRNUM,CHAR,14,00,01\r\n"
                                                     "Field3 = FAM,CHAR,10,00,15\r\n"
                                                     "Field4 = NAM,CHAR,10,00,25\r\n"
                                                     "Field5 = OTCH,CHAR,10,00,35\r\n"
                                                     "Field6 = BIRTH,DATE,10,00,45\r\n"
                                                     "Field7 = SEX,CHAR,1,00,55\r\n"
                                                     "Field8 = ADRREG,CHAR,20,00,56\r\n"
                                                     "Field9 = ADRFACT,CHAR,20,00,76\r\n";

// UTF-8 text as a field of a fixed-width line: in Windows-1251, cut or filled with blanks to
// `width` bytes.
std::string pad(std::string_view utf8, std::size_t width);

// A record line of EveryFieldSchema (marker О) from UTF-8 texts, in Windows-1251; the
// number as the file writes it.
std::string RecordLine(std::string_view num, std::string_view fam, std::string_view nam,
    std::string_view otch, std::string_view birth, std::string_view sex = "М", std::string_view adrreg = {},
    std::string_view adrfact = {});

// `count` short record lines of EveryFieldSchema that end after the surname NOBODY, the
// numbers (right check sums) counting up from the body `first`, CR LF after each: a data
// file of any size.
std::string NobodyRecords(std::int32_t first, int count);

} // namespace venqor::test

/*
 * Builds Windows-1251 record lines for EveryFieldSchema by padding each UTF-8 value to its field's
 * byte width, in field order.
 */
#include "support/RecordLines.h"

#include "base/CodePage.h"
#include "register/StrNum.h"

namespace venqor::test {

std::string pad(std::string_view utf8, std::size_t width)
{
    std::string s = Utf8ToCp1251(utf8).bytes();
    // The text is cut or filled after conversion, so widths count Windows-1251 bytes, one per
    // Cyrillic letter, not UTF-8 bytes.
    s.resize(width, ' ');
    return s;
}

std::string RecordLine(std::string_view num, std::string_view fam, std::string_view nam,
    std::string_view otch, std::string_view birth, std::string_view sex, std::string_view adrreg,
    std::string_view adrfact)
{
    return pad("О", 1) + pad(num, 14) + pad(fam, 10) + pad(nam, 10) + pad(otch, 10) + pad(birth, 10)
        + pad(sex, 1) + pad(adrreg, 20) + pad(adrfact, 20);
}

std::string NobodyRecords(std::int32_t first, int count)
{
    std::string data;
    for (int i = 0; i < count; ++i)
        data += pad("О", 1) + StrNumToText(first + i).bytes() + "NOBODY    \r\n";
    return data;
}

} // namespace venqor::test

/*
 * Writes dBASE register files for import tests with shapelib, one record per DbfRecord in the
 * given order. The name and sex texts are converted to the chosen code page, while the birth and
 * COND bytes go in as given.
 */
#include "support/DbfFixtures.h"

#include "base/CodePage.h"
#include "support/CodePage866.h"

#include <gtest/gtest.h>
#include <shapefil.h>

namespace venqor::test {

namespace {

// UTF-8 text in the file's code page.
std::string inCodePage(const char* utf8, bool cp866)
{
    return cp866 ? Utf8ToCp866(utf8) : Utf8ToCp1251(utf8).bytes();
}

} // namespace

void WriteDbf(
    const std::string& path, const char* codePage, bool cp866, const std::vector<DbfRecord>& records)
{
    // DBFCreateEx is given the code page name; without one, DBFCreate is used with its default.
    DBFHandle h = codePage ? DBFCreateEx(path.c_str(), codePage) : DBFCreate(path.c_str());
    // ASSERT_NE returns from this function on failure, so no field is added through a null handle.
    ASSERT_NE(h, nullptr);
    DBFAddField(h, "NUM", FTInteger, 9, 0);
    DBFAddField(h, "FAM", FTString, 70, 0);
    DBFAddField(h, "NAM", FTString, 20, 0);
    DBFAddField(h, "OTCH", FTString, 20, 0);
    // BIRTH is added by its native type letter 'D', an 8-byte date.
    DBFAddNativeFieldType(h, "BIRTH", 'D', 8, 0);
    DBFAddField(h, "COND", FTString, 1, 0);
    DBFAddField(h, "SEX", FTString, 1, 0);
    DBFAddField(h, "KEEP", FTLogical, 1, 0); // not taken by the import
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
        const DbfRecord& r = records[static_cast<std::size_t>(i)];
        // Field indexes follow the order of the DBFAddField calls: 0 NUM, 1 to 3 the names, 4
        // BIRTH, 5 COND, 6 SEX, 7 KEEP.
        EXPECT_TRUE(DBFWriteIntegerAttribute(h, i, 0, r.num));
        int field = 1;
        for (const char* text : { r.fam, r.nam, r.otch })
            EXPECT_TRUE(DBFWriteStringAttribute(h, i, field++, inCodePage(text, cp866).c_str()));
        // The birth bytes go in unconverted, so a record can hold blanks or any raw date text.
        EXPECT_TRUE(DBFWriteAttributeDirectly(h, i, 4, const_cast<char*>(r.birth)));
        // COND is written as given, without conversion, unlike SEX on the next line.
        EXPECT_TRUE(DBFWriteStringAttribute(h, i, 5, r.cond));
        EXPECT_TRUE(DBFWriteStringAttribute(h, i, 6, inCodePage(r.sex, cp866).c_str()));
        EXPECT_TRUE(DBFWriteLogicalAttribute(h, i, 7, 'T'));
        if (r.deleted)
            DBFMarkRecordDeleted(h, i, 1);
    }
    DBFClose(h);
}

} // namespace venqor::test

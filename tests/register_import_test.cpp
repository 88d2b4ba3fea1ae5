/*
 * Checks ImportRegister end to end: each test writes a CSV or dBASE source into a temporary
 * directory, imports it into a register directory and reads the resulting NUMS.DB back through
 * SQLite. The helpers below flatten that table into sorted, pipe-joined lines and list what files
 * the import left behind, so a test can compare the whole register at once. Successful imports are
 * checked for number, date, name and code-page handling, and for replacing an earlier register
 * whole. Failing imports are checked for the exact message and for leaving either no register or
 * the earlier one byte for byte.
 */
#include "register/RegisterImport.h"

#include "base/CodePage.h"
#include "base/Errors.h"
#include "support/DbfFixtures.h"
#include "support/RecordingProgress.h"
#include "support/SqliteQuery.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <shapefil.h>

namespace venqor {
namespace {

namespace fs = std::filesystem;
using test::DbfRecord;
using test::TempDir;
using test::WriteDbf;

// Every Cyrillic letter of Windows-1251 with Ё, ё and №, as UTF-8.
constexpr const char* alphabet = "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя№";
// The alphabet as a name of the register: in capitals, as lookups compare names.
constexpr const char* alphabetAsName = "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ№";

// The rows of a NUMS.DB in the order of their numbers, as "NUM|FAM|...|DATMOD" with
// NULL written as NULL.
std::vector<std::string> numsRows(const std::string& file)
{
    std::vector<std::string> lines;
    // Values come back as optionals, an empty optional being SQL NULL; ordering by NUM makes the
    // lines independent of insertion order.
    for (const test::SqlRow& row : test::SqliteRows(file, "SELECT * FROM NUMS ORDER BY NUM")) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i)
            line += (i ? "|" : "") + row[i].value_or("NULL");
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> filesIn(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // Directory iteration order is unspecified, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(RegisterImport, CsvTakesEveryNumberAndDateFormQuotedFieldsAndColumnsInAnyOrder)
{
    TempDir dir;
    // The columns in another order and case, an unknown column, COND, SEX and DATMOD
    // given; a quoted field with a comma and doubled quotes, one with a line break;
    // blanks after a value; 100-028-889 has the check number 00 (its sum is 100); a number
    // with a fraction of zeros, as a dBASE N(x,2) field exported to CSV writes it.
    const std::string csv
        = "fam,Nam,OTCH,num,Birth,note,COND,SEX,DATMOD\n"
          "ИВАНОВ  ,ИВАН,ИВАНОВИЧ,123456789,19500115,x,,М,\n"
          "\"ОБРАЗЦОВ, \"\"МЛАДШИЙ\"\"\",\"ПЁТР\",ПЕТРОВИЧ,112-233-445 95,1961-02-03,\"two\nlines\","
          "C,М,2020-01-31\n"
          "ПЕТРОВА,АННА,СЕРГЕЕВНА,98765432183,04.05.1972,,G,Ж,20210101\n"
          "СИДОРОВ,ОЛЕГ,,1001,,,,,\n"
          "НУЛЕВ,ИГОРЬ,ИГОРЕВИЧ,100-028-889 00,1.2.1933,,,М,\n"
          "ДРОБНЫЙ,ОЛЕГ,,555666777.00,,,,,\n";
    const std::string source = dir.write("register.csv", csv);
    test::RecordingProgress progress;
    // The source path, the register directory and a progress sink go in; the result carries the
    // count of imported rows.
    const std::int64_t rows = ImportRegister(source, dir.file("reg"), &progress).rows;

    // All six data rows are taken, though "note" is not a register column and is dropped.
    EXPECT_EQ(rows, 6);
    // Traced from the CSV: "112-233-445 95" gives 112233445 and "98765432183" gives 987654321, the
    // last two digits being the check number; "555666777.00" loses its fraction; "04.05.1972" is
    // day first, giving 1972-05-04, and "1.2.1933" gives 1933-02-01; "ИВАНОВ  " loses its blanks.
    // An empty BIRTH or DATMOD becomes NULL while an empty COND or SEX stays an empty string.
    const std::vector<std::string> expected = {
        "1001|СИДОРОВ|ОЛЕГ||NULL|||NULL",
        "100028889|НУЛЕВ|ИГОРЬ|ИГОРЕВИЧ|1933-02-01||М|NULL",
        "112233445|ОБРАЗЦОВ, \"МЛАДШИЙ\"|ПЁТР|ПЕТРОВИЧ|1961-02-03|C|М|2020-01-31",
        "123456789|ИВАНОВ|ИВАН|ИВАНОВИЧ|1950-01-15||М|NULL",
        "555666777|ДРОБНЫЙ|ОЛЕГ||NULL|||NULL",
        "987654321|ПЕТРОВА|АННА|СЕРГЕЕВНА|1972-05-04|G|Ж|2021-01-01",
    };
    EXPECT_EQ(numsRows(dir.file("reg/NUMS.DB")), expected);
    // Only the database remains, with no journal or temporary file beside it.
    EXPECT_EQ(filesIn(dir.file("reg")), std::vector<std::string> { "NUMS.DB" });
    // Progress is counted in bytes of the source, so its maximum is the CSV's size.
    EXPECT_EQ(progress.maximum, csv.size());
    EXPECT_TRUE(progress.ended);
}

TEST(RegisterImport, CsvDialectsGiveTheSameRegister)
{
    struct Case {
        const char* edge;
        std::string csv;
    };
    const std::string header = "NUM,FAM,NAM,OTCH,BIRTH";
    const std::string row1 = "123456789,ИВАНОВ,ИВАН,ИВАНОВИЧ,19500115";
    // Quoted and unquoted fields mix in one row; the quoted empty OTCH comes back as an empty
    // string and the quoted empty BIRTH as NULL.
    const std::string row2 = "\"112233445\",\"ПЕТРОВ\",ПЁТР,\"\",\"\"";
    // Every comma is replaced, which is sound here only because no value in the header or rows
    // holds a comma.
    const auto semi = [](std::string s) {
        std::replace(s.begin(), s.end(), ',', ';');
        return s;
    };
    const Case cases[] = {
        { "lf line ends", header + "\n" + row1 + "\n" + row2 + "\n" },
        { "crlf line ends and byte order mark",
            "\xEF\xBB\xBF" + header + "\r\n" + row1 + "\r\n" + row2 + "\r\n" },
        { "cr line ends", header + "\r" + row1 + "\r" + row2 },
        { "no line end after the last row", header + "\n" + row1 + "\n" + row2 },
        { "empty lines between rows", header + "\n\n" + row1 + "\n\r\n\n" + row2 + "\n\n" },
        { "semicolons", semi(header) + "\n" + semi(row1) + "\n" + semi(row2) + "\n" },
    };
    const std::vector<std::string> expected = {
        "112233445|ПЕТРОВ|ПЁТР||NULL|||NULL",
        "123456789|ИВАНОВ|ИВАН|ИВАНОВИЧ|1950-01-15|||NULL",
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        TempDir dir;
        // No progress sink is given, so the import must also work without one.
        EXPECT_EQ(ImportRegister(dir.write("r.csv", c.csv), dir.file("reg"), {}).rows, 2);
        EXPECT_EQ(numsRows(dir.file("reg/NUMS.DB")), expected);
    }
}

TEST(RegisterImport, CyrillicTextsKeepEveryLetter)
{
    TempDir dir;
    const std::string csv
        = std::string("NUM,FAM,NAM,OTCH,BIRTH,SEX\n123456789,") + alphabet + ",Ёлка,ёж №7,,Ж\n";
    // The register directory is the temporary directory itself, so NUMS.DB lands beside the
    // source.
    ImportRegister(dir.write("r.csv", csv), dir.path().string(), {});
    EXPECT_EQ(numsRows(dir.file("NUMS.DB")),
        std::vector<std::string> { std::string("123456789|") + alphabetAsName + "|ЁЛКА|ЁЖ №7|NULL||Ж|NULL" });
}

// A name in small letters or with blanks around it would never be found by a lookup, which
// compares names in capitals: it is imported as lookups compare it, and counted.
TEST(RegisterImport, NamesAreImportedInCapitalsWithoutBlanksAroundThem)
{
    TempDir dir;
    const std::string csv = "NUM,FAM,NAM,OTCH,BIRTH,COND\n"
                            "1001,\" иванов \",  Иван,Ivanovich,,f\n"
                            "1002,ПЕТРОВ,ПЁТР,ПЕТРОВИЧ,,\n"
                            "1003,Ёлкин,,\"  \",,\n";
    // Lower-case letters appear in FAM, NAM and OTCH, blanks in FAM and NAM, and a quoted run of
    // blanks in OTCH.
    const ImportedRegister imported = ImportRegister(dir.write("r.csv", csv), dir.path().string(), {});
    EXPECT_EQ(imported.rows, 3);
    // Four names are mended: the FAM, NAM and OTCH of 1001 and the FAM of 1003. The blank-only
    // OTCH of 1003 becomes empty without being counted, and COND "f" keeps its small letter,
    // because only names are changed.
    EXPECT_EQ(imported.mendedNames, 4);
    EXPECT_EQ(numsRows(dir.file("NUMS.DB")),
        (std::vector<std::string> { "1001|ИВАНОВ|ИВАН|IVANOVICH|NULL|f||NULL",
            "1002|ПЕТРОВ|ПЁТР|ПЕТРОВИЧ|NULL|||NULL", "1003|ЁЛКИН|||NULL|||NULL" }));
}

TEST(RegisterImport, ReplacesAnEarlierRegisterWhole)
{
    TempDir dir;
    ImportRegister(
        dir.write("a.csv", "NUM,FAM,NAM,OTCH,BIRTH\n1001,А,Б,В,\n1002,Г,Д,Е,\n"), dir.file("reg"), {});
    // The second import goes into the same directory; none of the first import's rows may survive.
    ImportRegister(dir.write("b.csv", "NUM,FAM,NAM,OTCH,BIRTH\n1003,Ж,З,И,\n"), dir.file("reg"), {});
    EXPECT_EQ(numsRows(dir.file("reg/NUMS.DB")), std::vector<std::string> { "1003|Ж|З|И|NULL|||NULL" });
    EXPECT_EQ(filesIn(dir.file("reg")), std::vector<std::string> { "NUMS.DB" });
}

TEST(RegisterImport, BuildsTheKeyAndTheNameIndex)
{
    TempDir dir;
    ImportRegister(dir.write("r.csv", "NUM,FAM,NAM,OTCH,BIRTH\n1001,А,Б,В,\n"), dir.path().string(), {});
    const auto info
        = test::SqliteRows(dir.file("NUMS.DB"), "SELECT name, type, pk FROM pragma_table_info('NUMS')");
    // Eight columns, with NUM first as the INTEGER primary key.
    ASSERT_EQ(info.size(), 8u);
    EXPECT_EQ(info[0], (test::SqlRow { "NUM", "INTEGER", "1" }));
    // Each index is reduced to its column names joined by semicolons, one row per index.
    const auto columns = test::SqliteRows(dir.file("NUMS.DB"),
        "SELECT group_concat(i.name, ';') FROM pragma_index_list('NUMS') l, "
        "pragma_index_info(l.name) i GROUP BY l.name");
    // Exactly one index exists besides the key, covering the seven other columns in table order.
    EXPECT_EQ(columns, std::vector<test::SqlRow> { { "FAM;NAM;OTCH;BIRTH;COND;SEX;DATMOD" } });
}

// --- dBASE sources, written with shapelib the way old register programs wrote them ---

TEST(RegisterImport, DbaseSourcesInEitherCodePage)
{
    struct Case {
        const char* edge;
        const char* codePage; // as given to DBFCreateEx; nullptr: DBFCreate
        unsigned char languageByte;
        bool cp866;
        bool withoutEndByte = false; // the file ends with the last record, as many writers leave it
    };
    const Case cases[] = {
        { "code page 866 (language driver 101)", "LDID/101", 0x65, true },
        { "code page 866 (language driver 38)", "LDID/38", 0x26, true },
        { "Windows-1251 (language driver 201)", "LDID/201", 0xC9, false },
        { "unknown language driver taken as Windows-1251", "LDID/87", 0x57, false },
        { "no language driver taken as Windows-1251", "LDID/0", 0x00, false },
        { "no end-of-file byte after the last record", "LDID/201", 0xC9, false, true },
    };
    // The record carrying the trailing true is absent from the result, so three rows come back,
    // not four. A BIRTH of blanks or of zeros becomes NULL.
    const std::vector<DbfRecord> records = {
        { 123456789, alphabet, "Ёлка", "ёж №7", "19500115", "", "Ж" },
        { 5, "УДАЛЁН", "Б", "В", "19500115", "", "М", true },
        { 112233445, "ПЕТРОВ", "ПЁТР", "ПЕТРОВИЧ", "        ", "F", "М" },
        { 1001, "СИДОРОВ", "ОЛЕГ", "", "00000000", "", "М" },
    };
    const std::vector<std::string> expected = {
        "1001|СИДОРОВ|ОЛЕГ||NULL||М|NULL",
        "112233445|ПЕТРОВ|ПЁТР|ПЕТРОВИЧ|NULL|F|М|NULL",
        std::string("123456789|") + alphabetAsName + "|ЁЛКА|ЁЖ №7|1950-01-15||Ж|NULL",
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        TempDir dir;
        // The code page is both written into the header through shapelib and used for encoding the
        // texts, as the cp866 flag says.
        WriteDbf(dir.file("register.dbf"), c.codePage, c.cp866, records);
        if (c.withoutEndByte) {
            const std::string bytes = test::readFile(dir.file("register.dbf"));
            // shapelib ends the file with the 0x1A end-of-file byte; only that byte is dropped, so
            // the records themselves stay whole.
            ASSERT_EQ(bytes.back(), '\x1A');
            dir.write("register.dbf", bytes.substr(0, bytes.size() - 1));
        }
        const std::string source = dir.file("Register.Dbf"); // the extension in any case
        // The mixed-case name checks that the dBASE extension is recognised regardless of case.
        fs::rename(dir.file("register.dbf"), source);
        // Byte 29 of a dBASE header is the language driver; the check proves the file carries the
        // driver the case claims before the import reads it.
        ASSERT_EQ(static_cast<unsigned char>(test::readFile(source).at(29)), c.languageByte);
        EXPECT_EQ(ImportRegister(source, dir.file("reg"), {}).rows, 3);
        EXPECT_EQ(numsRows(dir.file("reg/NUMS.DB")), expected);
    }
}

// --- failures: the message names the file and the place; no register is left half built ---

// A dBASE file that claims more records than it holds.
std::string truncatedDbf()
{
    TempDir scratch;
    const std::string path = scratch.file("t.dbf");
    // Two records in Windows-1251 give a header whose record count the shortened bytes cannot
    // satisfy.
    WriteDbf(path, "LDID/201", false,
        { { 1001, "А", "Б", "В", "19500115", "", "М" }, { 1002, "Г", "Д", "Е", "19500115", "", "М" } });
    const std::string bytes = test::readFile(path);
    // Cutting the last 60 bytes leaves the header claiming two records that the file no longer
    // holds.
    return bytes.substr(0, bytes.size() - 60);
}

std::string dbfWithRecord(const DbfRecord& record)
{
    TempDir scratch;
    const std::string path = scratch.file("t.dbf");
    WriteDbf(path, "LDID/201", false, { { 1001, "А", "Б", "В", "19500115", "", "М" }, record });
    return test::readFile(path);
}

std::string dbfWithoutRecords()
{
    TempDir scratch;
    const std::string path = scratch.file("t.dbf");
    WriteDbf(path, "LDID/201", false, {});
    return test::readFile(path);
}

std::string dbfWithLogicalNum()
{
    TempDir scratch;
    const std::string path = scratch.file("t.dbf");
    // Only a header is written: NUM is a one-character logical field, so the import must refuse
    // the field type before reading any record.
    DBFHandle h = DBFCreateEx(path.c_str(), "LDID/201");
    for (const char* name : { "FAM", "NAM", "OTCH", "BIRTH" })
        DBFAddField(h, name, FTString, 10, 0);
    DBFAddField(h, "NUM", FTLogical, 1, 0);
    DBFClose(h);
    return test::readFile(path);
}

TEST(RegisterImport, RefusesWhatItCannotTakeWholly)
{
    struct Case {
        const char* edge;
        const char* fileName;
        // The missing-source case relies on this, so no case meant to exist may have empty bytes.
        std::string bytes;  // nothing written when empty: the source is missing
        // For CSV the place is ", строка N", counted in physical lines including the header; for
        // dBASE it is a record or the header, and for a broken header it is empty.
        std::string where;  // what follows the file name in the message: the place,
        std::string reason; // then the reason
    };
    const std::string header = "NUM,FAM,NAM,OTCH,BIRTH\n";
    const std::string good = "123456789,ИВАНОВ,ИВАН,ИВАНОВИЧ,19500115\n";
    const Case cases[] = {
        { "missing column", "r.csv", "NUM,FAM,OTCH,BIRTH\n1,А,В,\n", ", строка 1", ": нет столбца NAM" },
        { "no birth date column", "r.csv", "NUM,FAM,NAM,OTCH\n1001,А,Б,В\n", ", строка 1",
            ": нет столбца BIRTH" },
        { "header without rows", "r.csv", header, ", строка 1", ": нет строк для импорта" },
        { "dBASE file without records", "r.dbf", dbfWithoutRecords(), ", заголовок",
            ": нет строк для импорта" },
        { "column named twice", "r.csv", "NUM,FAM,NAM,OTCH,BIRTH,fam\n", ", строка 1",
            ": столбец FAM назван дважды" },
        { "empty file", "r.csv", "\n", ", строка 1", ": файл пуст" },
        { "impossible date", "r.csv", header + good + "112233445,А,Б,В,31.02.1950\n", ", строка 3",
            ": неверная дата \"31.02.1950\" в BIRTH" },
        { "two-digit year", "r.csv", header + "112233445,А,Б,В,01.02.50\n", ", строка 2",
            ": неверная дата \"01.02.50\" в BIRTH" },
        { "date in no known form", "r.csv", "NUM,FAM,NAM,OTCH,BIRTH,DATMOD\n112233445,А,Б,В,,2020/01/02\n",
            ", строка 2", ": неверная дата \"2020/01/02\" в DATMOD" },
        { "letter in the number", "r.csv", header + "12345X789,А,Б,В,\n", ", строка 2",
            ": неверный номер \"12345X789\" в NUM" },
        { "ten digits", "r.csv", header + "1234567890,А,Б,В,\n", ", строка 2",
            ": неверный номер \"1234567890\"" },
        { "empty number", "r.csv", header + good + ",А,Б,В,\n", ", строка 3", ": неверный номер \"\"" },
        { "body of zeros", "r.csv", header + "000-000-000 00,А,Б,В,\n", ", строка 2",
            ": неверный номер \"000-000-000 00\"" },
        { "wrong check number", "r.csv", header + "123-456-789 65,А,Б,В,\n", ", строка 2",
            ": неверное контрольное число в NUM \"123-456-789 65\" (у номера 123456789 оно 64)" },
        { "duplicate number", "r.csv", header + good + "112233445,А,Б,В,\n123-456-789 64,Г,Д,Е,\n",
            ", строка 4", ": NUM \"123-456-789 64\" уже есть в реестре" },
        { "too few fields", "r.csv", header + good + "112233445,А,Б\n", ", строка 3",
            ": 3 полей, а заголовок называет 5 столбцов" },
        { "quote never closed", "r.csv", header + good + "112233445,\"А,Б,В,\n\n", ", строка 3",
            ": поле в кавычках не закрыто" },
        { "text after a closing quote", "r.csv", header + "112233445,\"А\"x,Б,В,\n", ", строка 2",
            ": текст после закрывающей кавычки поля" },
        { "line number after a quoted line break", "r.csv",
            header + "112233445,\"А\nА\",Б,В,\n1,А,Б,В,1.1.1\n", ", строка 4", ": неверная дата \"1.1.1\"" },
        { "Windows-1251 bytes in a UTF-8 file", "r.csv", header + "112233445,\xC8\xC2\xC0\xCD,Б,В,\n",
            ", строка 2", ": в столбце FAM есть символ не в UTF-8 или которого нет в Windows-1251" },
        { "character outside Windows-1251", "r.csv", header + "112233445,Ĳ,Б,В,\n", ", строка 2",
            ": в столбце FAM есть символ" },
        { "missing source", "none.csv", "", "\"", ": нет такого файла или папки" },
        { "dBASE file shorter than a header", "r.dbf", "\x03\x7C\x01\x01", "",
            ": поврежден заголовок dBASE" },
        { "dBASE file with a wrong version byte", "r.dbf", std::string(64, 'x'), "",
            ": поврежден заголовок dBASE" },
        { "dBASE file cut short", "r.dbf", truncatedDbf(), "", ": поврежден заголовок dBASE" },
        { "dBASE record with a bad date", "r.dbf",
            dbfWithRecord({ 1002, "А", "Б", "В", "19501350", "", "М" }), ", запись 2",
            ": неверная дата \"19501350\" в BIRTH" },
        { "dBASE number field of the wrong type", "r.dbf", dbfWithLogicalNum(), "",
            ": поле NUM типа L; импорт принимает поля C, N и D" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        // Each failure is run twice: into a fresh directory, and over a register imported just
        // before, whose NUMS.DB must come through unchanged.
        for (const bool earlier : { false, true }) {
            TempDir dir;
            const std::string source
                = c.bytes.empty() ? dir.file(c.fileName) : dir.write(c.fileName, c.bytes);
            const std::string reg = dir.file("reg");
            std::string before;
            if (earlier) {
                // The earlier register holds the single good row and serves as the reference copy.
                ImportRegister(dir.write("earlier.csv", header + good), reg, {});
                before = test::readFile(reg + "/NUMS.DB");
            }
            try {
                ImportRegister(source, reg, {});
                ADD_FAILURE() << "imported";
            } catch (const Error& e) {
                const std::string message = e.what();
                // The path, the place and the reason must appear together in one run, so a message
                // naming another file or place fails; for a missing source the place is a closing
                // quote after the path.
                EXPECT_NE(message.find(source + c.where + c.reason), std::string::npos) << message;
            }
            if (earlier) {
                EXPECT_EQ(test::readFile(reg + "/NUMS.DB"), before);
                EXPECT_EQ(filesIn(reg), std::vector<std::string> { "NUMS.DB" });
            } else {
                // A failed first import may leave the register directory, but only empty.
                EXPECT_TRUE(!fs::exists(reg) || filesIn(reg).empty());
            }
        }
    }
}

TEST(RegisterImport, RefusesWhileAJournalLiesBesideTheRegister)
{
    // SQLite would play a journal left by a crash into the new file, corrupting it.
    TempDir dir;
    const std::string source = dir.write("r.csv", "NUM,FAM,NAM,OTCH,BIRTH\n1001,А,Б,В,\n");
    ImportRegister(source, dir.path().string(), {});
    const std::string before = test::readFile(dir.file("NUMS.DB"));
    // A journal file is written beside an existing register, standing where a crashed write would
    // leave one.
    dir.write("NUMS.DB-journal", "journal");
    // The import must refuse with IoError rather than replace the register while the journal lies
    // there.
    EXPECT_THROW(ImportRegister(source, dir.path().string(), {}), IoError);
    // The refused import must not touch the register already in place.
    EXPECT_EQ(test::readFile(dir.file("NUMS.DB")), before);
}

} // namespace
} // namespace venqor

/*
 * Exercises the SQLite engine behind OpenDatabase: over a directory each table lives in its own
 * NAME.DB file, found from the table names a statement uses, while a "sqlite:" location keeps
 * every table in one file. The tests cover queries that may only read, error text in UTF-8, more
 * table files than SQLite attaches at once, file names in any case, a file attached inside a write
 * transaction, and bulk loads that replace a table only at commit. The last test covers a register
 * file overwritten under running lookups. The helpers single and addNumbers set up tables and read
 * back one value.
 */
#include "base/Errors.h"
#include "engine/TableEngine.h"
#include "register/DemoRegister.h"
#include "register/Register.h"
#include "support/SqliteQuery.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

// How the SQLite engine maps a directory of NAME.DB files, or one file, onto tables and
// statements.

namespace venqor {
namespace {

using test::TempDir;

// Runs sql on a fresh query and returns the first column of its first row; an empty result is
// reported as a test failure before the value is read.
std::int64_t single(Database& db, const std::string& sql)
{
    const auto query = db.query();
    query->setSql(sql);
    query->open();
    EXPECT_FALSE(query->eof()) << sql;
    return query->fieldInt(0);
}

// Creates the table with one integer column NUM that is also its key, opens it and posts one row
// per number, in the order given.
void addNumbers(Database& db, const std::string& table, std::initializer_list<std::int64_t> numbers)
{
    const auto t = db.table(table);
    t->create({ { "NUM", FieldType::Integer, 0 } }, "NUM");
    t->open();
    for (const std::int64_t number : numbers) {
        t->insert();
        t->setField(0, number);
        t->post();
    }
}

TEST(SqliteEngine, EachTableOfADirectoryIsItsOwnFile)
{
    const TempDir dir;
    const auto db = OpenDatabase(dir.path().string());
    addNumbers(*db, "A", { 1, 2, 3 });
    // B is made through plain SQL, with an index, and must still end up in its own file.
    db->execute("CREATE TABLE B (NUM INTEGER PRIMARY KEY, NAME TEXT); INSERT INTO B VALUES (2, 'two');"
                "CREATE INDEX B_NAME ON B (NAME)");
    EXPECT_TRUE(std::filesystem::exists(dir.file("A.DB")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("B.DB")));

    // A fresh connection finds both tables from the statement alone, the index in B.DB.
    const auto other = OpenDatabase(dir.path().string());
    // A holds 1, 2 and 3 and B only 2, so the join yields one row.
    EXPECT_EQ(single(*other, "SELECT count(*) FROM A JOIN B ON A.NUM = B.NUM"), 1);
    const auto b = other->table("B");
    b->open();
    EXPECT_NO_THROW(b->setIndexFields("NAME"));
}

TEST(SqliteEngine, AQueryOnlyReadsAndMakesNoFile)
{
    const TempDir dir;
    const TempDir elsewhere; // where the statements below would make their files
    // The ATTACH and VACUUM cases name files in elsewhere, so any file they managed to write would
    // show up there.
    const std::string x = elsewhere.file("x");
    const struct {
        const char* name;
        std::string sql;
        bool reads;
    } cases[] = {
        { "select with functions and a recursive part",
            "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 3)"
            " SELECT abs(-NUM) AS N FROM A, r WHERE NUM = :NUM AND n = 3",
            true },
        { "attach of a name made from a parameter", "ATTACH DATABASE '" + x + "' || :NUM AS e", false },
        { "vacuum into a file", "VACUUM INTO '" + x + "'", false },
        { "delete", "DELETE FROM A WHERE NUM = :NUM", false },
        { "temporary table", "CREATE TEMP TABLE t AS SELECT * FROM A WHERE NUM = :NUM", false },
        { "pragma that sets", "PRAGMA user_version = 7", false },
        { "pragma read as a table", "SELECT * FROM pragma_table_info('A') WHERE cid = :NUM", false },
        { "detach of the table's file", "DETACH DATABASE A", false },
    };
    const auto db = OpenDatabase(dir.path().string());
    addNumbers(*db, "A", { 1, 2 });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto query = db->query();
        query->setSql(c.sql);
        query->prepare();
        if (c.sql.find(":NUM") != std::string::npos)
            query->setParam("NUM", std::int64_t { 1 });
        // The one reading case must give N = abs(-1) = 1 through the row NUM = 1 and the recursive
        // row n = 3; every other case must be refused at open with the engine's read-only message.
        if (c.reads) {
            query->open();
            EXPECT_EQ(query->fieldInt("N"), 1);
            continue;
        }
        // Refusal is expected at open, not at prepare: prepare above runs outside the try, so it
        // has already succeeded for each case.
        try {
            query->open();
            ADD_FAILURE() << "ran";
        } catch (const TableError& error) {
            EXPECT_NE(std::string(error.what()).find("запрос только читает"), std::string::npos)
                << error.what();
        }
    }
    // No refused statement created a file under elsewhere.
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
    // Both rows of A survive, so the refused DELETE did not run.
    EXPECT_EQ(single(*db, "SELECT count(*) FROM A"), 2);
}

// The statement (Windows-1251, as the settings hold it) is quoted in UTF-8 like the rest.
TEST(SqliteEngine, AFailedQueryQuotesItsStatementInUtf8)
{
    const TempDir dir;
    const auto db = OpenDatabase(dir.path().string());
    const auto query = db->query();
    query->setSql("SELECT '\xB8\xEB\xEA\xE0' FROM NOSUCH");
    try {
        query->prepare();
        ADD_FAILURE() << "prepared";
    } catch (const TableError& error) {
        EXPECT_NE(std::string(error.what()).find("'ёлка'"), std::string::npos) << error.what();
    }
}

TEST(SqliteEngine, ADirectoryMayHoldMoreFilesThanSqliteAttachesAtOnce)
{
    const TempDir dir;
    // Twelve table files are more than the ten databases SQLite attaches by default; each is
    // written through a connection that is gone by the next iteration.
    for (int i = 0; i < 12; ++i)
        addNumbers(*OpenDatabase(dir.path().string()), "T" + std::to_string(i), { i });
    // A file that is not a database lies beside the tables, and the query below must still
    // succeed.
    dir.write("BROKEN.DB", "not a database");
    const auto db = OpenDatabase(dir.path().string());
    EXPECT_EQ(single(*db, "SELECT NUM FROM T11"), 11) << "unrelated files, even a broken one, are not opened";
}

TEST(SqliteEngine, FileNamesMatchInAnyLatinCase)
{
    const TempDir dir;
    OpenDatabase(dir.path().string())->execute("CREATE TABLE NUMS (NUM INTEGER PRIMARY KEY)");
    // After the rename to lower case the table is still reached as NUMS, both when opened as a
    // table and from SQL.
    std::filesystem::rename(dir.file("NUMS.DB"), dir.file("nums.db"));
    const auto db = OpenDatabase(dir.path().string());
    const auto nums = db->table("NUMS");
    EXPECT_NO_THROW(nums->open());
    EXPECT_EQ(single(*db, "SELECT count(*) FROM NUMS"), 0);
}

TEST(SqliteEngine, ATableOpenedInsideAWriteTransactionKeepsItsRows)
{
    const TempDir dir;
    const auto db = OpenDatabase(dir.path().string());
    addNumbers(*db, "FIRST", {});
    const auto first = db->table("FIRST");
    first->open();
    // FIRST is opened before the write transaction starts, and SECOND's file gets attached in the
    // middle of it; both rows posted to FIRST must still reach the file on commit.
    db->beginWrite();
    first->insert();
    first->setField(0, std::int64_t { 1 });
    first->post();
    addNumbers(*db, "SECOND", { 7 }); // attaches SECOND.DB inside the transaction
    first->insert();
    first->setField(0, std::int64_t { 2 });
    first->post();
    db->commit();
    // A separate connection sees only what commit wrote to the files.
    const auto other = OpenDatabase(dir.path().string());
    EXPECT_EQ(single(*other, "SELECT count(*) FROM FIRST"), 2);
    EXPECT_EQ(single(*other, "SELECT NUM FROM SECOND"), 7);
}

TEST(SqliteEngine, OneFileLocation)
{
    const TempDir dir;
    OpenDatabase(dir.path().string())->execute("CREATE TABLE NUMS (NUM INTEGER PRIMARY KEY, FAM TEXT)");
    // The sqlite: prefix names a single file for every table, so OTHER is created inside NUMS.DB
    // and no OTHER.DB appears.
    const auto db = OpenDatabase("sqlite:" + dir.file("NUMS.DB"));
    db->execute("CREATE TABLE OTHER (X INTEGER); INSERT INTO NUMS VALUES (5, 'x')");
    const auto nums = db->table("NUMS");
    nums->open();
    nums->setIndexFields("");
    EXPECT_TRUE(nums->findKey(5));
    EXPECT_EQ(nums->fieldText("FAM"), "x");
    EXPECT_EQ(single(*db, "SELECT count(*) FROM OTHER"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("OTHER.DB")));

    // A missing file is refused rather than created, and so is a file that is not a database.
    EXPECT_THROW(OpenDatabase("sqlite:" + dir.file("MISSING.DB")), TableError);
    dir.write("TEXT.DB", "not a database at all, just some text of some length");
    EXPECT_THROW(OpenDatabase("sqlite:" + dir.file("TEXT.DB")), TableError);
}

// Loads table T (NUM key, NAME, BORN, indexed by NAME) with numbers `from` to `to`, one of
// them twice; commits when asked.
void loadNumbers(Database& db, std::int64_t from, std::int64_t to, bool commit)
{
    // NAME is declared three bytes wide, so "name 1" is kept as "nam", and BORN given as
    // 01.02.2003 is stored as 2003-02-01, as the expected rows in the test below show.
    const auto loader = db.load("T",
        { { "NUM", FieldType::Integer, 0 }, { "NAME", FieldType::Text, 3 }, { "BORN", FieldType::Date, 0 } },
        "NUM", { { "T_NAME", { "NAME" }, { "BORN" } } });
    for (std::int64_t number = from; number <= to; ++number) {
        loader->insert();
        loader->setField(0, number);
        loader->setField(1, "name " + std::to_string(number));
        loader->setField(2, "01.02.2003");
        EXPECT_TRUE(loader->post());
    }
    // Posting the first number again is a duplicate key: post returns false rather than throwing,
    // and the load still commits the rows before it.
    loader->insert();
    loader->setField(0, from);
    EXPECT_FALSE(loader->post()) << "a number loaded twice";
    if (commit)
        loader->commit();
}

TEST(SqliteEngine, LoadedTableTakesThePlaceOfTheOldOneOnlyAtCommit)
{
    struct Case {
        const char* edge;
        bool singleFile;
    };
    // Runs once over a directory, where T lives in T.DB, and once over the single file DATA.DB,
    // which already holds a table DATA that the load must leave alone.
    for (const Case c : { Case { "directory", false }, Case { "one file with another table", true } }) {
        SCOPED_TRACE(c.edge);
        const TempDir dir;
        const std::string file = dir.file(c.singleFile ? "DATA.DB" : "T.DB");
        const std::string location = c.singleFile ? "sqlite:" + file : dir.path().string();
        // DATA is made through a directory connection, which writes DATA.DB, before that file is
        // opened as the single-file location.
        if (c.singleFile)
            OpenDatabase(dir.path().string())
                ->execute("CREATE TABLE DATA (X INTEGER); INSERT INTO DATA VALUES (1)");
        const auto db = OpenDatabase(location);
        loadNumbers(*db, 1, 3, true);
        const std::string rows = "SELECT NUM, NAME, BORN FROM T ORDER BY NUM";
        const std::vector<test::SqlRow> first
            = { { "1", "nam", "2003-02-01" }, { "2", "nam", "2003-02-01" }, { "3", "nam", "2003-02-01" } };
        // Checked by reading the file's path directly rather than through db.
        EXPECT_EQ(test::SqliteRows(file, rows), first);

        {
            // Other readers see the old table while the new one is loaded, and after a
            // loader that never commits.
            const auto loader = db->load("T", { { "NUM", FieldType::Integer, 0 } }, "NUM", {});
            loader->insert();
            loader->setField(0, std::int64_t { 9 });
            EXPECT_TRUE(loader->post());
            // The uncommitted row 9 is not in the file while the loader is alive; at the closing
            // brace the loader goes away without a commit and the old rows remain.
            EXPECT_EQ(test::SqliteRows(file, rows), first);
        }
        EXPECT_EQ(test::SqliteRows(file, rows), first);

        // The second committed load replaces the table as a whole: rows 1 to 3 are gone and only 4
        // and 5 remain.
        loadNumbers(*db, 4, 5, true);
        const std::vector<test::SqlRow> second
            = { { "4", "nam", "2003-02-01" }, { "5", "nam", "2003-02-01" } };
        EXPECT_EQ(test::SqliteRows(file, rows), second);
        // The index T_NAME is made again with the load and lists NAME, then BORN, as its columns.
        const auto index = test::SqliteRows(file,
            "SELECT group_concat(i.name, ';') FROM pragma_index_list('T') l, pragma_index_info(l.name) i"
            " WHERE l.name = 'T_NAME'");
        EXPECT_EQ(index, (std::vector<test::SqlRow> { { "NAME;BORN" } }));
        if (c.singleFile) {
            // The single file holds only DATA, T and T_NAME, so the load leaves no extra table
            // behind.
            EXPECT_EQ(test::SqliteRows(file, "SELECT name FROM sqlite_schema ORDER BY name"),
                (std::vector<test::SqlRow> { { "DATA" }, { "T" }, { "T_NAME" } }));
        } else {
            std::vector<std::string> files;
            for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
                files.push_back(entry.path().filename().string());
            // The directory holds only T.DB, so the load leaves no other file behind.
            EXPECT_EQ(files, std::vector<std::string> { "T.DB" });
        }
    }
}

TEST(SqliteEngine, LoadIntoAMissingDirectoryMakesIt)
{
    const TempDir dir;
    const std::string location = dir.file("new/sub");
    const auto db = OpenDatabase(location);
    // Opening a table in a directory that does not exist fails and does not create the directory.
    EXPECT_THROW(db->table("T")->open(), TableError);
    EXPECT_FALSE(std::filesystem::exists(location));
    // Only a load creates the directory, both new and new/sub beneath it.
    loadNumbers(*db, 1, 2, true);
    EXPECT_EQ(single(*OpenDatabase(location), "SELECT count(*) FROM T"), 2);
}

// A register file that another program overwrites in place during a run (cut to nothing,
// then written again, as cp does) reads as a damaged file, never through a memory map that
// would end the program with SIGBUS: the lookups fail as with a lost server, and the register
// says why.
TEST(SqliteEngine, ARegisterOverwrittenInPlaceDuringARunIsLostNotACrash)
{
    constexpr std::uint64_t Seed = 7;
    constexpr std::int64_t Rows = 20000;
    TempDir dir;
    // A demo register of 20000 rows made from the seed; DemoPersonAt with the same seed gives the
    // person of each row for the lookups.
    WriteDemoRegister(dir.file("reg"), Rows, Seed);
    Register reg;
    reg.OpenRegister({ dir.file("reg"), false, "", "" }, LookupKind::ByNumber);
    ASSERT_TRUE(reg.available()) << reg.unavailableReason();
    EXPECT_TRUE(reg.FindByStrNum(DemoPersonAt(Seed, 0).num));
    {
        // Cut and rewritten in place, as cp does: the same file now holds 4096 bytes that are not
        // a database.
        std::ofstream overwritten(dir.file("reg/NUMS.DB"), std::ios::binary | std::ios::trunc);
        overwritten << std::string(4096, 'x');
    }
    int failed = 0;
    // Every 97th row from 1, 207 lookups in all; each TableError is counted, while a crash would
    // end the test binary instead.
    for (std::int64_t i = 1; i < Rows; i += 97) {
        try {
            reg.FindByStrNum(DemoPersonAt(Seed, i).num);
        } catch (const TableError&) {
            ++failed;
        }
    }
    EXPECT_GT(failed, 0);
    // The register records why it was lost.
    EXPECT_NE(reg.lossReason(), "");
}

} // namespace
} // namespace venqor

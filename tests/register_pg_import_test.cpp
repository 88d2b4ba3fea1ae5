// Register import and demo into a real PostgreSQL server (VENQOR_PG_URI, set by
// scripts/with-postgres; without it these tests fail), held against the same import into
// an SQLite directory. Each test works in a schema of its own.
#include "app/MainState.h"
#include "base/CodePage.h"
#include "base/Errors.h"
#include "commands/NameCheck.h"
#include "register/DemoRegister.h"
#include "register/RegisterImport.h"
#include "support/DbfFixtures.h"
#include "support/PgQuery.h"
#include "support/RunCli.h"
#include "support/Samples.h"
#include "support/ScriptedHost.h"
#include "support/SqliteQuery.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace venqor {
namespace {

namespace fs = std::filesystem;
using test::SqlRow;
using test::TempDir;

// Reads the environment variable again on each call and throws rather than skipping, so every test
// here fails outright when it is run without the server script.
std::string baseUri()
{
    const char* base = std::getenv("VENQOR_PG_URI");
    if (!base || !*base)
        throw std::runtime_error("VENQOR_PG_URI is not set: run this test under scripts/with-postgres");
    return base;
}

// Rows as "NUM|FAM|...|DATMOD", NULL written as NULL.
std::vector<std::string> joined(const std::vector<SqlRow>& rows)
{
    // Joins each row's cells with '|' and writes an absent cell as NULL, so an empty text and a
    // NULL stay apart: cells 1001, absent and "" give "1001|NULL|".
    std::vector<std::string> lines;
    for (const SqlRow& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i)
            line += (i ? "|" : "") + row[i].value_or("NULL");
        lines.push_back(line);
    }
    return lines;
}

// Ordering by NUM makes row lists comparable whatever order an import inserted them in.
constexpr const char* allRows = "SELECT * FROM NUMS ORDER BY NUM";

// The SQLite register is the file NUMS.DB inside the given directory.
std::vector<std::string> sqliteRegister(const std::string& dir)
{
    return joined(test::SqliteRows(dir + "/NUMS.DB", allRows));
}

// A schema of the test's own in the server's database, first in the search path of the
// location that names it.
class PgSchema {
public:
    // Builds the name from the current test's name: "t_", then each letter or digit lowercased and
    // any other character as '_', cut to 60 characters to stay within PostgreSQL's identifier
    // length. It drops any schema of that name left by an earlier run, then creates it empty.
    PgSchema()
    {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        name_ = "t_";
        for (const char c : std::string(test->name()))
            name_ += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
        name_ = name_.substr(0, 60);
        test::PgRows(baseUri(), "DROP SCHEMA IF EXISTS " + name_ + " CASCADE; CREATE SCHEMA " + name_);
        // The '=' of search_path is percent-encoded as %3D so that it survives inside the URI's
        // options parameter.
        uri_ = withParameter("options=-csearch_path%3D" + name_);
    }

    const std::string& uri() const { return uri_; }
    const std::string& name() const { return name_; }
    // Appends to the base URI, not to uri_, so a location built here lacks the schema's search
    // path; joining with '&' relies on the base URI already having a query part.
    std::string withParameter(const std::string& parameter) const { return baseUri() + "&" + parameter; }

    std::vector<std::string> rows() const { return joined(test::PgRows(uri_, allRows)); }
    // The tables and indexes of the schema, with the definitions of the indexes.
    std::vector<std::string> objects() const
    {
        // pg_get_indexdef gives NULL for anything but an index, so the table comes out as
        // "nums|r|NULL"; relkind is r for a table and i for an index.
        return joined(test::PgRows(uri_,
            "SELECT c.relname, c.relkind, pg_get_indexdef(c.oid) FROM pg_class c JOIN pg_namespace n"
            " ON n.oid = c.relnamespace WHERE n.nspname = '"
                + name_ + "' ORDER BY c.relname"));
    }

private:
    std::string name_;
    std::string uri_;
};

// The expected objects after any import: the table, its primary key on num, and a btree on the
// name fields and birth that also carries cond, sex and datmod. The definitions name the table
// with its schema, hence the parameter.
const std::vector<std::string> registerObjects(const std::string& schema)
{
    return {
        "nums|r|NULL",
        "nums_fam_nam_otch_birth|i|CREATE INDEX nums_fam_nam_otch_birth ON " + schema
            + ".nums USING btree (fam, nam, otch, birth) INCLUDE (cond, sex, datmod)",
        "nums_pkey|i|CREATE UNIQUE INDEX nums_pkey ON " + schema + ".nums USING btree (num)",
    };
}

TEST(RegisterPgImport, CsvAndDbaseReadBackRowByRowAsFromTheSqliteImport)
{
    const std::string alphabet = "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя№";
    // Names in capitals, as lookups compare them.
    const std::string alphabetAsName = "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ№";
    TempDir dir;
    // Columns in another order, an unknown column, a quoted field with a comma and quotes,
    // one with a line break, a tab and a backslash (which COPY must escape), every number
    // and date form.
    const std::string csv = dir.write("register.csv",
        "fam,Nam,OTCH,num,Birth,note,COND,SEX,DATMOD\n"
        "ИВАНОВ  ,ИВАН,ИВАНОВИЧ,123456789,19500115,x,,М,\n"
        "\"ОБРАЗЦОВ, \"\"МЛАДШИЙ\"\"\",\"ПЁТР\",\"ПЕТ\nРОВИЧ\",112-233-445 95,1961-02-03,,C,М,2020-01-31\n"
        "ПЕТРОВА,\"АН\tНА\",С\\ЕРГЕЕВНА,98765432183,04.05.1972,,G,Ж,20210101\n"
        "СИДОРОВ,ОЛЕГ,,1001,,,,,\n"
            + alphabet + ",Ёлка,ёж №7,100-028-889 00,1.2.1933,,,Ж,\n");
    // Expected after normalising: trailing blanks are trimmed and names uppercased (Ёлка gives
    // ЁЛКА), the unknown column is dropped, and eleven-digit numbers lose their last two digits
    // (112-233-445 95 gives 112233445). Each date form becomes ISO (1.2.1933 gives 1933-02-01), an
    // empty date becomes NULL while an empty COND stays an empty string.
    const std::vector<std::string> csvRows = {
        "1001|СИДОРОВ|ОЛЕГ||NULL|||NULL",
        "100028889|" + alphabetAsName + "|ЁЛКА|ЁЖ №7|1933-02-01||Ж|NULL",
        "112233445|ОБРАЗЦОВ, \"МЛАДШИЙ\"|ПЁТР|ПЕТ\nРОВИЧ|1961-02-03|C|М|2020-01-31",
        "123456789|ИВАНОВ|ИВАН|ИВАНОВИЧ|1950-01-15||М|NULL",
        "987654321|ПЕТРОВА|АН\tНА|С\\ЕРГЕЕВНА|1972-05-04|G|Ж|2021-01-01",
    };
    const std::string dbf = dir.file("register.dbf");
    // The second record, number 5, is flagged deleted and must not reach the register.
    test::WriteDbf(dbf, "LDID/101", true,
        { { 123456789, alphabet.c_str(), "Ёлка", "ёж №7", "19500115", "", "Ж" },
            { 5, "УДАЛЁН", "Б", "В", "19500115", "", "М", true },
            { 112233445, "ПЕТРОВ", "ПЁТР", "ПЕТРОВИЧ", "        ", "F", "М" },
            { 1001, "СИДОРОВ", "ОЛЕГ", "", "00000000", "", "М" } });
    // A date of blanks or of zeros reads back as NULL; the deleted record is absent.
    const std::vector<std::string> dbfRows = {
        "1001|СИДОРОВ|ОЛЕГ||NULL||М|NULL",
        "112233445|ПЕТРОВ|ПЁТР|ПЕТРОВИЧ|NULL|F|М|NULL",
        "123456789|" + alphabetAsName + "|ЁЛКА|ЁЖ №7|1950-01-15||Ж|NULL",
    };

    const struct {
        const char* edge;
        std::string source;
        // A reference to the local row vectors, which outlive the array.
        const std::vector<std::string>& rows;
    } cases[] = { { "CSV in UTF-8", csv, csvRows }, { "dBASE in code page 866", dbf, dbfRows } };
    // One schema and one SQLite directory for both cases, so the dBASE import must replace the CSV
    // rows in place.
    PgSchema schema;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge);
        // The second import replaces the first whole.
        EXPECT_EQ(ImportRegister(c.source, schema.uri()).rows, static_cast<std::int64_t>(c.rows.size()));
        EXPECT_EQ(schema.rows(), c.rows);
        EXPECT_EQ(schema.objects(), registerObjects(schema.name()));
        ImportRegister(c.source, dir.file("reg"));
        EXPECT_EQ(sqliteRegister(dir.file("reg")), c.rows);
    }
    // string_agg in ordinal order gives all column types as one cell, compared whole.
    const auto types = test::PgRows(schema.uri(),
        "SELECT string_agg(column_name || ' ' || data_type, ', ' ORDER BY ordinal_position)"
        " FROM information_schema.columns WHERE table_name = 'nums' AND table_schema = '"
            + schema.name() + "'");
    EXPECT_EQ(types.at(0).at(0),
        "num bigint, fam text, nam text, otch text, birth date, cond text, sex text, "
        "datmod date");
    // The planner has statistics of the new table.
    EXPECT_EQ(test::PgRows(schema.uri(),
                  "SELECT count(*) > 0 FROM pg_stats WHERE schemaname = '" + schema.name() + "'")
                  .at(0)
                  .at(0),
        "t");
}

TEST(RegisterPgImport, DemoRegisterIsTheSameAsInSqlite)
{
    TempDir dir;
    PgSchema schema;
    // The same count and second argument go to both targets, so the rows can only match if the
    // demo output depends on nothing else.
    WriteDemoRegister(schema.uri(), 500, 7);
    WriteDemoRegister(dir.path().string(), 500, 7);
    const std::vector<std::string> rows = schema.rows();
    EXPECT_EQ(rows.size(), 500u);
    EXPECT_EQ(rows, sqliteRegister(dir.path().string()));
    EXPECT_EQ(schema.objects(), registerObjects(schema.name()));
}

TEST(RegisterPgImport, FailedImportLeavesTheEarlierRegisterAsItWas)
{
    TempDir dir;
    PgSchema schema;
    const std::string header = "NUM,FAM,NAM,OTCH,BIRTH\n";
    // The register both failures must leave as it was: two rows, one with an empty birth.
    ImportRegister(dir.write("earlier.csv", header + "1001,А,Б,В,\n1002,Г,Д,Е,01.02.1950\n"), schema.uri());
    const std::vector<std::string> earlier = schema.rows();

    // Rows enough before the bad one that some went to the server already.
    std::string good;
    for (int i = 0; i < 20000; ++i)
        good += std::to_string(100000 + i) + ",ФАМИЛИЯ,ИМЯ,ОТЧЕСТВО,01.01.1960\n";
    const struct {
        const char* edge;
        std::string rows;
        std::string message; // after the file name
    } cases[] = {
        { "bad date in the middle", good + "5,А,Б,В,31.02.1950\n" + good.substr(0, 100),
            ", строка 20002: неверная дата \"31.02.1950\" в BIRTH" },
        { "number twice, the second in the middle", good + "100007,А,Б,В,\n1,А,Б,В,\n",
            ", строка 20002: NUM \"100007\" уже есть в реестре" },
        { "too few fields in the last row", good + "5,А,Б\n",
            ", строка 20002: 3 полей, а заголовок называет 5" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge);
        // The same file name is rewritten for each case, so the message is checked to start with
        // that exact path.
        const std::string source = dir.write("bad.csv", header + c.rows);
        try {
            ImportRegister(source, schema.uri());
            ADD_FAILURE() << "imported";
        } catch (const ConvertError& e) {
            EXPECT_NE(std::string(e.what()).find(source + c.message), std::string::npos) << e.what();
        }
        // Neither the rows nor the table and index set may change, so a failed import leaves no
        // half-filled or extra table in the schema.
        EXPECT_EQ(schema.rows(), earlier);
        EXPECT_EQ(schema.objects(), registerObjects(schema.name()));
    }
}

TEST(RegisterPgImport, RolesKeepTheirRightsOnTheRegisterAcrossImports)
{
    TempDir dir;
    PgSchema schema;
    const std::string source = dir.write("r.csv", "NUM,FAM,NAM,OTCH,BIRTH\n1001,А,Б,В,\n");
    ImportRegister(source, schema.uri());
    // Roles belong to the whole server and outlive the schema, so the DO block ignores a role left
    // by an earlier run.
    test::PgRows(baseUri(),
        "DO $$BEGIN CREATE ROLE venqor_checker LOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END$$;"
        " GRANT USAGE ON SCHEMA "
            + schema.name() + " TO venqor_checker; GRANT SELECT ON " + schema.name()
            + ".nums TO venqor_checker WITH GRANT OPTION");
    // The second import replaces the table; the checker must still read it afterwards.
    ImportRegister(source, schema.uri());
    const std::string checker = schema.uri() + "&user=venqor_checker";
    EXPECT_EQ(joined(test::PgRows(checker, "SELECT NUM FROM NUMS")), std::vector<std::string> { "1001" });
    // In the ACL, "r*" is SELECT held with grant option; both the grant and its option must
    // survive the replacement.
    EXPECT_EQ(joined(test::PgRows(schema.uri(),
                  "SELECT array_to_string(relacl, ',') FROM pg_class WHERE oid = 'nums'::regclass")),
        std::vector<std::string> { "postgres=arwdDxt/postgres,venqor_checker=r*/postgres" });
}

TEST(RegisterPgImport, BadLocationsSayWhyExitOneAndChangeNothing)
{
    TempDir dir;
    PgSchema schema;
    const std::string source = dir.write("r.csv", "NUM,FAM,NAM,OTCH,BIRTH\n1001,А,Б,В,\n");
    ImportRegister(dir.write("earlier.csv", "NUM,FAM,NAM,OTCH,BIRTH\n1002,Г,Д,Е,\n"), schema.uri());
    const std::vector<std::string> earlier = schema.rows();

    // A role that may use the schema but create nothing in it.
    test::PgRows(baseUri(),
        "DO $$BEGIN CREATE ROLE venqor_no_create LOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END$$;"
        " GRANT USAGE ON SCHEMA "
            + schema.name() + " TO venqor_no_create");
    // An empty directory given as the socket host holds no server socket, so the connection fails
    // there.
    const fs::path noServer = dir.path() / "no-server";
    fs::create_directory(noServer);
    const struct {
        const char* edge;
        std::string location;
        std::string message;
    } cases[] = {
        { "unreachable server", "postgresql:///venqor?host=" + noServer.string(), "не удается подключиться" },
        { "wrong database name", schema.withParameter("dbname=venqor_no_such_database"),
            "database \"venqor_no_such_database\" does not exist" },
        { "role without the right to create tables", schema.uri() + "&user=venqor_no_create",
            "NUMS: не удается создать новую таблицу: permission denied for schema " + schema.name() },
        { "password in the location", schema.uri() + "&password=s3cret",
            "пароль в адресе базы не принимается" },
        { "percent-encoded password key", schema.uri() + "&pass%77ord=s3cret",
            "пароль в адресе базы не принимается" },
        { "malformed location with a password", "postgresql://venqor:s3cret/PW@localhost/venqor",
            "пароль в адресе базы не принимается" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge);
        // Runs the command-line program, so the exit status and the error text are the ones a user
        // sees.
        const auto run = test::runCli(dir, { "register", "import", source, c.location });
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Whatever the failure, the password value must never be echoed back.
        EXPECT_EQ(run.err.find("s3cret"), std::string::npos) << run.err;
        EXPECT_EQ(schema.rows(), earlier);
        EXPECT_EQ(schema.objects(), registerObjects(schema.name()));
    }
}

// The name check of the sample data file against the sample register, both modes.
std::vector<std::string> checkReport(const std::string& home, const std::string& location, bool byQuery)
{
    // The defaults are built from home, which must already hold the EDV4.SCH file the caller
    // copies there.
    TMainState state = DefaultMainState(std::filesystem::path(home));
    state.dataFile = test::SourceFile("samples/sample-edv4.txt");
    state.registerLocation = location;
    state.byQuery = byQuery;
    state.Sql1Text = "SELECT * FROM NUMS WHERE NUM=:NUM";
    state.Sql2Text = "SELECT * FROM NUMS WHERE FAM=:FAM AND NAM=:NAM AND OTCH=:OTCH AND BIRTH=:BIRTH";
    test::ScriptedHost host;
    // The scripted host collects the report; a run that does not start, or that records
    // shortfalls, fails the expectations before the lines are compared.
    const RunResult result = CheckNames(state, host);
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.shortfalls.empty());
    return host.reportLines();
}

TEST(RegisterPgImport, NameCheckReportsAsAgainstTheSqliteRegisterOfTheSameSource)
{
    TempDir home;
    fs::copy_file(test::SourceFile("samples/EDV4.SCH"), home.file("EDV4.SCH"));
    PgSchema schema;
    const std::string source = test::SourceFile("samples/register.csv");
    ImportRegister(source, schema.uri());
    ImportRegister(source, home.file("reg"));
    // Table mode and query mode reach the register by different paths, so each one is compared
    // separately.
    for (const bool byQuery : { false, true }) {
        SCOPED_TRACE(byQuery ? "query mode" : "table mode");
        const std::vector<std::string> sqlite = checkReport(home.path().string(), home.file("reg"), byQuery);
        EXPECT_EQ(checkReport(home.path().string(), schema.uri(), byQuery), sqlite);
        // Findings that only the register's names and statuses give.
        for (const char* finding : { "Числится СИДОРОВА АННА ПЕТРОВНА", "Отмененный стр.№ 567-891-234 53" }) {
            const auto has
                = [finding](const std::string& line) { return line.find(finding) != std::string::npos; };
            EXPECT_TRUE(std::any_of(sqlite.begin(), sqlite.end(), has)) << finding;
        }
    }
}

} // namespace
} // namespace venqor

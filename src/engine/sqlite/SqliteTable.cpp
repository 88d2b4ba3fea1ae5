#include "base/CodePage.h"
#include "base/Errors.h"
#include "base/FieldText.h"
#include "engine/FieldDefs.h"
#include "engine/SqlIdentifier.h"
#include "engine/sqlite/SqliteBlockLookup.h"
#include "engine/sqlite/SqliteColumns.h"
#include "engine/sqlite/SqliteFields.h"
#include "engine/sqlite/SqliteObjects.h"

namespace venqor::sqlite {

namespace {

// Slides a window the length of word along text and compares each window with SameName. A word
// longer than text fails the loop test at once and gives false.
bool contains(std::string_view text, std::string_view word)
{
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i)
        if (SameName(text.substr(i, word.size()), word))
            return true;
    return false;
}

// The field definition of a column from its declared type, as create() writes them
// (VARCHAR(n), INTEGER, REAL, DATE) and as SQLite reads other type names.
FieldDef fieldOf(std::string name, std::string_view type)
{
    // Text of size 0 is the result for any type no test below matches, such as BLOB or an empty
    // declared type.
    FieldDef field { std::move(name), FieldType::Text, 0 };
    // Date is tested first so that a date type is never taken by the substring tests that follow.
    // INT is tested before the float names, so "FLOATING POINT" contains INT and becomes Integer.
    if (IsDateType(type)) {
        field.type = FieldType::Date;
    } else if (contains(type, "INT")) {
        field.type = FieldType::Integer;
    } else if (contains(type, "CHAR") || contains(type, "TEXT") || contains(type, "CLOB")) {
        // For "VARCHAR(40)", open is 7 and close is 10, so substr(8, 2) gives "40" and size 40.
        // Without a parenthesis the size stays 0; without a closing one, close - open - 1 is huge
        // and substr takes the rest of the text.
        const auto open = type.find('(');
        if (open != std::string_view::npos) {
            const auto close = type.find(')', open);
            try {
                field.size = static_cast<int>(IntegerFromText(type.substr(open + 1, close - open - 1)));
            } catch (const ConvertError&) {
                field.size = 0;
            }
        }
    } else if (contains(type, "REAL") || contains(type, "FLOA") || contains(type, "DOUB")
        || contains(type, "NUM") || contains(type, "DEC")) {
        field.type = FieldType::Float;
    }
    return field;
}

// Holds an open table's lookup statement, its pending record and its twin. close() drops all
// three.
class SqliteTable final : public Table {
public:
    // owner_ names the table and its connection's location. It prefixes every error message and is
    // passed to the connection when a statement fails.
    SqliteTable(std::shared_ptr<Connection> connection, std::string name)
        : connection_(std::move(connection))
        , name_(std::move(name))
        , owner_("таблица \"" + name_ + "\" в \"" + connection_->location() + "\"")
    {
    }

    const std::string& name() const override { return name_; }
    bool isOpen() const override { return open_; }
    int fieldCount() const override { return static_cast<int>(fields_.size()); }

    void open() override
    {
        // Closing first drops the statements and pending record of any earlier open, so a reopen
        // starts clean.
        close();
        schema_ = connection_->schemaOf(name_, false);
        // qualifiedName_ feeds the lookup SQL and the INSERT; it is built here only, so both need
        // an open table.
        qualifiedName_ = schema_ + "." + QuoteIdentifier(Cp1251ToUtf8(Cp1251View(name_)));
        fields_.clear();
        primaryKey_.clear();
        std::vector<Columns::Column> columns;
        const Statement info = prepare(
            "PRAGMA " + schema_ + ".table_info(" + QuoteIdentifier(Cp1251ToUtf8(Cp1251View(name_))) + ")");
        // table_info gives one row per column in column order: name in column 1, declared type in
        // 2, and a nonzero value in 5 for primary-key columns. fields_ indexes therefore match
        // column positions.
        while (step(info)) {
            std::string field = Utf8ToCp1251(columnText(info, 1)).bytes();
            fields_.push_back(fieldOf(field, columnText(info, 2)));
            if (sqlite3_column_int(info.get(), 5) > 0)
                primaryKey_.push_back(field);
            // Columns is told which fields are dates so it can read them as dates.
            columns.push_back({ std::move(field), fields_.back().type == FieldType::Date });
        }
        // A missing table gives no table_info rows; this is how absence is detected, and open_
        // stays false.
        if (fields_.empty())
            throw TableError(owner_ + ": нет такой таблицы");
        columns_.reset(std::move(columns), owner_);
        open_ = true;
    }

    void close() override
    {
        lookup_ = {};
        insert_ = {};
        keyFields_.clear();
        // The twin was set up with the old index, so the next block lookup makes a new one.
        twin_.reset();
        hasRow_ = false;
        pending_.clear();
        open_ = false;
    }

    void setIndexFields(std::string_view list) override
    {
        requireOpen();
        std::vector<std::string> fields = SplitFieldList(list);
        // An empty list means the primary key, and that only when it has exactly one column.
        if (fields.empty()) {
            if (primaryKey_.size() != 1)
                throw TableError(owner_ + ": нет первичного индекса по одному полю");
            fields = primaryKey_;
        } else if (!hasIndex(fields)) {
            throw TableError(owner_ + ": нет индекса по \"" + Cp1251ToUtf8(Cp1251View(list)) + "\"");
        }
        // The zero date is bound as NULL, which a date field equals nowhere: a lookup with
        // it finds no record, as a query's "BIRTH=:BIRTH" does (a namesake without a birth
        // date is no proof of identity).
        std::string sql = "SELECT * FROM " + qualifiedName_ + " WHERE ";
        // Parameters are numbered ?1..?n in key order, matching the bind positions findKey uses.
        // Fields that are not dates use IS, so a NULL key matches NULL. For FAM, NAM, OTCH and
        // BIRTH this gives "FAM" IS ?1 AND "NAM" IS ?2 AND "OTCH" IS ?3 AND "BIRTH" = ?4.
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const int index = columns_.indexOf(fields[i]);
            sql += (i ? " AND " : "") + QuoteIdentifier(Cp1251ToUtf8(Cp1251View(columns_[index].name)))
                + (columns_[index].isDate ? " = ?" : " IS ?") + std::to_string(i + 1);
        }
        // If prepare throws, the earlier statement and key fields are still in place, because
        // nothing has been assigned yet.
        lookup_ = prepare(sql);
        keyFields_ = std::move(fields);
        // The text is kept as given so that the twin can repeat the same call.
        indexList_ = list;
        twin_.reset();
        hasRow_ = false;
    }

    bool findKey(std::int64_t key) override
    {
        // Fails unless the current index has exactly one field. A table with no index set has zero
        // key fields and fails here as well.
        requireKey(1);
        // Resetting rewinds any earlier lookup before rebinding; the new binding replaces the old
        // one.
        sqlite3_reset(lookup_.get());
        sqlite3_bind_int64(lookup_.get(), 1, key);
        return stepLookup();
    }

    bool findKey(std::string_view fam, std::string_view nam, std::string_view otch, Date birth) override
    {
        requireKey(4);
        sqlite3_reset(lookup_.get());
        const std::string_view texts[] = { fam, nam, otch };
        for (int i = 0; i < 3; ++i) {
            // SQLITE_STATIC makes SQLite read the bytes in place until they are rebound, so they
            // live in member buffers rather than in locals that would end with this call.
            keyTexts_[i].clear();
            AppendCp1251AsUtf8(Cp1251View(texts[i]), keyTexts_[i]);
            sqlite3_bind_text(lookup_.get(), i + 1, keyTexts_[i].data(),
                static_cast<int>(keyTexts_[i].size()), SQLITE_STATIC);
        }
        if (birth.isZero()) {
            sqlite3_bind_null(lookup_.get(), 4);
        } else {
            keyTexts_[3] = FormatIso(birth);
            sqlite3_bind_text(
                lookup_.get(), 4, keyTexts_[3].data(), static_cast<int>(keyTexts_[3].size()), SQLITE_STATIC);
        }
        return stepLookup();
    }

    bool nextKey() override
    {
        // With no row held, either before any lookup or after one ran out, no step is made.
        // Otherwise the next row with the same key is fetched.
        if (!hasRow_)
            return false;
        return stepLookup();
    }

    std::unique_ptr<BlockLookup> blockLookup(LookupKind kind) override
    {
        requireOpen();
        // The callback returns the given table's lookup statement, positioned on a row, when
        // FindKey reports a match, and null otherwise.
        return MakeBlockLookup(
            *this, twin(), columns_, kind, [kind](SqliteTable& table, const LookupKey& key) -> sqlite3_stmt* {
                return FindKey(table, kind, key) ? table.lookup_.get() : nullptr;
            });
    }

    int fieldIndex(std::string_view name) const override
    {
        requireOpen();
        return columns_.indexOf(name);
    }

    // Every read goes to lookup_'s current row; currentRow throws when none is held.
    std::string_view fieldText(int index) override { return columns_.text(currentRow(), index); }
    Date fieldDate(int index) override { return columns_.date(currentRow(), index); }
    std::int64_t fieldInt(int index) override { return columns_.integer(currentRow(), index); }

    void create(const std::vector<FieldDef>& fields, std::string_view primaryKey) override
    {
        // The table is left closed, and fields_ takes the new definitions.
        close();
        const std::string columns = ColumnDefinitions(fields, primaryKey, owner_);
        const std::string table
            = connection_->schemaOf(name_, true) + "." + QuoteIdentifier(Cp1251ToUtf8(Cp1251View(name_)));
        // The savepoint makes the drop and the create succeed or fail together. On failure both
        // are rolled back, the savepoint is released and the error is passed on.
        run("SAVEPOINT venqor_create");
        try {
            run("DROP TABLE IF EXISTS " + table);
            run("CREATE TABLE " + table + " (" + columns + ")");
        } catch (...) {
            connection_->execute("ROLLBACK TO venqor_create; RELEASE venqor_create");
            throw;
        }
        run("RELEASE venqor_create");
        fields_ = fields;
    }

    void createIfMissing(const std::vector<FieldDef>& fields, std::string_view primaryKey) override
    {
        // Like create, this leaves the table closed. It does not touch fields_.
        close();
        const std::string columns = ColumnDefinitions(fields, primaryKey, owner_);
        const std::string table
            = connection_->schemaOf(name_, true) + "." + QuoteIdentifier(Cp1251ToUtf8(Cp1251View(name_)));
        // One statement: SQLite's write lock makes it once whoever else runs it at once.
        run("CREATE TABLE IF NOT EXISTS " + table + " (" + columns + ")");
    }

    void insert() override
    {
        requireOpen();
        // One default Value per field; a field never set keeps that default when posted.
        pending_.assign(fields_.size(), Value {});
    }

    void setField(int index, std::string_view text) override
    {
        // pendingField requires insert() to have been called and the index to be in range.
        const FieldDef& field = pendingField(index);
        SetValue(pending_[static_cast<std::size_t>(index)], field, text, owner_);
    }

    void setField(int index, std::int64_t number) override
    {
        const FieldDef& field = pendingField(index);
        SetValue(pending_[static_cast<std::size_t>(index)], field, number, owner_);
    }

    void setField(int index, Date date) override
    {
        const FieldDef& field = pendingField(index);
        SetValue(pending_[static_cast<std::size_t>(index)], field, date, owner_);
    }

    void post() override
    {
        // Posting twice, or posting without insert(), throws, because a successful post empties
        // pending_.
        if (pending_.empty())
            throw TableError(owner_ + ": нет записи для сохранения");
        // The INSERT is built once per open, naming every field in fields_ order. For three fields
        // A, B and C it reads ("A", "B", "C") VALUES (?1, ?2, ?3).
        if (!insert_) {
            std::string names, values;
            for (std::size_t i = 0; i < fields_.size(); ++i) {
                names += (i ? ", " : "") + QuoteIdentifier(Cp1251ToUtf8(Cp1251View(fields_[i].name)));
                values += (i ? ", ?" : "?") + std::to_string(i + 1);
            }
            insert_ = prepare("INSERT INTO " + qualifiedName_ + " (" + names + ") VALUES (" + values + ")");
        }
        sqlite3_stmt* insert = insert_.get();
        for (std::size_t i = 0; i < pending_.size(); ++i)
            BindValue(insert, static_cast<int>(i + 1), pending_[i]);
        // The connection returns a refusal text when the row is rejected. Bindings are cleared
        // either way, so the next post starts from fresh values.
        const auto refusal = connection_->stepUnderSavepoint(insert);
        sqlite3_clear_bindings(insert);
        // On refusal pending_ is kept, so the caller can change fields and post again or cancel.
        if (refusal)
            throw TableError(owner_ + ": запись отвергнута: " + *refusal);
        pending_.clear();
    }

    void cancel() override { pending_.clear(); }

private:
    // The same table and index through a second connection, made once and shared by the
    // block lookups, one of which runs at a time.
    std::shared_ptr<SqliteTable> twin()
    {
        // The twin is made on first use: a new table on a second connection, opened and given the
        // same index list.
        if (!twin_)
            twin_ = MakeTwin(*connection_, [this](std::shared_ptr<Connection> connection) {
                auto table = std::make_shared<SqliteTable>(std::move(connection), name_);
                table->open();
                table->setIndexFields(indexList_);
                return table;
            });
        return twin_;
    }

    static std::string_view columnText(const Statement& statement, int index)
    {
        // SQLite returns null for a NULL value, which is read as an empty text. The view lasts
        // only until the statement is stepped again, which is why callers convert it at once.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), index));
        return text ? text : "";
    }

    Statement prepare(const std::string& sql)
    {
        std::size_t used = 0;
        return connection_->prepare(sql, used, owner_);
    }

    void run(const std::string& sql)
    {
        const Statement statement = prepare(sql);
        // run is for statements that yield no rows. Any result other than SQLITE_DONE goes to the
        // connection's fail.
        if (sqlite3_step(statement.get()) != SQLITE_DONE)
            connection_->fail(owner_);
    }

    bool step(const Statement& statement)
    {
        // Returns true on a row and false at the end; any other code goes to fail.
        const int rc = sqlite3_step(statement.get());
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            connection_->fail(owner_);
        return false;
    }

    // Whether an index (or the primary key) begins with exactly these fields.
    bool hasIndex(const std::vector<std::string>& fields)
    {
        const auto sameFields = [&fields](const std::vector<std::string>& indexed) {
            // An index longer than the key still serves it. For example, an index on (FAM, NAM,
            // OTCH, BIRTH, ID) serves a key of its first four columns.
            if (indexed.size() < fields.size())
                return false;
            for (std::size_t i = 0; i < fields.size(); ++i)
                if (!SameName(indexed[i], fields[i]))
                    return false;
            return true;
        };
        if (sameFields(primaryKey_))
            return true;
        std::vector<std::string> indexes;
        const Statement list = prepare(
            "PRAGMA " + schema_ + ".index_list(" + QuoteIdentifier(Cp1251ToUtf8(Cp1251View(name_))) + ")");
        while (step(list))
            if (sqlite3_column_int(list.get(), 4) == 0) // a partial index serves only some keys
                indexes.emplace_back(columnText(list, 1));
        for (const auto& index : indexes) {
            const Statement info
                = prepare("PRAGMA " + schema_ + ".index_info(" + QuoteIdentifier(index) + ")");
            std::vector<std::string> indexed;
            while (step(info))
                indexed.push_back(Utf8ToCp1251(columnText(info, 2)).bytes());
            if (sameFields(indexed))
                return true;
        }
        return false;
    }

    void requireOpen() const
    {
        if (!open_)
            throw TableError(owner_ + ": таблица не открыта");
    }

    void requireKey(std::size_t fieldCount)
    {
        if (keyFields_.size() != fieldCount)
            throw TableError(
                owner_ + ": текущий индекс не принимает ключ из " + std::to_string(fieldCount) + " полей");
    }

    bool stepLookup()
    {
        // hasRow_ follows the last step, so field reads and nextKey know whether a row is held.
        hasRow_ = step(lookup_);
        return hasRow_;
    }

    sqlite3_stmt* currentRow() const
    {
        if (!hasRow_)
            throw TableError(owner_ + ": нет текущей записи");
        return lookup_.get();
    }

    const FieldDef& pendingField(int index) const
    {
        if (pending_.empty())
            throw TableError(owner_ + ": запись не добавлена");
        if (index < 0 || index >= fieldCount())
            throw TableError(owner_ + ": нет поля номер " + std::to_string(index + 1));
        return fields_[static_cast<std::size_t>(index)];
    }

    std::shared_ptr<Connection> connection_;
    std::string name_;
    std::string owner_;
    std::string schema_;
    std::string qualifiedName_;
    bool open_ = false;
    std::vector<FieldDef> fields_;
    std::vector<std::string> primaryKey_;
    Columns columns_;
    Statement lookup_;
    std::vector<std::string> keyFields_;
    std::string indexList_; // as setIndexFields was given it
    std::shared_ptr<SqliteTable> twin_;
    // Buffers for the four bound key texts, which must outlive the binding (see findKey).
    std::string keyTexts_[4];
    bool hasRow_ = false;
    Statement insert_;
    std::vector<Value> pending_;
};

} // namespace

std::unique_ptr<Table> MakeTable(std::shared_ptr<Connection> connection, std::string name)
{
    // The table is returned unopened; open() or create() must come first.
    return std::make_unique<SqliteTable>(std::move(connection), std::move(name));
}

} // namespace venqor::sqlite

/*
 * Serves dBASE files in a directory: ShapelibTable is a Table over one open dbf::File with no
 * indexes, DbfLoader writes a new file aside through ReplacingFile and puts it in place on commit,
 * and DbfFileReader reads records in file order, skipping the ones read() rejects. Each keeps a
 * dbf::PendingRecord for inserts and, for reading, a dbf::CurrentRecord, both built on the open
 * file and dropped before that file is closed. A DbfClock gives the last-modified date stamped
 * when a file is opened or made, and LocalToday gives today's local date.
 */
#include "engine/dbf/DbfEngine.h"

#include "base/CodePage.h"
#include "base/Errors.h"
#include "base/FieldText.h"
#include "base/FileNames.h"
#include "base/ReplacingFile.h"
#include "engine/dbf/DbfFile.h"
#include "engine/dbf/DbfRecord.h"

#include <ctime>
#include <filesystem>
#include <optional>
#include <utility>

namespace venqor {

namespace {

namespace fs = std::filesystem;

// The file of a table name in a directory.
std::string resolve(const std::string& directory, const std::string& name)
{
    // The Windows-1251 name becomes a system path; an existing file differing only in Latin case
    // is taken in its place.
    return FileInAnyLatinCase(directory, Cp1251ToPath(Cp1251View(name))).string();
}

// A code page file beside a table would override its language driver byte for readers
// that look for one.
void removeCodePageFile(const std::string& path)
{
    // Errors are ignored, so a missing code page file is no failure; both spellings are removed.
    std::error_code ec;
    for (const char* extension : { ".cpg", ".CPG" })
        fs::remove(fs::path(path).replace_extension(extension), ec);
}

// Marked noreturn so that the bool lookups below can consist of this call alone.
[[noreturn]] void noIndexes(const std::string& owner)
{
    throw TableError(owner + ": у таблиц dBASE нет индексов");
}

class ShapelibTable final : public DbfTable {
public:
    ShapelibTable(const std::string& directory, const std::string& name, DbfClock clock)
        : name_(name)
        , path_(resolve(directory, name))
        , clock_(std::move(clock))
    {
    }

    const std::string& name() const override { return name_; }
    bool isOpen() const override { return file_ != nullptr; }
    int fieldCount() const override { return file_ ? static_cast<int>(file_->fields().size()) : 0; }

    void open() override
    {
        // Closing first drops any earlier file and its records before the new ones are bound.
        close();
        file_ = dbf::File::Open(path_, true);
        file_->setLastModified(clock_());
        // Both records refer to *file_, so they are made only after the file is open.
        pending_.emplace(*file_);
        current_.emplace(*file_);
    }

    void close() override
    {
        // The records go before the file they refer to; exchange leaves file_ null, so isOpen is
        // false even if close throws.
        pending_.reset();
        current_.reset();
        if (file_)
            std::exchange(file_, nullptr)->close();
    }

    void setIndexFields(std::string_view) override { noIndexes(path_); }
    bool findKey(std::int64_t) override { noIndexes(path_); }
    bool findKey(std::string_view, std::string_view, std::string_view, Date) override { noIndexes(path_); }
    bool nextKey() override { noIndexes(path_); }

    void create(const std::vector<FieldDef>& fields, std::string_view primaryKey) override
    {
        close();
        // A primary key is refused, since these files carry no index.
        if (!primaryKey.empty())
            noIndexes(path_);
        // The layout is made and checked before anything on disk changes, so bad definitions leave
        // an existing file untouched.
        const std::vector<dbf::Field> layout = dbf::Layout(fields, path_);
        removeCodePageFile(path_);
        const auto file = dbf::File::Create(path_, layout);
        file->setLastModified(clock_());
        // Closed again, as create leaves the table closed.
        file->close();
    }

    void insert() override { pending().insert(); }
    void setField(int index, std::string_view text) override { pending().set(index, text); }
    void setField(int index, std::int64_t value) override { pending().set(index, value); }
    void setField(int index, Date value) override { pending().set(index, value); }
    void post() override { file_->append(pending().take()); }
    void cancel() override
    {
        // Nothing to cancel while the table is closed.
        if (pending_)
            pending_->cancel();
    }

    std::int64_t recordCount() const override
    {
        requireOpen();
        return file_->recordCount();
    }

    // False for a record that read() rejects; DbfFileReader::next skips such records.
    bool readRecord(std::int64_t index) override
    {
        requireOpen();
        return current_->read(index);
    }

    int fieldIndex(std::string_view name) const override
    {
        requireOpen();
        const auto& fields = file_->fields();
        // A linear search by SameName, so each lookup costs one pass over the fields.
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (SameName(fields[i].def.name, name))
                return static_cast<int>(i);
        throw TableError(path_ + ": нет поля \"" + Cp1251ToUtf8(Cp1251View(name)) + "\"");
    }

    std::string_view fieldText(int index) override { return current().text(index); }
    Date fieldDate(int index) override { return current().date(index); }
    std::int64_t fieldInt(int index) override { return current().integer(index); }

private:
    void requireOpen() const
    {
        if (!file_)
            throw TableError(path_ + ": таблица не открыта");
    }
    dbf::PendingRecord& pending()
    {
        requireOpen();
        return *pending_;
    }
    dbf::CurrentRecord& current()
    {
        requireOpen();
        return *current_;
    }

    std::string name_;
    std::string path_;
    DbfClock clock_;
    std::unique_ptr<dbf::File> file_;
    std::optional<dbf::PendingRecord> pending_;
    std::optional<dbf::CurrentRecord> current_;
};

class DbfLoader final : public TableLoader {
public:
    DbfLoader(const std::string& directory, const std::string& name, const std::vector<FieldDef>& fields,
        const DbfClock& clock)
        : target_(resolve(directory, name))
    {
        // As in create, the layout is checked before the replacement file exists.
        const std::vector<dbf::Field> layout = dbf::Layout(fields, target_);
        replacement_ = std::make_unique<ReplacingFile>(target_);
        // A target for which ReplacingFile reports direct() is refused before any file is written.
        if (replacement_->direct())
            throw TableError(target_ + ": таблица это файл, а не устройство");
        file_ = dbf::File::Create(replacement_->path().string(), layout, target_);
        file_->setLastModified(clock());
        pending_.emplace(*file_);
    }

    void insert() override { pending_->insert(); }
    void setField(int index, std::string_view text) override { pending_->set(index, text); }
    void setField(int index, std::int64_t value) override { pending_->set(index, value); }
    void setField(int index, Date value) override { pending_->set(index, value); }
    bool post() override
    {
        file_->append(pending_->take());
        // These files keep no key, so a row is never turned away as a duplicate.
        return true;
    }
    void cancel() override { pending_->cancel(); }

    void commit() override
    {
        // A second commit is refused, since the file has already taken the target's place.
        if (!file_)
            throw TableError(target_ + ": таблица уже на месте");
        pending_.reset();
        // The record goes before the file it refers to, and the file is closed before it replaces
        // the target.
        std::exchange(file_, nullptr)->close();
        removeCodePageFile(target_);
        replacement_->commit();
    }

private:
    std::string target_;
    std::unique_ptr<ReplacingFile> replacement_; // outlives the file written into it
    std::unique_ptr<dbf::File> file_;
    std::optional<dbf::PendingRecord> pending_;
};

class DbfFileReader final : public TableFileReader {
public:
    explicit DbfFileReader(const std::string& path)
        : file_(dbf::File::Open(path, false))
        , current_(*file_)
        , count_(file_->recordCount())
    {
        for (const dbf::Field& field : file_->fields())
            fields_.push_back({ field.def.name, field.nativeType });
    }

    const std::vector<StoredField>& fields() const override { return fields_; }

    bool next() override
    {
        // position_ also moves past rejected records, so position() counts them: with three
        // records and the second rejected, the first call returns true at position 1 and the
        // second at position 3.
        while (position_ < count_)
            if (current_.read(position_++))
                return true;
        // With no record current at the end, a later storedText cannot read a stale one.
        current_.clear();
        return false;
    }

    std::string_view storedText(int index) override { return current_.storedText(index); }
    std::int64_t position() const override { return position_; }
    std::int64_t recordCount() const override { return count_; }

private:
    std::unique_ptr<dbf::File> file_;
    dbf::CurrentRecord current_;
    std::int64_t count_;
    std::int64_t position_ = 0;
    std::vector<StoredField> fields_;
};

} // namespace

Date LocalToday()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    // std::tm counts years from 1900 and months from 0, hence the offsets.
    return *MakeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

bool IsDbfName(std::string_view name)
{
    // The suffix is compared with SameName, so "REG.DBF" counts as a dBASE name.
    return name.size() >= 4 && SameName(name.substr(name.size() - 4), ".dbf");
}

std::unique_ptr<DbfTable> MakeDbfTable(const std::string& directory, const std::string& name, DbfClock clock)
{
    return std::make_unique<ShapelibTable>(directory, name, std::move(clock));
}

std::unique_ptr<TableLoader> LoadDbfTable(const std::string& directory, const std::string& name,
    const std::vector<FieldDef>& fields, DbfClock clock)
{
    return std::make_unique<DbfLoader>(directory, name, fields, clock);
}

std::unique_ptr<TableFileReader> ReadDbfFile(const std::string& path)
{
    return std::make_unique<DbfFileReader>(path);
}

} // namespace venqor

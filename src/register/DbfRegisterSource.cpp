/*
 * Serves a dBASE table as a register source through the table engine. Column names come from the
 * table's field list. Each call to next reads the following record and returns every field's
 * stored text, and progress is counted in records.
 */
#include "register/RegisterSource.h"

#include "base/CodePage.h"
#include "base/Errors.h"
#include "engine/TableEngine.h"

namespace venqor {

namespace {

// A dBASE register read through the table engine, record by record in file order.
class DbfRegisterSource final : public RegisterSource {
public:
    explicit DbfRegisterSource(const std::string& path)
        : path_(path)
        , file_(ReadTableFile(path))
    {
        for (const StoredField& field : file_->fields())
            columns_.push_back(field.name);
    }

    const std::vector<std::string>& columns() const override { return columns_; }

    void requireColumn(std::size_t index) const override
    {
        // Character, numeric, float and date fields are accepted. Any other type, such as logical
        // or memo, stops the import and names the field.
        const char type = file_->fields()[index].type;
        if (type != 'C' && type != 'N' && type != 'F' && type != 'D')
            throw ConvertError(path_ + ": поле " + Cp1251ToUtf8(Cp1251View(columns_[index])) + " типа "
                + std::string(1, type) + "; импорт принимает поля C, N и D");
    }

    bool next(std::vector<std::string>& values) override
    {
        if (!file_->next())
            return false;
        values.resize(columns_.size());
        for (std::size_t i = 0; i < columns_.size(); ++i)
            values[i] = file_->storedText(static_cast<int>(i));
        return true;
    }

    std::string where() const override
    {
        // Position 0 means no record has been read yet, so a failure at that point is placed in
        // the header.
        const std::int64_t record = file_->position();
        return record == 0 ? path_ + ", заголовок" : path_ + ", запись " + std::to_string(record);
    }
    std::int64_t done() const override { return file_->position(); }
    std::int64_t total() const override { return file_->recordCount(); }

private:
    std::string path_;
    std::unique_ptr<TableFileReader> file_;
    std::vector<std::string> columns_;
};

} // namespace

std::unique_ptr<RegisterSource> OpenDbfRegister(const std::string& path)
{
    return std::make_unique<DbfRegisterSource>(path);
}

} // namespace venqor

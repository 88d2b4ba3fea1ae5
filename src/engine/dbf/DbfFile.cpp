/*
 * Opens and creates dBASE tables through shapelib, with shapelib's file access routed by hooks to
 * BufferedFile and its messages kept in thread-local state. Open checks the fixed header itself
 * first, then lets shapelib open the file, reads the field layout back, compares its record length
 * with the header's and picks the code page from the language driver byte. Each shapelib open or
 * create call runs while an ExactHooks object is alive, which points the open hook at the caller's
 * exact path. record and append move raw record bytes, and close reports a failed final write that
 * shapelib itself ignores.
 */
#include "engine/dbf/DbfFile.h"

#include "engine/dbf/BufferedFile.h"

#include "base/CodePage.h"
#include "base/Errors.h"
#include "base/FieldText.h"
#include "base/SystemReason.h"

#include <shapefil.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace venqor::dbf {

namespace {

namespace fs = std::filesystem;

// shapelib reaches files and reports through hooks without context: the message of the
// last failure on this thread, and the exact file name for the duration of one open or
// create call. Files go through BufferedFile.
thread_local std::string shapelibError;
thread_local const std::string* exactPath = nullptr;

// Installed as the Error hook: shapelib's latest message replaces any earlier one, and reason()
// and File::close prefer it to errno.
void keepError(const char* message)
{
    shapelibError = message;
}

// SameName does the comparing, so a name shorter than the extension never matches.
bool endsWith(std::string_view name, std::string_view extension)
{
    return name.size() >= extension.size()
        && SameName(name.substr(name.size() - extension.size()), extension);
}

// Valid only for handles that openExact returned, which are BufferedFile pointers cast to SAFile.
BufferedFile* file(SAFile handle)
{
    return reinterpret_cast<BufferedFile*>(handle);
}

// Only names ending in .dbf are replaced, and only while an ExactHooks object has set the exact
// path; any other name is opened as shapelib gives it.
SAFile openExact(const char* name, const char* access)
{
    if (endsWith(name, ".cpg"))
        return nullptr; // the language driver byte alone tells the code page
    return reinterpret_cast<SAFile>(
        BufferedFile::Open(exactPath && endsWith(name, ".dbf") ? *exactPath : name, access));
}

SAOffset readFile(void* data, SAOffset size, SAOffset count, SAFile handle)
{
    return file(handle)->read(data, size, count);
}

SAOffset writeFile(void* data, SAOffset size, SAOffset count, SAFile handle)
{
    return file(handle)->write(data, size, count);
}

SAOffset seekFile(SAFile handle, SAOffset offset, int whence)
{
    return static_cast<SAOffset>(file(handle)->seek(offset, whence));
}

SAOffset tellFile(SAFile handle)
{
    return file(handle)->tell();
}

int flushFile(SAFile handle)
{
    return file(handle)->flush();
}

// shapelib does not look at the result of a close, which writes out what is buffered: a
// failure is kept for File::close to report.
int closeFile(SAFile handle)
{
    // errno is used only when no shapelib message came first, so the first failure is the one
    // reported.
    const int result = file(handle)->close();
    if (result != 0 && shapelibError.empty())
        shapelibError = SystemReason(errno);
    return result;
}

// The hooks for one call, with the exact path set while it runs.
class ExactHooks {
public:
    // Starts from shapelib's default hooks, so any hook not set here keeps its default; clears the
    // message of an earlier call and publishes the address of `path`, which must outlive this
    // object.
    explicit ExactHooks(const std::string& path)
    {
        SASetupDefaultHooks(&hooks_);
        hooks_.FOpen = openExact;
        hooks_.FRead = readFile;
        hooks_.FWrite = writeFile;
        hooks_.FSeek = seekFile;
        hooks_.FTell = tellFile;
        hooks_.FFlush = flushFile;
        hooks_.FClose = closeFile;
        hooks_.Error = keepError;
        shapelibError.clear();
        exactPath = &path;
    }
    // Clearing the pointer keeps a later open outside any ExactHooks from using a path that may be
    // gone; copying is deleted so only one object clears it.
    ~ExactHooks() { exactPath = nullptr; }
    ExactHooks(const ExactHooks&) = delete;
    ExactHooks& operator=(const ExactHooks&) = delete;
    SAHooks* get() { return &hooks_; }

private:
    SAHooks hooks_;
};

std::string reason()
{
    // Callers set errno to 0 before the shapelib call, so a value left from earlier work is not
    // reported.
    if (!shapelibError.empty())
        return shapelibError;
    return errno ? SystemReason(errno) : "библиотека shapelib отказала";
}

std::uint32_t littleEndian(const unsigned char* bytes, int count)
{
    // Built from the last byte down, so bytes[0] is the lowest: {0x10, 0x02} with count 2 gives
    // 0x0210, that is 528.
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// The facts of the fixed file header, checked against the file's size.
struct Header {
    std::int64_t records = 0;
    std::uint32_t headerLength = 0;
    std::uint32_t recordLength = 0;
    unsigned char languageDriver = 0;
};

Header readHeader(const std::string& path)
{
    // Opened at the end so tellg gives the file's size, against which every length below is
    // checked.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        throw TableError(path + ": не удается открыть файл (" + SystemReason(errno) + ")");
    const auto size = static_cast<std::int64_t>(in.tellg());
    unsigned char h[32] = {};
    in.seekg(0);
    in.read(reinterpret_cast<char*>(h), sizeof h);
    const auto damaged = [&](const std::string& why) {
        return TableError(path + ": поврежден заголовок dBASE (" + why + ")");
    };
    if (in.gcount() < static_cast<std::streamsize>(sizeof h))
        throw damaged("файл короче заголовка");
    const unsigned version = h[0];
    if ((version & 0x07) != 3 && version != 0x30 && version != 0x31 && version != 0x32 && version != 0xF5)
        throw damaged("неизвестный байт версии " + std::to_string(version));
    // Record count from bytes 4 to 7, header length from bytes 8 and 9, record length from bytes
    // 10 and 11, language driver from byte 29.
    const Header header { littleEndian(h + 4, 4), littleEndian(h + 8, 2), littleEndian(h + 10, 2), h[29] };
    if (header.headerLength < 33 || header.headerLength > size)
        throw damaged("длина заголовка " + std::to_string(header.headerLength));
    if (header.recordLength < 1)
        throw damaged("длина записи 0");
    // records is int64_t, so the product and sum are done in 64 bits and a large count cannot wrap
    // before it is compared with the size.
    if (header.headerLength + header.records * header.recordLength > size)
        throw damaged(std::to_string(header.records) + " записей по " + std::to_string(header.recordLength)
            + " байт не помещаются в файл из " + std::to_string(size) + " байт");
    return header;
}

struct CloseDbf {
    void operator()(DBFHandle handle) const { DBFClose(handle); }
};

} // namespace

// Holds the shapelib handle so that DBFClose runs when it is reset or destroyed.
struct File::Handle {
    std::unique_ptr<DBFInfo, CloseDbf> dbf;
};

File::File(const std::string& path, const std::string& owner)
    : path_(path)
    , owner_(owner)
    , handle_(std::make_unique<Handle>())
{
}

File::~File() = default;

std::unique_ptr<File> File::Open(const std::string& path, bool writable)
{
    // The path is also the owner named in every message.
    std::unique_ptr<File> file(new File(path, path));
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        throw TableError(path + ": нет такого файла");
    const Header header = readHeader(path);
    // A writable open tries read-write first and falls back to read-only; a read-only open skips
    // the first pass. A pass is skipped once a handle exists, so at most one open succeeds.
    for (const char* access : { "rb+", "rb" }) {
        if (file->handle_->dbf || (!writable && access[2] == '+'))
            continue;
        errno = 0;
        // A fresh ExactHooks per attempt clears the message of the one before, so reason() after
        // the loop tells why the last attempt failed.
        ExactHooks hooks(path);
        file->handle_->dbf.reset(DBFOpenLL(path.c_str(), access, hooks.get()));
    }
    if (!file->handle_->dbf)
        throw TableError(path + ": поврежден заголовок dBASE (" + reason() + ")");
    file->readFields();
    if (file->fields_.empty())
        throw TableError(path + ": у таблицы нет полей");
    // The layout shapelib read must fill each record exactly, as the header says.
    if (file->recordLength_ != header.recordLength)
        throw TableError(path + ": поврежден заголовок dBASE (поля в " + std::to_string(file->recordLength_)
            + " байт в записях по " + std::to_string(header.recordLength) + " байт)");
    // 101 and 38 are the language drivers of code page 866; 201 (and anything else,
    // including none) is taken as Windows-1251, the page of this office's tables.
    file->cp866_ = header.languageDriver == 0x65 || header.languageDriver == 0x26;
    return file;
}

std::unique_ptr<File> File::Create(
    const std::string& path, const std::vector<Field>& fields, const std::string& shownAs)
{
    std::unique_ptr<File> file(new File(path, shownAs.empty() ? path : shownAs));
    {
        errno = 0;
        ExactHooks hooks(path);
        file->handle_->dbf.reset(DBFCreateLL(path.c_str(), "LDID/201", hooks.get()));
    }
    if (!file->handle_->dbf)
        throw TableError(file->owner_ + ": не удается создать (" + reason() + ")");
    // Fields are added in order; the first one shapelib refuses throws.
    for (const Field& field : fields)
        if (DBFAddNativeFieldType(file->handle_->dbf.get(), field.def.name.c_str(), field.nativeType,
                field.width, field.decimals)
            < 0)
            throw TableError(file->owner_ + ": не удается добавить поле \""
                + Cp1251ToUtf8(Cp1251View(field.def.name)) + "\" (" + reason() + ")");
    // Reading the fields back gives each Field its offset and the record length that append relies
    // on.
    file->readFields();
    return file;
}

void File::readFields()
{
    DBFHandle dbf = handle_->dbf.get();
    fields_.clear();
    // Offset 1 because byte 0 of each record is the deletion flag, which CurrentRecord::read
    // checks for '*'. Widths 10 and 8 give offsets 1 and 11 and a record length of 19.
    std::size_t offset = 1;
    const int count = DBFGetFieldCount(dbf);
    for (int i = 0; i < count; ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        DBFGetFieldInfo(dbf, i, name, &width, &decimals);
        Field field;
        field.nativeType = DBFGetNativeFieldType(dbf, i);
        field.width = width;
        field.decimals = decimals;
        field.offset = offset;
        field.def.name = name;
        field.def.size = width;
        // N and F fields without decimals are integers; native types other than N, F and D keep
        // the type a new Field starts with.
        if (field.nativeType == 'N' || field.nativeType == 'F')
            field.def.type = decimals == 0 ? FieldType::Integer : FieldType::Float;
        else if (field.nativeType == 'D')
            field.def.type = FieldType::Date;
        offset += static_cast<std::size_t>(width);
        fields_.push_back(field);
    }
    recordLength_ = offset;
}

std::int64_t File::recordCount() const
{
    return DBFGetRecordCount(handle_->dbf.get());
}

std::string_view File::record(std::int64_t index)
{
    // The message counts records from 1; index is below a count shapelib gave as int, so the cast
    // below keeps it.
    if (index < 0 || index >= recordCount())
        throw TableError(owner_ + ": нет записи " + std::to_string(index + 1));
    shapelibError.clear();
    const char* bytes = DBFReadTuple(handle_->dbf.get(), static_cast<int>(index));
    if (!bytes)
        throw TableError(
            owner_ + ", запись " + std::to_string(index + 1) + ": не удается прочитать (" + reason() + ")");
    return { bytes, recordLength_ };
}

void File::append(const std::vector<std::string>& values)
{
    // The tuple starts all blank, so the deletion flag is a blank and fields with no value, or
    // beyond the values given, stay blank; values are expected already fitted to their widths.
    tuple_.assign(recordLength_, ' ');
    for (std::size_t i = 0; i < fields_.size() && i < values.size(); ++i)
        tuple_.replace(fields_[i].offset, values[i].size(), values[i]);
    // Appending means writing at the index equal to the current count.
    const int index = DBFGetRecordCount(handle_->dbf.get());
    shapelibError.clear();
    errno = 0;
    // Records reach the file through a buffer: the bytes that failed may be earlier ones.
    if (!DBFWriteTuple(handle_->dbf.get(), index, tuple_.data()))
        throw IoError(owner_ + ", запись " + std::to_string(index + 1) + ": не удается записать файл ("
            + (errno ? SystemReason(errno) : reason()) + ")");
}

void File::setLastModified(Date date)
{
    const Ymd ymd = DateToYmd(date);
    // shapelib takes the year counted from 1900.
    DBFSetLastModifiedDate(handle_->dbf.get(), ymd.year - 1900, ymd.month, ymd.day);
}

void File::close()
{
    // Cleared first so only a failure of this close is reported; resetting the handle runs
    // DBFClose, whose writes and close go through the hooks into shapelibError.
    shapelibError.clear();
    errno = 0;
    handle_->dbf.reset();
    if (!shapelibError.empty())
        throw IoError(owner_ + ": не удается записать файл (" + shapelibError + ")");
}

} // namespace venqor::dbf

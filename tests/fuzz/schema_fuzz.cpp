// LoadSchema over arbitrary file contents, then FieldValue of every field it gave over the
// same bytes as a line.

#include "scan/ScanCSV.h"
#include "scan/Schema.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

using namespace venqor;

namespace {

// Aborts so that the fuzzer records any broken property as a crash.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Creates one temporary file per process with mkstemp and removes it at exit. The descriptor is
// closed at once because only the name is reused, and each input rewrites the file.
const std::string& schemaPath()
{
    static const std::string path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "venqor-schema-fuzz-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        check(fd >= 0);
        ::close(fd);
        std::atexit([] { std::remove(schemaPath().c_str()); });
        return pattern;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = schemaPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    check(file != nullptr);
    check(std::fwrite(data, 1, size, file) == size);
    check(std::fclose(file) == 0);

    // Static, so it keeps whatever the previous input's LoadSchema left and is run over again by
    // the next one.
    static TFieldList fields;
    LoadSchema(path, fields);
    check(fields.Count >= 0 && fields.Count <= MaxFieldCount);
    LineScanner line;
    // The same bytes are used as a data line, so the field offsets from the schema meet a line of
    // arbitrary length.
    line.SetLineBuf(std::string_view(reinterpret_cast<const char*>(data), size));
    for (int i = 0; i < fields.Count; ++i) {
        const TFieldItem& item = fields.Items[i];
        check(item.Name.Length <= MaxFieldNameLen);
        check(item.Kind == fkText || item.Kind == fkInteger || item.Kind == fkFloat || item.Kind == fkDate);
        const std::string_view value = FieldValue(line, fields, i).bytes();
        // A field value is either empty or a view lying wholly inside the line buffer, never past
        // LineLen.
        check(value.empty()
            || (value.data() >= line.LineBuf && value.data() + value.size() <= line.LineBuf + line.LineLen));
        // Looking a field up by its own name returns no later index, so a duplicated name resolves
        // to its first entry.
        check(FindField(fields, item.name()) <= i);
    }
    return 0;
}

#include "run/OutputFile.h"

#include "app/Settings.h"
#include "base/CodePage.h"
#include "base/Cp1251Literal.h"
#include "base/FieldText.h"
#include "base/FileNames.h"
#include "base/SystemReason.h"
#include "register/RegisterLocation.h"
#include "run/ProcessingRun.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace venqor {

namespace fs = std::filesystem;

namespace {

// The messages refusing a file of the program, each given in two places.
constexpr Cp1251View SameAsSchema = "Файл результата совпадает с файлом схемы "_w;
constexpr Cp1251View SameAsSettings = "Файл результата совпадает с файлом настроек "_w;
constexpr Cp1251View SameAsAnkt = "Файл результата совпадает с таблицей ANKT "_w;
constexpr Cp1251View SameAsRegister = "Файл результата совпадает с реестром NUMS "_w;

Cp1251String named(Cp1251View what, const fs::path& file)
{
    return what + InQuotes(PathToCp1251(file));
}

struct Guarded {
    fs::path file;
    Cp1251String message; // shown when the output is this file
};

// The files a run reads and the program's own files, with the message that refuses each.
std::vector<Guarded> guardedFiles(const TMainState& state)
{
    TMainState copy = state;
    const fs::path schema = SchemaPath(copy); // which notes the schema name in the copy only
    std::vector<Guarded> files = {
        { state.dataFile, Cp1251String("Файл результата совпадает с исходным файлом"_w) },
        { schema, named(SameAsSchema, schema) },
        { SettingsPath(state), named(SameAsSettings, SettingsPath(state)) },
        { state.ProgramDir / "ANKT.DB", named(SameAsAnkt, state.ProgramDir / "ANKT.DB") },
    };
    TMainState saved = DefaultMainState(ProgramPlaces(state.SchemaDirs, state.ProgramDir));
    ReadSettings(saved);
    for (const std::string& location : { state.registerLocation, saved.registerLocation })
        if (const auto file = RegisterFile(location))
            files.push_back({ *file, named(SameAsRegister, *file) });
    return files;
}

// A file named as one of the program's own files wherever it is (the register NUMS.DB,
// ANKT.DB and venqor.ini of another program directory); the message refusing it.
std::optional<Cp1251String> ownFileName(const fs::path& file)
{
    const std::string name = file.filename().string();
    if (SameName(name, "NUMS.DB"))
        return named(SameAsRegister, file);
    if (SameName(name, "ANKT.DB"))
        return named(SameAsAnkt, file);
    if (SameName(name, "venqor.ini"))
        return named(SameAsSettings, file);
    return std::nullopt;
}

// A schema file where the program looks for schema files, by its name alone.
bool isSchemaFile(const fs::path& file, const TMainState& state)
{
    const std::string extension = file.extension().string();
    if (!SameName(extension, ".SCH"))
        return false;
    for (const fs::path& dir : state.SchemaDirs)
        if (SameFile(file, dir / file.filename()))
            return true;
    return false;
}

// A file nobody may write: no write permission, or no write bit at all (which binds the
// administrator too).
bool readOnly(const fs::path& file)
{
    struct stat st { };
    return ::access(file.c_str(), W_OK) != 0 || (::stat(file.c_str(), &st) == 0 && (st.st_mode & 0222) == 0);
}

// A name of the system's device directory, or of an existing character device elsewhere.
bool isDevice(const fs::path& file)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec).lexically_normal();
    auto part = absolute.begin();
    if (part != absolute.end() && ++part != absolute.end() && *part == "dev")
        return true;
    struct stat st { };
    return ::stat(file.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

} // namespace

std::optional<Cp1251String> OutputProblem(
    const fs::path& output, const TMainState& state, std::span<const fs::path> others)
{
    if (output.empty())
        return Cp1251String("Не задан файл результата"_w);
    std::error_code ec;
    const fs::file_status status = fs::status(output, ec);
    if (fs::is_directory(status))
        return named("Файл результата является папкой: "_w, output);
    for (const Guarded& guarded : guardedFiles(state))
        if (SameFile(output, guarded.file))
            return guarded.message;
    for (const fs::path& other : others)
        if (!other.empty() && SameFile(output, other))
            return named("Файл результата назван дважды: "_w, output);
    if (fs::exists(status) && !fs::is_regular_file(status))
        return std::nullopt; // a device or a pipe, written directly
    if (isSchemaFile(output, state))
        return named(SameAsSchema, output);
    const fs::path target = fs::exists(status) ? fs::canonical(output, ec) : output;
    if (const auto problem = ownFileName(target))
        return problem;
    const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (!fs::is_directory(directory, ec))
        return named("Нет папки для файла результата: "_w, directory);
    if (::access(directory.c_str(), W_OK | X_OK) != 0)
        return named("Нет права записи в папку файла результата: "_w, directory);
    if (fs::exists(status) && readOnly(output))
        return named("Файл результата защищён от записи: "_w, output);
    return std::nullopt;
}

std::optional<Cp1251String> PrinterPortProblem(const fs::path& port, const TMainState& state)
{
    if (port.empty() || !isDevice(port))
        return OutputProblem(port, state);
    // Opened without waiting for the printer and closed at once: the print opens it again.
    const int fd = ::open(port.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return OutputProblem(port, state);
    }
    const Cp1251String reason = Utf8ToCp1251(SystemReason(errno));
    return "Порт принтера "_w + InQuotes(PathToCp1251(port)) + " не открывается: "_w + reason;
}

} // namespace venqor

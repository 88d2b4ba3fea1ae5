/*
 * Resolves file names the way case-insensitive table engines do, matching names that differ only
 * in Latin case. It also checks that a program file, when present, is a regular file.
 */
#include "base/FileNames.h"

#include "base/Errors.h"
#include "base/FieldText.h"

#include <string>

namespace venqor {

namespace fs = std::filesystem;

fs::path FileInAnyLatinCase(const fs::path& directory, const fs::path& name)
{
    const fs::path exact = directory / name;
    std::error_code ec;
    if (fs::exists(exact, ec))
        return exact;
    // If listing fails, ec is set and the loop does nothing, so the exact name is returned; an
    // empty directory means the current one.
    for (const auto& entry : fs::directory_iterator(directory.empty() ? "." : directory, ec))
        if (SameName(entry.path().filename().string(), name.string()))
            return directory / entry.path().filename();
    return exact;
}

bool SameFile(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    if (fs::equivalent(a, b, ec))
        return true;
    // A bare name lies in the current directory, so its parent is taken as ".".
    const fs::path dirA = a.has_parent_path() ? a.parent_path() : ".";
    const fs::path dirB = b.has_parent_path() ? b.parent_path() : ".";
    return SameName(a.filename().string(), b.filename().string()) && fs::equivalent(dirA, dirB, ec);
}

void RequireRegularFile(const fs::path& path, std::string_view action)
{
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::exists(status) && !fs::is_regular_file(status))
        throw IoError(std::string(action) + " \"" + path.string() + "\": это не обычный файл");
}

} // namespace venqor

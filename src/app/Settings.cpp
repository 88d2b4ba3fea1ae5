/*
 * Reads and writes the Init section of venqor.ini through SimpleIni in byte mode, so Windows-1251
 * values pass through unchanged. One key table gives each key's default, how its text goes into
 * the state and how it is written back. ReadSettings and WriteSettings both walk that table in
 * order, so a new key needs only a new row. Writing merges into any existing file and turns line
 * ends into CR LF before the new file is committed.
 */
#include "app/Settings.h"

#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include "app/PostCodes.h"
#include "base/CodePage.h"
#include "base/Cp1251Literal.h"
#include "base/FileNames.h"
#include "scan/TextFile.h"

#include <filesystem>

namespace venqor {

namespace {

// Every key lives in this one section. Other sections of an existing file are only carried through
// when it is written.
constexpr const char* Section = "Init";

#ifdef _WIN32
constexpr Cp1251View DefaultPrinterPort("LPT1");
#else
constexpr Cp1251View DefaultPrinterPort("/dev/lp0");
#endif

// One row per key: its default and how it is read into and written from the state. The
// file's values are Windows-1251.
struct SettingKey {
    // The key name inside the Init section.
    const char* key;
    // Takes the state so that a default could depend on it; each default shown here is a constant.
    Cp1251String (*defaultValue)(const TMainState&);
    void (*read)(TMainState&, Cp1251String value);
    Cp1251String (*write)(const TMainState&);
};

bool isYes(Cp1251View v)
{
    // Only the first byte counts: 1, Y or y means yes. So "Yes" and "1abc" are true, and an empty
    // value, "0" or "no" is false.
    return !v.empty() && (v[0] == '1' || v[0] == 'Y' || v[0] == 'y');
}

// Location and name keys are converted between Windows-1251 and the UTF-8 or path form held in the
// state. The SQL texts and postal codes keep their bytes unchanged.
const SettingKey Keys[] = {
    { "NUMS", [](const TMainState&) { return Cp1251String(); },
        [](TMainState& s, Cp1251String v) { s.registerLocation = Cp1251ToUtf8(v); },
        [](const TMainState& s) { return Utf8ToCp1251(s.registerLocation); } },
    { "LgotName", [](const TMainState&) { return Cp1251String(); },
        [](TMainState& s, Cp1251String v) { s.dataFile = Cp1251ToPath(v); },
        [](const TMainState& s) { return PathToCp1251(s.dataFile); } },
    // The SQL texts go to the register as the file writes them.
    { "SQL1", [](const TMainState&) { return Cp1251String("SELECT * FROM NUMS WHERE NUM=:NUM"_w); },
        [](TMainState& s, Cp1251String v) { s.Sql1Text = std::move(v).bytes(); },
        [](const TMainState& s) { return Cp1251String(s.Sql1Text); } },
    { "SQL2",
        [](const TMainState&) {
            return Cp1251String(
                "SELECT * FROM NUMS WHERE FAM=:FAM AND NAM=:NAM AND OTCH=:OTCH AND BIRTH=:BIRTH"_w);
        },
        [](TMainState& s, Cp1251String v) { s.Sql2Text = std::move(v).bytes(); },
        [](const TMainState& s) { return Cp1251String(s.Sql2Text); } },
    { "Query", [](const TMainState&) { return Cp1251String("0"_w); },
        [](TMainState& s, Cp1251String v) { s.UseQuery = isYes(v); },
        [](const TMainState& s) { return Cp1251String(s.UseQuery ? "1"_w : "0"_w); } },
    { "PrinterPort", [](const TMainState&) { return Cp1251String(DefaultPrinterPort); },
        [](TMainState& s, Cp1251String v) { s.PrinterPort = Cp1251ToUtf8(v); },
        [](const TMainState& s) { return Utf8ToCp1251(s.PrinterPort); } },
    { "LastDir", [](const TMainState&) { return Cp1251String(); },
        [](TMainState& s, Cp1251String v) { s.LastDir = Cp1251ToPath(v); },
        [](const TMainState& s) { return PathToCp1251(s.LastDir); } },
    { "PostCodeFrom", [](const TMainState&) { return Cp1251Number(DefaultPostCodes.first); },
        [](TMainState& s, Cp1251String v) { s.PostCodeFrom = std::move(v); },
        [](const TMainState& s) { return s.PostCodeFrom; } },
    { "PostCodeTo", [](const TMainState&) { return Cp1251Number(DefaultPostCodes.last); },
        [](TMainState& s, Cp1251String v) { s.PostCodeTo = std::move(v); },
        [](const TMainState& s) { return s.PostCodeTo; } },
};

// Windows-1251 bytes as they are, one value per key, key=value without blanks.
void configure(CSimpleIniA& ini)
{
    ini.SetUnicode(false);
    ini.SetMultiKey(false);
    ini.SetSpaces(false);
}

} // namespace

std::filesystem::path SettingsPath(const TMainState& state)
{
    return state.ProgramDir / "venqor.ini";
}

void ReadSettings(TMainState& state)
{
    const std::filesystem::path path = SettingsPath(state);
    RequireRegularFile(path, "не удается прочитать");
    CSimpleIniA ini;
    configure(ini);
    // When the load fails, every key takes its default instead of the read throwing.
    const bool loaded = ini.LoadFile(path.c_str()) == SI_OK;
    for (const SettingKey& k : Keys) {
        // The default is also GetValue's fallback, so a loaded file that lacks the section or the
        // key gives the same value.
        const Cp1251String fallback = k.defaultValue(state);
        // The Cp1251String is built from GetValue's pointer before fallback is destroyed at the
        // end of the loop body.
        k.read(
            state, loaded ? Cp1251String(ini.GetValue(Section, k.key, fallback.bytes().c_str())) : fallback);
    }
}

void WriteSettings(const TMainState& state)
{
    const std::filesystem::path path = SettingsPath(state);
    RequireRegularFile(path, "не удается записать");
    CSimpleIniA ini;
    configure(ini);
    // A failed load, for example when no file exists yet, is ignored, and the keys are written
    // into an empty document.
    ini.LoadFile(path.c_str()); // keep the rest of an existing file
    for (const SettingKey& k : Keys)
        ini.SetValue(Section, k.key, k.write(state).bytes().c_str());
    std::string text;
    ini.Save(text);
    // Windows line ends, as the office's other programs expect of an INI file; the file is
    // replaced only by a complete new one.
    OutTextFile out(path);
    // Each LF gets a CR written before it, so "Query=1\n" is written as "Query=1\r\n".
    for (const char c : text) {
        if (c == '\n')
            out.Write('\r');
        out.Write(c);
    }
    // Commit is the last step, after every byte has gone through Write.
    out.Commit();
}

} // namespace venqor

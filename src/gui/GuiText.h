#pragma once

#include "base/Cp1251String.h"

#include <QString>

#include <exception>
#include <filesystem>

namespace venqor::gui {

// The edge between the program's Windows-1251 texts and the widgets' QString.
QString FromCp1251(Cp1251View text);
Cp1251String ToCp1251(const QString& text);

// File names stay as the system spells them: a widget's text becomes the bytes the system
// expects, and back.
std::filesystem::path ToPath(const QString& text);
QString FromPath(const std::filesystem::path& path);

// The message of a failure for a message box: every failure's message is UTF-8 (a text of
// the program or the data quoted in one is converted where it is thrown).
QString FailureText(const std::exception& failure);

} // namespace venqor::gui

#pragma once

#include "base/Cp1251String.h"
#include "scan/FldLists.h"

#include <string>
#include <string_view>

namespace venqor {

struct LineScanner;

// Reads the schema file at `path` into `fields`: one field per FIELD line, Fixed from the
// FILETYPE line and Cyrillic from the CHARSET line, with a tokenizer of its own. A file that
// cannot be read raises IoError naming it and leaves `fields` empty.
void LoadSchema(const std::string& path, TFieldList& fields);

// The text of field i (0..Count-1) of the current line of `line`, trailing bytes <= 32
// removed. A view into its LineBuf, valid until LineBuf changes.
Cp1251View FieldValue(const LineScanner& line, const TFieldList& fields, int i);

// Field i of the current line, as FieldValue gives it, cut to `length` characters, into
// `target`, whose buffer is reused from line to line.
void TakeFieldValue(
    Cp1251String& target, const LineScanner& line, const TFieldList& fields, int i, std::size_t length);

// A year-first date text (yyyy?mm?dd, separators not looked at) as dd.mm.yyyy; empty for
// an empty or blank text.
std::string YmdToDmy(std::string_view src);

} // namespace venqor

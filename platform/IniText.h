// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// The INI text of a settings file: one "[General]" section of key=value
// lines, strings in double quotes. QSettings reads what iniQuoted() writes.
using IniValues = std::map<std::string, std::string, std::less<>>;

// `text` in double quotes, with \" \\ \n \r \t and \xHH (always two hex
// digits) for the characters that need them.
std::string iniQuoted(std::string_view text);

// The keys of the general section (the [General] section or the lines before
// any section) with their values, quotes and escapes undone; keys of other
// sections are skipped, and so are values the store never writes (lists with
// an unquoted comma, @-variants). Empty lines and lines starting with ';' or
// '#' are comments. Nothing when the text is not INI: a line that is neither
// a comment, a section header nor key=value, an unterminated section header
// or quoted string, or an unknown escape.
std::optional<IniValues> parseIniText(std::string_view text);

// SPDX-License-Identifier: MIT
#include "IniText.h"

#include <cstdio>

namespace {

// Only spaces and tabs are trimmed, and an all-blank line becomes empty.
std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Accepts hex digits in either case and returns -1 for anything else.
int hexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// The text between the quotes of `value`, which starts with '"'; nothing
// when the quote is not closed, an escape is unknown or text follows it.
std::optional<std::string> unquoted(std::string_view value)
{
    std::string out;
    // Starts just past the opening quote; the loop stops at the first closing quote that is not
    // escaped.
    std::size_t i = 1;
    for (; i < value.size() && value[i] != '"'; ++i) {
        if (value[i] != '\\') {
            out += value[i];
            continue;
        }
        // A backslash as the last character leaves the escape unfinished.
        if (++i == value.size())
            return std::nullopt;
        switch (value[i]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
            // Both digits must exist and be hex, so \x followed by a single digit fails; \x1f
            // gives 1 * 16 + 15 = 31.
            const int high = i + 2 < value.size() ? hexDigit(value[i + 1]) : -1;
            const int low = high >= 0 ? hexDigit(value[i + 2]) : -1;
            if (low < 0)
                return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            // Skips both digits; the loop's ++i then moves past the second one.
            i += 2;
            break;
        }
        default: return std::nullopt;
        }
    }
    // Reaching the end means there is no closing quote, and after the quote only blanks may
    // follow, so a comment after a quoted value fails the whole parse.
    if (i == value.size() || !trimmed(value.substr(i + 1)).empty())
        return std::nullopt;
    return out;
}

}  // namespace

std::string iniQuoted(std::string_view text)
{
    std::string out = "\"";
    // Bytes are read as unsigned, so bytes of 0x80 and above pass through as they are rather than
    // counting as control bytes.
    for (unsigned char ch : text) {
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Other control bytes get two lower-case hex digits, which unquoted() reads back: byte
            // 31 becomes \x1f.
            if (ch < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02x", ch);
                out += escape;
            } else {
                out += static_cast<char>(ch);
            }
        }
    }
    out += '"';
    return out;
}

std::optional<IniValues> parseIniText(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    IniValues values;
    // Keys that come before any section header belong to General.
    bool general = true;
    while (!text.empty()) {
        // A CR LF ending splits into the line and an empty one, and the empty one is skipped.
        const auto end = text.find_first_of("\r\n");
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        // Comments are recognised only at the start of a line.
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                return std::nullopt;
            // The name is compared after trimming and case-sensitively, so [ General ] counts and
            // [general] does not.
            general = trimmed(line.substr(1, line.size() - 2)) == "General";
            continue;
        }
        const auto equals = line.find('=');
        // A line with no '=' or with an empty key fails the whole text, even inside a section that
        // is ignored.
        if (equals == std::string_view::npos || equals == 0)
            return std::nullopt;
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        std::optional<std::string> parsed;
        if (value.starts_with('"')) {
            parsed = unquoted(value);
            if (!parsed)
                return std::nullopt;
        } else if (value.find(',') == std::string_view::npos && !value.starts_with('@')) {
            parsed = std::string(value);
        }
        // Keys from other sections are checked but dropped, and a later line for the same key
        // replaces the earlier one.
        if (general && parsed)
            values.insert_or_assign(std::string(key), std::move(*parsed));
    }
    return values;
}

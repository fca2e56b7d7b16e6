// SPDX-License-Identifier: MIT
#include "FramePattern.h"

#include <string>

namespace {

// Wider than the 10 digits of any frame number, and short enough that no
// name grows by more than a few bytes.
constexpr unsigned kMaxWidth = 20;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// A %% pair is skipped as a whole, so "a%%d" is no pattern. "%06d" is one, but "50%.png" is not,
// because its % is followed by neither digits nor d.
bool FramePattern::looksLikePattern(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        std::size_t j = i + 1;
        if (j < text.size() && text[j] == '%') {
            i = j;
            continue;
        }
        while (j < text.size() && isDigit(text[j]))
            ++j;
        if (j < text.size() && text[j] == 'd')
            return true;
    }
    return false;
}

std::optional<FramePattern> FramePattern::parse(std::string_view text, std::string& why)
{
    FramePattern pattern;
    bool converted = false;
    // Text before the conversion goes to before_, and part switches to after_ once the conversion
    // is read.
    std::string* part = &pattern.before_;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            part->push_back(text[i]);
            continue;
        }
        std::size_t j = i + 1;
        if (j < text.size() && text[j] == '%') {
            part->push_back('%');
            i = j;
            continue;
        }
        // A leading 0 is skipped and adds nothing to the width, so "%0d" gets width 0.
        if (j < text.size() && text[j] == '0')
            ++j;
        unsigned width = 0;
        // The loop stops as soon as the width passes 20, so a long run of digits cannot overflow
        // it. For "%123d", width goes 1, 12, 123, and then stops with an error.
        while (j < text.size() && isDigit(text[j]) && width <= kMaxWidth)
            width = width * 10 + static_cast<unsigned>(text[j++] - '0');
        if (width > kMaxWidth) {
            why = "a frame number's width is at most " + std::to_string(kMaxWidth) + " digits";
            return std::nullopt;
        }
        if (j >= text.size() || text[j] != 'd') {
            // The quote includes the character that is not d when there is one: "%5x" quotes
            // "%5x", while a pattern that ends in "%5" quotes "%5".
            why = "'" + std::string(text.substr(i, j < text.size() ? j - i + 1 : j - i)) +
                  "' is no conversion a frame number takes";
            return std::nullopt;
        }
        if (converted) {
            why = "it has more than one conversion";
            return std::nullopt;
        }
        converted = true;
        pattern.width_ = width;
        part = &pattern.after_;
        // Setting i to j makes the loop go on past the 'd'.
        i = j;
    }
    if (!converted) {
        why = "it has no conversion for the frame number";
        return std::nullopt;
    }
    return pattern;
}

std::string FramePattern::name(std::uint32_t frame) const
{
    const std::string digits = std::to_string(frame);
    std::string name = before_;
    // Padding only lengthens a number; it never cuts one. With width 3, frame 7 gives "007", but
    // frame 12345 stays "12345".
    if (digits.size() < width_)
        name.append(width_ - digits.size(), '0');
    return name + digits + after_;
}

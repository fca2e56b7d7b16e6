// SPDX-License-Identifier: MIT
#include "XscreensaverList.h"

#include "OutputFile.h"
#include "SmallFile.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <vector>

namespace {

// xscreensaver's own hack directory on Debian: the daemon puts it in front
// of $PATH for the hacks it runs.
constexpr const char* kHackDirectory = "/usr/libexec/xscreensaver";

// Far beyond any ~/.xscreensaver (a full one is about 20 KB).
constexpr std::size_t kLargestFile = 4 << 20;

// Carriage return counts as space, so a file with CR LF line ends still trims to its last visible
// character and a continuing backslash is still seen.
constexpr std::string_view kSpace = " \t\r";

// Empty when the text is all space; otherwise the view from the first to the last character
// outside kSpace.
std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

struct Lines {
    std::vector<std::string> lines;  // without their newlines
};

// Cuts at each newline: "a\n\nb\n" gives "a", "" and "b", with no empty line after the final
// newline, and empty text gives no lines. joined puts a newline after every line, so text split
// and joined again ends in exactly one newline even if it had none.
Lines splitLines(std::string_view text)
{
    Lines split;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        split.lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return split;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    return text;
}

// The separator "\n" ends in n, so a line ending "a \n" ends the resource while "a \n\" goes on to
// the next line.
bool continues(std::string_view line)
{
    const std::string_view text = trimmed(line);
    return !text.empty() && text.back() == '\\';
}

// The lines [first, last] of the programs resource, and where its value
// starts on the first.
struct Resource {
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t valueStart = 0;
};

// The last programs resource of a resource file ("programs:" in the user's
// file, "*programs:" in the system's); the last one is the one that holds.
std::optional<Resource> findPrograms(const std::vector<std::string>& lines)
{
    std::optional<Resource> found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = trimmed(lines[i]);
        const auto colon = line.find(':');
        // Lines starting with ! or # are comments. The name before the colon must be "programs"
        // itself or end in ".programs" or "*programs", so "*programs" matches and "myprograms"
        // does not.
        if (!line.empty() && line.front() != '!' && line.front() != '#' && colon != std::string_view::npos) {
            const std::string_view name = trimmed(line.substr(0, colon));
            const std::string_view word = "programs";
            if (name.ends_with(word) && (name.size() == word.size() || name[name.size() - word.size() - 1] == '.' ||
                                         name[name.size() - word.size() - 1] == '*')) {
                Resource resource;
                resource.first = i;
                // Measured in the untrimmed line, so space before the name does not shift where
                // the value starts.
                resource.valueStart = lines[i].find(':') + 1;
                found = resource;
            }
        }
        // A resource's continuation lines are not resources of their own.
        const std::size_t start = i;
        // Every line, matched or not, takes its continuations along, and the loop's own ++i then
        // steps past the last of them, so a continuation line holding a colon is never taken for a
        // new resource.
        while (i + 1 < lines.size() && continues(lines[i]))
            ++i;
        // Only the resource that starts on this line gets its end; a single-line resource ends
        // where it starts.
        if (found && found->first == start)
            found->last = i;
    }
    return found;
}

// One hack of the list: [-] [VISUAL:] ["Label"] COMMAND.
struct Hack {
    bool disabled = false;
    std::string_view command;
};

Hack parseHack(std::string_view text)
{
    Hack hack;
    text = trimmed(text);
    // Example: `- GL: "Label" tesmora --root` gives disabled and the command "tesmora --root": the
    // dash goes first, then the loop drops the visual and the quoted label in whatever order they
    // come.
    if (!text.empty() && text.front() == '-') {
        hack.disabled = true;
        text = trimmed(text.substr(1));
    }
    for (;;) {
        if (!text.empty() && text.front() == '"') {
            const auto close = text.find('"', 1);
            // An unclosed quote leaves no command, and hacksOf then drops the hack.
            text = close == std::string_view::npos ? std::string_view() : trimmed(text.substr(close + 1));
            continue;
        }
        std::size_t word = 0;
        while (word < text.size() && (std::isalnum(static_cast<unsigned char>(text[word])) || text[word] == '-' ||
                                      text[word] == '_'))
            ++word;
        // A word is taken for a visual only when the colon follows it directly.
        if (word > 0 && word < text.size() && text[word] == ':') {
            text = trimmed(text.substr(word + 1));
            continue;
        }
        break;
    }
    hack.command = text;
    return hack;
}

// The program a hack's command runs, by its file name: "tesmora" for
// "/usr/libexec/xscreensaver/tesmora --root" too.
std::string_view programOf(std::string_view command)
{
    std::string_view word;
    // A quoted command names the program between the quotes, spaces included, or the rest of the
    // command when the closing quote is missing. Example: "'/opt/x y/tesmora' --root" gives
    // "tesmora".
    if (!command.empty() && (command.front() == '\'' || command.front() == '"')) {
        const auto close = command.find(command.front(), 1);
        word = command.substr(1, close == std::string_view::npos ? close : close - 1);
    } else {
        word = command.substr(0, command.find_first_of(kSpace));
    }
    const auto slash = word.rfind('/');
    return slash == std::string_view::npos ? word : word.substr(slash + 1);
}

// The hacks of the resource's value, which runs over its lines, each line
// but the last ending in a backslash.
std::vector<Hack> hacksOf(const std::vector<std::string>& lines, const Resource& resource, std::string* storage)
{
    // The returned hacks are views into this string, so the caller's storage must outlive them and
    // must not change while they are used.
    std::string& value = *storage;
    for (std::size_t i = resource.first; i <= resource.last; ++i) {
        std::string_view line = lines[i];
        if (i == resource.first)
            line = line.substr(resource.valueStart);
        if (continues(line)) {
            // Space before the backslash goes with it, so "a \n \" gives "a \n".
            line = line.substr(0, line.find_last_not_of(kSpace) + 1);
            line.remove_suffix(1);  // the continuing backslash
        }
        value += line;
    }
    std::vector<Hack> hacks;
    std::size_t start = 0;
    for (;;) {
        // Hacks are split at the two characters backslash and n, not at newlines. Example:
        // "programs: a \n\" and "\tb \n" join to " a \n\tb \n", giving " a ", "\tb " and an empty
        // last piece that is skipped.
        const std::size_t end = std::min(value.find("\\n", start), value.size());
        const Hack hack = parseHack(std::string_view(value).substr(start, end - start));
        if (!hack.command.empty())
            hacks.push_back(hack);
        if (end >= value.size())
            break;
        start = end + 2;
    }
    return hacks;
}

// The resource's lines with one more hack at the end. The line that ended
// the list now continues it, with the separator "\n" where it had none.
std::vector<std::string> withHackAdded(const std::vector<std::string>& lines, const Resource& resource,
                                       const std::string& entry)
{
    std::vector<std::string> result(lines.begin() + static_cast<std::ptrdiff_t>(resource.first),
                                    lines.begin() + static_cast<std::ptrdiff_t>(resource.last) + 1);
    std::string& end = result.back();
    // On a single-line resource only the part after the colon counts, so a bare "programs:" has an
    // empty value.
    const std::string_view value =
        trimmed(resource.first == resource.last ? std::string_view(end).substr(resource.valueStart) : end);
    // The new line ends in the separator and no backslash, so it closes the list.
    const std::string added = "\t\t\t\t" + entry + "\t\t\t    \\n";
    if (value.empty() && resource.first != resource.last) {
        // A blank line closes the list: the new hack goes before it.
        result.insert(result.end() - 1, added);
        return result;
    }
    // Examples: a last line "\tb" becomes "\tb \n\", "\tb \n" becomes "\tb \n\", and a bare
    // "programs:" becomes "programs:\t\"; each then continues into the new hack.
    if (value.empty())
        end += "\t\\";
    else if (value.ends_with("\\n"))
        end += "\\";
    else if (!value.ends_with('\\'))  // a file's last line may continue into nothing
        end += " \\n\\";
    result.push_back(added);
    return result;
}

}  // namespace

ListingEdit listTesmora(std::optional<std::string_view> userText, std::optional<std::string_view> systemText,
                        std::string_view command)
{
    ListingEdit edit;
    const std::string entry = "GL: " + std::string(command);
    const Lines user = splitLines(userText.value_or(std::string_view()));
    const std::optional<Resource> own = findPrograms(user.lines);
    std::string storage;
    if (own) {
        const std::vector<Hack> hacks = hacksOf(user.lines, *own, &storage);
        for (std::size_t i = 0; i < hacks.size(); ++i)
            if (programOf(hacks[i].command) == "tesmora") {
                edit.alreadyListed = true;
                edit.disabled = hacks[i].disabled;
                edit.position = i + 1;
                edit.hacks = hacks.size();
                return edit;
            }
        // The rebuilt file is the lines before the resource, the resource with the hack added and
        // the lines after it, all unchanged.
        std::vector<std::string> lines(user.lines.begin(), user.lines.begin() + static_cast<std::ptrdiff_t>(own->first));
        for (std::string& line : withHackAdded(user.lines, *own, entry))
            lines.push_back(std::move(line));
        lines.insert(lines.end(), user.lines.begin() + static_cast<std::ptrdiff_t>(own->last) + 1, user.lines.end());
        edit.text = joined(lines);
        edit.position = edit.hacks = hacks.size() + 1;
        return edit;
    }

    // No list of the user's own: xscreensaver runs the system's, which is
    // where the new list starts from.
    edit.fromSystemList = true;
    std::vector<std::string> programs;
    const Lines system = splitLines(systemText.value_or(std::string_view()));
    if (const std::optional<Resource> theirs = findPrograms(system.lines)) {
        Resource resource = *theirs;
        // The system's name, such as "*programs", becomes plain "programs" while the value on its
        // first line is kept, so valueStart moves to just after the new colon.
        std::string header = "programs:" + system.lines[resource.first].substr(resource.valueStart);
        std::vector<std::string> lines = system.lines;
        lines[resource.first] = header;
        resource.valueStart = std::string_view("programs:").size();
        edit.hacks = hacksOf(lines, resource, &storage).size();
        programs = withHackAdded(lines, resource, entry);
    } else {
        Resource resource;
        resource.valueStart = std::string_view("programs:").size();
        // With no list to start from, the resource becomes "programs:\t\" followed by tesmora's
        // line, hack 1 of 1.
        programs = withHackAdded({"programs:"}, resource, entry);
    }
    // hacks counted the list before the addition; the increment makes it the count after, and the
    // new hack is the last.
    edit.position = ++edit.hacks;
    edit.text = joined(user.lines);
    // A blank line separates the user's other lines from the new resource.
    if (!edit.text.empty())
        edit.text += '\n';
    edit.text += joined(programs);
    return edit;
}

namespace {

// Writes `text` over `path` in one rename, with `mode` when given; the
// system's reason when it could not.
std::string writeWhole(const std::string& path, const std::string& text, std::optional<unsigned> mode)
{
    OutputFile file;
    if (!file.open(path, OutputFile::Accept::RegularFile))
        return file.error();
    if (mode)
        file.setMode(*mode);
    if (!file.write(text) || !file.commit())
        return file.error();
    return {};
}

}  // namespace

ListingOutcome addToXscreensaver(const XscreensaverPlaces& places)
{
    ListingOutcome outcome;
    const SmallFile userFile = readSmallFile(places.userFile, kLargestFile, "xscreensaver file");
    const std::optional<std::string>& user = userFile.text;
    if (!userFile.error.empty()) {
        outcome.message = "cannot read " + places.userFile + " (" + userFile.error + "); it is left as it is";
        return outcome;
    }
    std::optional<std::string> system;
    // The system's list is read only when the user has no file at all; failing to read it means
    // nothing is written.
    if (!user) {
        SmallFile systemFile = readSmallFile(places.systemFile, kLargestFile, "xscreensaver file");
        if (!systemFile.error.empty()) {
            outcome.message = "cannot read xscreensaver's list in " + places.systemFile + " (" + systemFile.error +
                              "); nothing was written";
            return outcome;
        }
        system = std::move(systemFile.text);
    }
    const ListingEdit edit = listTesmora(user, system, places.command);
    const std::string where = " as hack " + std::to_string(edit.position) + " of " + std::to_string(edit.hacks);
    // Already listed counts as success, with nothing written.
    if (edit.alreadyListed) {
        outcome.status = 0;
        outcome.message = places.userFile + " lists tesmora already" + where +
                          (edit.disabled ? ", disabled: enable it in xscreensaver-settings" : "") + "; nothing changed";
        return outcome;
    }

    std::string kept;
    if (user) {
        // The copy is as private as the file it keeps.
        if (const std::string why = writeWhole(places.userFile + ".bak", *user, userFile.mode); !why.empty()) {
            outcome.message = "cannot keep a copy of " + places.userFile + " in " + places.userFile + ".bak (" + why +
                              "); nothing changed";
            return outcome;
        }
        kept = "; the old file is kept as " + places.userFile + ".bak";
    }
    if (const std::string why = writeWhole(places.userFile, edit.text, std::nullopt); !why.empty()) {
        outcome.message = "cannot write " + places.userFile + " (" + why + "); it is left as it is";
        return outcome;
    }
    outcome.status = 0;
    std::string from;
    if (edit.fromSystemList)
        from = system ? " after the " + std::to_string(edit.hacks - 1) + " hacks of " + places.systemFile
                      : " (" + places.systemFile + " lists no hacks)";
    outcome.message = "added \"GL: " + places.command + "\" to the programs of " + places.userFile + where + from +
                      kept + ". xscreensaver-settings lists it as Tesmora; xscreensaver-command -select " +
                      std::to_string(edit.position) + " shows it now";
    return outcome;
}

std::string hackCommand(const std::string& program, const char* path)
{
    namespace fs = std::filesystem;
    std::error_code unknown;
    const fs::path self = fs::canonical(program, unknown);
    // The hack directory is searched before PATH, as the daemon does; only absolute PATH entries
    // are kept, so empty and relative ones are skipped.
    std::vector<std::string> directories{kHackDirectory};
    for (std::string_view rest = path ? path : ""; !rest.empty();) {
        const auto colon = rest.find(':');
        const std::string_view directory = rest.substr(0, colon);
        if (!directory.empty() && directory.front() == '/')
            directories.emplace_back(directory);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    for (const std::string& directory : directories) {
        const fs::path candidate = fs::path(directory) / "tesmora";
        if (::access(candidate.c_str(), X_OK) != 0)
            continue;
        // The first one found is the one that runs, whichever it is.
        std::error_code failed;
        // The short command is returned only when the first executable tesmora found resolves to
        // this same program; when this program's own path could not be resolved, the full form is
        // always used.
        if (!unknown && fs::canonical(candidate, failed) == self && !failed)
            return "tesmora --root";
        break;
    }
    // The program as given when its canonical path could not be found.
    std::string full = unknown ? program : self.string();
    // Any character outside this set gets the whole path single-quoted, each quote inside written
    // as '\''. Example: /opt/my app/tesmora becomes '/opt/my app/tesmora' --root.
    if (full.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+") !=
        std::string::npos) {
        std::string quoted = "'";
        for (char ch : full)
            quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        full = quoted + "'";
    }
    return full + " --root";
}

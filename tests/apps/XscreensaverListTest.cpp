// SPDX-License-Identifier: MIT
#include "ScratchFiles.h"
#include "XscreensaverList.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

namespace {

// The line listTesmora is expected to add for the command "tesmora --root". It is indented with
// tabs and marked GL:, and padding comes before the "\n" that ends the hack. It has no trailing
// backslash, so it closes the list.
const std::string kEntry = "\t\t\t\tGL: tesmora --root\t\t\t    \\n\n";

// A list as xscreensaver's own files hold it.
const std::string kSystem = "! XScreenSaver\n"
                            "*mode:\t\t\trandom\n"
                            "*programs:\t\t\t\t\t\t\t\t      \\\n"
                            "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                            "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
                            "-\t\t\t\tnoseguy --root\t\t\t\t    \\n\n"
                            "\n"
                            "*hacks.maze.name: Maze\n";

// Every case has a programs resource of its own, so tesmora is appended after its last hack. The
// previous last line gains the "\\" that continues the resource. For example, with maze and gears
// listed, tesmora becomes hack 3.
TEST(XscreensaverList, TesmoraGoesAtTheEndOfTheListAndEveryOtherLineStays)
{
    struct Case {
        const char* name;
        // The text of the user's file, with settings and other resources around the list.
        std::string user;      // the user's file
        std::string expected;  // what it becomes
        // The 1-based number of tesmora among the hacks once it is added, which is also the hack
        // count because it goes last.
        std::size_t position;
    };
    // Settings before the list that must come through unchanged, including the "selected:" index.
    const std::string settings = "timeout:\t0:10:00\nmode:\t\tone\nselected:\t1\n";
    // A hack line with no "\n" gets " \n" before the continuation. An empty "programs:" gets
    // "\t\\". When two lists are present, the last one is the one edited. "myprograms:" is not
    // taken for the list. A CRLF line keeps its "\r" before the added backslash.
    const Case cases[] = {
        {"a list ending in \\n", settings + "programs:\t\\\n  maze --root  \\n\\\n  GL: gears --root \\n\nlock: False\n",
         settings + "programs:\t\\\n  maze --root  \\n\\\n  GL: gears --root \\n\\\n" + kEntry + "lock: False\n", 3},
        {"a last hack without its \\n", "programs:\t\\\n  maze --root \\n\\\n  qix --root\n",
         "programs:\t\\\n  maze --root \\n\\\n  qix --root \\n\\\n" + kEntry, 3},
        {"a blank line closing the list", "programs: \\\n maze --root \\n\\\n\nlock: False\n",
         "programs: \\\n maze --root \\n\\\n" + kEntry + "\nlock: False\n", 2},
        {"one line", "programs: maze --root\n", "programs: maze --root \\n\\\n" + kEntry, 2},
        {"an empty list", "programs:\nlock: False\n", "programs:\t\\\n" + kEntry + "lock: False\n", 1},
        {"the last of two lists holds", "programs: qix --root\nprograms: maze --root \\n\n",
         "programs: qix --root\nprograms: maze --root \\n\\\n" + kEntry, 2},
        {"another resource's name ends alike", "myprograms: x\nprograms: maze --root\n",
         "myprograms: x\nprograms: maze --root \\n\\\n" + kEntry, 2},
        {"a file that ends without a newline", "programs: \\\n maze --root \\n", "programs: \\\n maze --root \\n\\\n" + kEntry, 2},
        {"CRLF lines stay CRLF", "lock: False\r\nprograms: \\\r\n maze --root \\n\r\n",
         "lock: False\r\nprograms: \\\r\n maze --root \\n\r\\\n" + kEntry, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the user's text, the system file's text and the command, and returns the edit to
        // write.
        const ListingEdit edit = listTesmora(c.user, kSystem, "tesmora --root");
        EXPECT_FALSE(edit.alreadyListed);
        // Each user text here has its own list, so the system list is never used.
        EXPECT_FALSE(edit.fromSystemList);
        EXPECT_EQ(edit.text, c.expected);
        EXPECT_EQ(edit.position, c.position);
        EXPECT_EQ(edit.hacks, c.position);

        // Once is enough: the list it wrote lists tesmora where it put it.
        const ListingEdit again = listTesmora(edit.text, kSystem, "tesmora --root");
        EXPECT_TRUE(again.alreadyListed);
        EXPECT_EQ(again.position, c.position);
        EXPECT_EQ(again.text, "");
    }
}

// An entry is recognised by its program's file name, whether written bare, as a full path, after
// GL: with no space, after a quoted label or inside quotes. A leading "-" marks the entry
// disabled.
TEST(XscreensaverList, AListThatRunsTesmoraAlreadyIsLeftAsItIs)
{
    struct Case {
        const char* name;
        std::string list;
        std::size_t position;
        bool disabled;
    };
    const Case cases[] = {
        {"by name", "programs: maze --root \\n\\\n GL: tesmora --root --trail-type erased \\n\n", 2, false},
        {"by its full path, disabled", "programs: - GL: /usr/local/libexec/xscreensaver/tesmora -root \\n\n", 1, true},
        {"with a label", "programs: \"Julia walk\" GL:tesmora --root \\n\\\n maze --root\n", 1, false},
        {"quoted", "programs: maze \\n\\\n '/opt/my tools/tesmora' --root \\n\n", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ListingEdit edit = listTesmora(c.list, kSystem, "tesmora --root");
        EXPECT_TRUE(edit.alreadyListed);
        EXPECT_EQ(edit.position, c.position);
        EXPECT_EQ(edit.disabled, c.disabled);
        // The text is empty: a list that already runs tesmora is never rewritten.
        EXPECT_EQ(edit.text, "");
    }
    // A program of another name that merely holds the word is no tesmora.
    EXPECT_FALSE(listTesmora("programs: tesmora-render --root \\n\\\n xtesmora\n", kSystem, "tesmora --root")
                     .alreadyListed);
}

// When the user has no list, the system list is copied whole, including its "-" disabled entries.
// Tesmora is appended after it, so the user keeps every hack.
TEST(XscreensaverList, WithoutAListOfItsOwnTheSystemsIsTakenSoNoHackIsLost)
{
    // This is kSystem's programs resource without its leading "*", with kEntry added after
    // noseguy. That makes tesmora hack 4.
    const std::string systemList = "programs:\t\t\t\t\t\t\t\t      \\\n"
                                   "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                                   "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
                                   "-\t\t\t\tnoseguy --root\t\t\t\t    \\n\\\n" +
                                   kEntry;
    struct Case {
        const char* name;
        // An absent optional stands for a file that does not exist.
        std::optional<std::string> user;
        std::optional<std::string> system;
        std::string expected;
        std::size_t position;
    };
    const Case cases[] = {
        {"no file", std::nullopt, kSystem, systemList, 4},
        {"a file of settings only", std::string("lock: False\n"), kSystem, "lock: False\n\n" + systemList, 4},
        {"no file and no system list", std::nullopt, std::nullopt, "programs:\t\\\n" + kEntry, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ListingEdit edit = listTesmora(c.user, c.system, "tesmora --root");
        // The flag is set even in the case where there is no system list to copy.
        EXPECT_TRUE(edit.fromSystemList);
        EXPECT_EQ(edit.text, c.expected);
        EXPECT_EQ(edit.position, c.position);
        EXPECT_EQ(edit.hacks, c.position);
    }
}

// The real system list, where xscreensaver is installed: every hack of it
// is in the list written, in its order, and tesmora after them.
TEST(XscreensaverList, TheInstalledSystemListIsKeptWhole)
{
    const char* path = "/etc/X11/app-defaults/XScreenSaver";
    std::ifstream in(path);
    if (!in)
        GTEST_SKIP() << path << " is not here (xscreensaver is not installed)";
    std::stringstream all;
    all << in.rdbuf();
    const std::string system = all.str();
    const ListingEdit edit = listTesmora(std::nullopt, system, "tesmora --root");
    // The installed list is expected to hold more than 100 hacks.
    ASSERT_GT(edit.hacks, 100u);
    EXPECT_EQ(edit.position, edit.hacks);
    const auto from = system.find("*programs:");
    ASSERT_NE(from, std::string::npos);
    // The substring starts after the "*" and stops after the first "\n" escape that ends a line,
    // leaving out that newline. The edit is expected to add "\\", a newline and kEntry to it.
    const std::string theirs = system.substr(from + 1, system.find("\\n\n", from) + 2 - from - 1);
    EXPECT_EQ(edit.text, theirs + "\\\n" + kEntry);
}

class XscreensaverFiles : public ::testing::Test {
protected:
    // Every test starts with kSystem as the system file in a fresh scratch directory.
    void SetUp() override
    {
        ASSERT_TRUE(scratch.valid());
        putFile(places.systemFile, kSystem);
    }

    ScratchDirectory scratch{"tesmora-xscreensaver"};
    // The members are initialised in order of declaration: scratch first, then home, then places,
    // which is built from home.
    const std::string& home = scratch.path();
    // The user file, the system file and the command, all inside the scratch directory.
    XscreensaverPlaces places{home + "/.xscreensaver", home + "/XScreenSaver", "tesmora --root"};
};

TEST_F(XscreensaverFiles, TheOldFileIsKeptAndASecondRunChangesNothing)
{
    const std::string old = "mode: one\nselected: 1\nprograms: maze --root \\n\n";
    putFile(places.userFile, old);
    // The mode is set to 0600 so that the check below can show the .bak copy keeps it.
    ASSERT_EQ(::chmod(places.userFile.c_str(), 0600), 0);
    const ListingOutcome first = addToXscreensaver(places);
    // A status of 0 is success; the message is printed if the check fails.
    EXPECT_EQ(first.status, 0) << first.message;
    EXPECT_EQ(first.message, "added \"GL: tesmora --root\" to the programs of " + places.userFile +
                                 " as hack 2 of 2; the old file is kept as " + places.userFile +
                                 ".bak. xscreensaver-settings lists it as Tesmora; xscreensaver-command -select 2 "
                                 "shows it now");
    // Only the programs resource changes; the mode and selected lines stay as they were.
    EXPECT_EQ(fileText(places.userFile), "mode: one\nselected: 1\nprograms: maze --root \\n\\\n" + kEntry);
    EXPECT_EQ(fileText(places.userFile + ".bak"), old);
    struct stat info{};
    ASSERT_EQ(::stat((places.userFile + ".bak").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    const std::string written = fileText(places.userFile);
    // The second run finds tesmora listed and writes nothing. The .bak file still holds the first
    // original, not the edited file.
    const ListingOutcome second = addToXscreensaver(places);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.message, places.userFile + " lists tesmora already as hack 2 of 2; nothing changed");
    EXPECT_EQ(fileText(places.userFile), written);
    EXPECT_EQ(fileText(places.userFile + ".bak"), old);
}

TEST_F(XscreensaverFiles, WithoutAFileOneIsMadeFromTheSystemsList)
{
    const ListingOutcome outcome = addToXscreensaver(places);
    EXPECT_EQ(outcome.status, 0) << outcome.message;
    // The new file holds the system's three hacks, and tesmora is hack 4.
    EXPECT_NE(outcome.message.find(" as hack 4 of 4 after the 3 hacks of " + places.systemFile), std::string::npos)
        << outcome.message;
    // There was no old file, so no copy is made.
    EXPECT_FALSE(std::filesystem::exists(places.userFile + ".bak"));
    // The command given here is "x", so tesmora is recognised from the written entry itself.
    EXPECT_TRUE(listTesmora(fileText(places.userFile), std::nullopt, "x").alreadyListed);
}

TEST_F(XscreensaverFiles, AFileThatCannotBeTakenIsLeftAsItIs)
{
    // A link keeps its link; its target is what is replaced.
    putFile(home + "/real", "programs: maze --root\n");
    // A relative link, resolved within the scratch directory, to the file named real.
    ASSERT_EQ(::symlink("real", places.userFile.c_str()), 0);
    EXPECT_EQ(addToXscreensaver(places).status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(places.userFile));
    // The target gets the entry, and the link itself stays a link.
    EXPECT_TRUE(listTesmora(fileText(home + "/real"), std::nullopt, "x").alreadyListed);
    std::filesystem::remove(places.userFile);

    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string message;
    };
    // A FIFO is refused as not being a regular file. A directory in the way of the .bak copy stops
    // the edit before the file is touched. Both cases end with status 1.
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(places.userFile.c_str(), 0600), 0); },
         "cannot read " + places.userFile + " (not a regular file); it is left as it is"},
        {"a copy that cannot be kept",
         [&] {
             putFile(places.userFile, "programs: maze --root\n");
             std::filesystem::create_directory(places.userFile + ".bak");
         },
         "cannot keep a copy of " + places.userFile + " in " + places.userFile + ".bak (Is a directory); nothing changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leftovers from the previous case, including a .bak directory, are cleared before each
        // case is prepared.
        std::filesystem::remove_all(places.userFile);
        std::filesystem::remove_all(places.userFile + ".bak");
        // An ASSERT inside the lambda only leaves the lambda. This wrapper stops the case when the
        // preparation fails.
        ASSERT_NO_FATAL_FAILURE(c.prepare());
        // Only a regular file is read. For the FIFO, "before" stays empty and the content check is
        // skipped.
        const std::string before = std::filesystem::is_regular_file(places.userFile) ? fileText(places.userFile) : "";
        const ListingOutcome outcome = addToXscreensaver(places);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.message, c.message);
        if (!before.empty()) {
            EXPECT_EQ(fileText(places.userFile), before);
        }
    }
}

TEST_F(XscreensaverFiles, TheCommandIsTheShortNameOnlyWhereItFindsThisProgram)
{
    // Stand-ins for the program: hackCommand only compares files.
    const std::string program = home + "/bin/tesmora";
    std::filesystem::create_directories(home + "/bin");
    std::filesystem::create_directories(home + "/other");
    std::filesystem::create_directories(home + "/my tools");
    // The three files are executable scripts with the same content, so only their paths tell them
    // apart.
    for (const std::string& file : {program, home + "/other/tesmora", home + "/my tools/tesmora"}) {
        putFile(file, "#!/bin/sh\n");
        ASSERT_EQ(::chmod(file.c_str(), 0755), 0);
    }
    std::filesystem::create_directories(home + "/links");
    std::filesystem::create_symlink(program, home + "/links/tesmora");

    struct Case {
        const char* name;
        std::string program;
        std::string path;  // $PATH
        std::string command;
    };
    // The short name is used only when the first tesmora found in PATH is the program's own file,
    // directly or through a link. Otherwise the full path is used, single-quoted when it holds a
    // space.
    const Case cases[] = {
        {"found in PATH", program, "/nowhere:" + home + "/bin", "tesmora --root"},
        {"found in PATH through a link", program, "/nowhere:" + home + "/links", "tesmora --root"},
        {"another tesmora comes first", program, home + "/other:" + home + "/bin", program + " --root"},
        {"not in PATH", program, "/nowhere", program + " --root"},
        {"a path the shell must be told of", home + "/my tools/tesmora", home + "/bin",
         "'" + home + "/my tools/tesmora' --root"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hackCommand(c.program, c.path.c_str()), c.command);
    }
    // With no PATH at all, the full path is used.
    EXPECT_EQ(hackCommand(program, nullptr), program + " --root");
}

}  // namespace

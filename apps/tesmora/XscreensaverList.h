// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// xscreensaver runs and lists only the hacks of its "programs:" resource:
// the one in ~/.xscreensaver when that file exists, else the system's, in
// /etc/X11/app-defaults/XScreenSaver, which belongs to xscreensaver and
// which a package may not edit. Listing tesmora therefore means adding it
// to the user's file, which is what `tesmora --add-to-xscreensaver` does.
//
// The resource is one value over many lines, each line but the last ending
// in a backslash, the hacks separated by the two characters "\n" (the lines
// here in quotes):
//
//   "programs:                                   \"
//   "                maze --root                 \n\"
//   "- GL:           superquadrics --root        \n\"
//   "  GL:           tesmora --root              \n"
//
// A hack is [-] [VISUAL:] ["Label"] COMMAND; a dash disables it.

// Where the lists are and what the new entry runs.
struct XscreensaverPlaces {
    std::string userFile;    // ~/.xscreensaver
    std::string systemFile;  // /etc/X11/app-defaults/XScreenSaver
    std::string command;     // "tesmora --root", or the program's full path
};

// What the user's file becomes.
struct ListingEdit {
    // The whole new file; empty when tesmora is listed already.
    std::string text;
    // Where tesmora stands in the list, counted from 1 as
    // `xscreensaver-command -select N` counts, and the list's length.
    std::size_t position = 0;
    std::size_t hacks = 0;
    bool alreadyListed = false;
    bool disabled = false;        // listed, but with a dash
    bool fromSystemList = false;  // the user's file had no list of its own
};

// The user's file (nothing when there is none) with "GL: COMMAND" added at
// the end of its programs list; every other line as it was, but the list's
// last, which gains the backslash that continues it. A file without a list
// gets the system's list (`systemText`, nothing when missing) with tesmora
// added, so that no hack goes missing from what xscreensaver offered.
// Idempotent: a list that runs a program named tesmora is left as it is.
ListingEdit listTesmora(std::optional<std::string_view> userText, std::optional<std::string_view> systemText,
                        std::string_view command);

// What --add-to-xscreensaver did, for the user: the line to print and the
// exit status (0 added or listed already, 1 nothing could be written).
struct ListingOutcome {
    int status = 1;
    std::string message;
};

// Reads the lists, keeps the old file as userFile + ".bak", writes the new
// one through a temporary file renamed over it (a running daemon sees a
// whole file or the old one, and reads the new one once it changed).
ListingOutcome addToXscreensaver(const XscreensaverPlaces& places);

// The command xscreensaver is to run: "tesmora --root" when the daemon
// finds this very program by that name (in `path`, a $PATH, or in
// xscreensaver's own hack directory, which it puts in front of it), else
// this program's full path, quoted for the shell where it needs it.
std::string hackCommand(const std::string& program, const char* path);

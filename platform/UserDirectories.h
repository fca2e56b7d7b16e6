// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// The user's home: $HOME, or the password database's entry when HOME is
// unset or empty. Empty only when neither knows it.
std::string homeDirectory();

// Where the user's configuration files live: $XDG_CONFIG_HOME when it is an
// absolute path, else ~/.config. The XDG base directory rules say a
// relative one is invalid and to be ignored: relative to whatever directory
// a program was started in, the settings would move with it.
std::string configDirectory();

// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// xscreensaver's configuration file for tesmora (config/tesmora.xml): the
// settings panel that xscreensaver-settings builds from it, written from
// the settings table and the host's own options, so that every option the
// panel can put on tesmora's command line is one that tesmora takes.
std::string xscreensaverConfig();

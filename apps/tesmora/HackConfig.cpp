// SPDX-License-Identifier: MIT
#include "HackConfig.h"

#include "HostOptions.h"
#include "TesmoraSettings.h"

#include <string_view>

namespace {

// Labels and texts are ours, plain words: nothing needs escaping but the
// ampersand, which none of them holds.
std::string attribute(std::string_view name, std::string_view value)
{
    // Returns ` name="value"` with a leading space, so attributes can be chained right after a tag
    // name; the value is written as it is.
    return " " + std::string(name) + "=\"" + std::string(value) + "\"";
}

// Makes one widget for a setting: a select when the setting has named choices, otherwise a
// spinbutton over the setting's range.
std::string widget(const IntegerSetting& setting)
{
    const std::string option(setting.option);
    if (setting.isChoice()) {
        // The option without arg-set is the one the panel leaves off the
        // command line: the stored default.
        std::string text = "    <select" + attribute("id", option) + ">\n";
        for (const NamedValue& choice : setting.choices) {
            text += "      <option" + attribute("id", choice.name) + attribute("_label", choice.label);
            // The choice equal to defaultValue gets no arg-set, so picking it adds nothing to
            // tesmora's command line. Every other choice adds "-option name", one of the values
            // that the setting's own parse takes.
            if (choice.value != setting.defaultValue)
                text += attribute("arg-set", "-" + option + " " + std::string(choice.name));
            text += "/>\n";
        }
        return text + "    </select>\n";
    }
    std::string label(setting.label);
    // Units, when there are any, go after the label in parentheses, as "label (units)".
    if (!setting.units.empty())
        label += " (" + std::string(setting.units) + ")";
    // The panel puts the number in place of %, giving "-option N". Low, high and default come from
    // the same table entry whose parse checks the value, so the spinbutton cannot offer a number
    // the parser would refuse.
    return "    <number" + attribute("id", option) + attribute("type", "spinbutton") +
           attribute("arg", "-" + option + " %") + attribute("_label", label) +
           attribute("low", std::to_string(setting.minimum)) + attribute("high", std::to_string(setting.maximum)) +
           attribute("default", std::to_string(setting.defaultValue)) + "/>\n";
}

}  // namespace

// Builds the whole document as one string: the header and the -root command, a vgroup with one
// widget per table setting, a vgroup with the delay, -fps and the run switches, then the
// description.
std::string xscreensaverConfig()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!-- SPDX-License-Identifier: MIT -->\n"
                       "<!-- Written by tesmora-resources from tesmora's settings table. -->\n"
                       "<screensaver name=\"tesmora\" _label=\"Tesmora\" gl=\"yes\">\n"
                       "  <command arg=\"-root\"/>\n"
                       "  <vgroup>\n";
    // The panel shows the widgets in the settings table's order.
    for (const IntegerSetting& setting : kIntegerSettings)
        text += widget(setting);
    // The -fps checkbox adds the switch that parseHostOptions reads into HostOptions::fps. The
    // delay slider's default comes from kDefaultDelayMicroseconds, the interval the views use when
    // no delay is given.
    text += "  </vgroup>\n"
            "  <vgroup>\n"
            // Shown as a speed, as the hacks' own delays are: 0.1 s at the
            // slow end, no pause at the fast one.
            "    <number id=\"delay\" type=\"slider\" arg=\"-delay %\" _label=\"Frame rate\" _low-label=\"Low\""
            " _high-label=\"High\" low=\"0\" high=\"100000\"" +
            attribute("default", std::to_string(kDefaultDelayMicroseconds)) +
            " convert=\"invert\"/>\n"
            "    <boolean id=\"showfps\" _label=\"Show frame rate\" arg-set=\"-fps\"/>\n";
    // Each run switch becomes a checkbox whose arg-set is the option with one dash, a form the
    // host's parser takes as well as two.
    for (const RunSwitch& each : kRunSwitches)
        text += "    <boolean" + attribute("id", each.option) + attribute("_label", each.label) +
                attribute("arg-set", "-" + std::string(each.option)) + "/>\n";
    text += "  </vgroup>\n"
            "  <_description>\n"
            "The filled Julia set of z^2 + c, drawn point by point by inverse iteration while the parameter c "
            "walks a Lissajous curve or a rose. A small white square marks where c is. Older frames fade under "
            "a dark veil or are erased point by point, and the colours cycle through a random palette.\n"
            "\n"
            "Settings made here are given on the command line; those left at their defaults come from "
            "~/.config/Tesmora.ini, which tesmora --configure edits.\n"
            "  </_description>\n"
            "</screensaver>\n";
    return text;
}

#pragma once
// The texts that the readers of one kind of boolean text read differently before each kind
// had one rule, with the one answer every reader of that kind now gives. Each suite runs the
// places of its layer over the same table, so a reader that drifts from its rule fails there.
//
// Settings flags (TBooleanTextRule::SettingsText): the settings store, a session file's flags,
// a logon's UseUnicode. Where a place reads no boolean it keeps its default (false), except a
// session flag, which is refused.

namespace booleantext {

struct SettingsFlagCase {
    const char* text;
    int value;  // 1 true, 0 false, -1 no boolean
    const char* trap;
};

inline constexpr SettingsFlagCase kSettingsFlagCases[] = {
    {"-1", 1, "what the program and older files write"},
    {"1", 1, ""},
    {"0", 0, ""},
    {" 0 ", 0, "blanks around"},
    {"True", 1, "a word: the session reader's integer took it as false"},
    {"FALSE", 0, "any case"},
    {"2", 1, "any number but 0: the table writer took only -1 and 1"},
    {"1.5", 1, "a fraction: the destination options and the start dialog took whole numbers only"},
    {"99999999999", 1, "past 32 bits: likewise"},
    {"0.0", 0, "a zero with decimals"},
    {"0x1", -1, "hexadecimal: the session reader's integer took it as true"},
    {"$1", -1, "likewise"},
    {"yes", -1, "the server's words are no settings flag"},
    {"maybe", -1, "no boolean"},
};

}  // namespace booleantext

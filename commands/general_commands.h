// The general commands: the clipboard, comma-separated text files into string arrays, ending or
// restarting the program, switching commands on and off, the frame rate and the script list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

int8_t CmdClipboardSet();
int8_t CmdClipboardGet();
int8_t CmdLoadTextArray();
int8_t CmdEndProgram();
int8_t CmdEnableCommands();
int8_t CmdFrameRate();
int8_t CmdScriptListQuery();

// A script reads at most this much of the clipboard's text (a double-byte character that starts
// within it is taken whole).
inline constexpr size_t kClipboardReadBytes = 1024;

// What a script gets of the clipboard's text: its first kClipboardReadBytes, without the control
// characters (tabs and line breaks too) that stand outside a double-byte character.
std::string ClipboardTextForScript(std::string_view text);

}  // namespace qv

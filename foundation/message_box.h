// Message boxes: the one way the engine asks the player something outside the error dialog.
//
// Style and answer values are the Windows ones, so that callers in the portable core can pass the
// styles the game expects. With the headless log on, a box is recorded and answered with its
// default button instead of being shown. The box itself is the shell's, installed at program start
// (the shell's hooks); a program that installs none (the headless engine, tests, tools) gets the
// text on stderr and the default answer.
#pragma once

#include <cstdint>

namespace qv {

// Button sets (low four bits of the style).
inline constexpr uint32_t kMbOk = 0x0;
inline constexpr uint32_t kMbOkCancel = 0x1;
inline constexpr uint32_t kMbAbortRetryIgnore = 0x2;
inline constexpr uint32_t kMbYesNoCancel = 0x3;
inline constexpr uint32_t kMbYesNo = 0x4;
inline constexpr uint32_t kMbRetryCancel = 0x5;
inline constexpr uint32_t kMbIconError = 0x10;
inline constexpr uint32_t kMbIconQuestion = 0x20;
inline constexpr uint32_t kMbIconWarning = 0x30;
inline constexpr uint32_t kMbIconInformation = 0x40;
inline constexpr uint32_t kMbDefButton2 = 0x100;
inline constexpr uint32_t kMbDefButton3 = 0x200;

// Answers.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdIgnore = 5;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// The answer a player gets by pressing Enter: the button marked default by the style.
int DefaultMessageBoxAnswer(uint32_t style);

// Shows a modal box owned by the main window (none before it exists) and returns the answer.
int ShowMessageBox(const char* caption, const char* text, uint32_t style);

// Shows the box and returns the answer. Installed once, before any thread but the main one runs.
using MessageBoxShower = int (*)(const char* caption, const char* text, uint32_t style);
void SetMessageBoxShower(MessageBoxShower shower);

}  // namespace qv

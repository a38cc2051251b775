/*
 * Applies script commands to the player of an E-mote layer and reads its state back.
 * FindEmoteObject turns the bound name and number into a payload, which both commands then hand to
 * the player functions. CmdEmote applies what was asked in a fixed order, and a single command may
 * do several things. CmdEmoteInfo answers just one question per command. The arguments must be
 * bound before a helper runs, since the helpers look them up by id.
 */
#include "commands/emote_commands.h"

#include <algorithm>
#include <string>

#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/object_tree.h"
#include "foundation/system_objects.h"
#include "graphics/image_payload.h"
#include "media/emote_controls.h"
#include "script/bind_args.h"
#include "script/command_codes.h"
#include "script/variables.h"

namespace qv {

namespace {

// The variable table's room for the (name, value) pairs of ids 20 and 21.
constexpr int64_t kMaxEmoteVariablePairs = 256;

// The payload of the object named by the name and number ids, or null when none is named or
// there is none. false after a reported error (an invalid path).
bool FindEmoteObject(uint32_t name_id, uint32_t number_id, ImagePayload** payload) {
  *payload = nullptr;
  // There are three outcomes to tell apart: false is an error, true with null means no such object
  // or none named, and true with a payload means it was found.
  const BoundArg* name = ArgById(name_id);
  const BoundArg* number = ArgById(number_id);
  if (!name && !number) return true;
  std::string text = name ? name->text : std::string();
  // The number becomes a last path part: name "face" with number 3 gives "face.3", and a number
  // alone gives ".3".
  if (number) text += "." + std::to_string(number->value);
  std::string path;
  if (ResolveObjectPath(&path, text, gObjects.layers.current_folder, false) < 0) return false;
  *payload = PayloadOf(FindObjectByPath(&gObjects.layers.root, path, FindMode::kObject));
  return !StopRequested();
}

// Null tells a missing argument from an empty one. The pointer leads into the bound argument
// itself, so it must not be kept beyond the command.
const std::string* TextArg(uint32_t id) {
  const BoundArg* arg = ArgById(id);
  return arg ? &arg->text : nullptr;
}

int64_t ValueOr(uint32_t id, int64_t fallback) {
  const BoundArg* arg = ArgById(id);
  return arg ? arg->value : fallback;
}

// Start and stop are tested separately, so one command can do both, the start first. The value 2
// selects the blended form and 1 the plain one; other values do nothing. The milliseconds matter
// only to the blended forms.
void StartAndStopTimelines(ImagePayload* payload) {
  const std::string* name = TextArg(kEmoteTimeline);
  if (!name) return;
  const int64_t milliseconds = ValueOr(kEmoteMilliseconds, 0);
  if (const BoundArg* start = ArgById(kEmoteStart)) {
    if (start->value == 2) {
      // The script gives a percentage: 50 becomes 0.5, and leaving it out gives 1.0.
      const float ratio = static_cast<float>(ValueOr(kEmoteBlendRatio, 100) / 100.0);
      PlayEmoteBlendTimeline(payload, *name, milliseconds, ratio);
    } else if (start->value == 1) {
      PlayEmoteTimeline(payload, *name);
    }
  }
  if (const BoundArg* stop = ArgById(kEmoteStop)) {
    if (stop->value == 2) {
      StopEmoteBlendTimeline(payload, *name, milliseconds);
    } else if (stop->value == 1) {
      StopEmoteTimeline(payload, *name);
    }
  }
}

// Ids 5..7: the value in 1/256, to this payload's slots or, without an object number, to every
// player.
void SetParameters(ImagePayload* payload, bool one_object) {
  // Pairs each argument id with its two setters, so a further parameter needs only another row.
  struct Channel {
    uint32_t id;
    void (*one)(ImagePayload*, float);
    void (*all)(float);
  };
  static constexpr Channel kChannels[] = {{kEmoteParam1, SetEmoteParam1, SetEmoteParam1All},
                                          {kEmoteParam2, SetEmoteParam2, SetEmoteParam2All},
                                          {kEmoteParam3, SetEmoteParam3, SetEmoteParam3All}};
  for (const Channel& c : kChannels) {
    const BoundArg* arg = ArgById(c.id);
    if (!arg) continue;
    // 256 is 1.0 and 128 is 0.5. Dividing as double keeps the fraction that an integer division
    // would drop.
    const auto value = static_cast<float>(static_cast<double>(arg->value) / 256.0);
    if (one_object) {
      c.one(payload, value);
    } else {
      c.all(value);
    }
  }
}

// The value 0 chooses the call without numbers; any other value chooses the one that takes five.
void CallFurther(const ImagePayload* payload) {
  const BoundArg* call = ArgById(kEmoteCall);
  if (!call) return;
  if (call->value == 0) {
    CallEmoteOrdinal236(payload);
    return;
  }
  static constexpr uint32_t kIds[5] = {kEmoteCallValue1, kEmoteCallValue2, kEmoteCallValue3,
                                       kEmoteCallValue4, kEmoteCallValue5};
  // Numbers left out are filled by position: the first becomes 0, the other four 1.
  static constexpr int64_t kDefaults[5] = {0, 1, 1, 1, 1};
  float values[5];
  for (int i = 0; i < 5; ++i) values[i] = static_cast<float>(ValueOr(kIds[i], kDefaults[i]));
  CallEmoteOrdinal235(payload, values);
}

// Ids 20..22: element i of the string array and of the double array, for i below the count, as
// player variables set over id 18's milliseconds. 0, or -1 after 101140 for arrays of the wrong
// type.
int SetVariablesFromArrays(const ImagePayload* payload) {
  // Both arrays are needed. With one missing there is nothing to set, and that is not an error.
  const BoundArg* names_arg = ArgById(kEmoteNames);
  const BoundArg* values_arg = ArgById(kEmoteValues);
  if (!names_arg || !values_arg) return 0;
  const Variable* names = FindVariable(names_arg->variable);
  const Variable* values = FindVariable(values_arg->variable);
  // The type test must precede the loop, which reads the strings and doubles members directly. An
  // integer array is refused, not converted.
  if (!names || !values || names->type != kVarTypeString || values->type != kVarTypeFloat) {
    ReportScriptError(kErrWrongVariableType, true);
    return -1;
  }
  int64_t count = ValueOr(kEmoteCount, 0);
  // The smallest bound wins, which keeps the index inside both arrays: a count of 300 with 280
  // names and 500 values sets at most 256 pairs. A missing or negative count sets none.
  count = std::min({count, names->element_count, values->element_count, kMaxEmoteVariablePairs});
  const float frames = EmoteFrames(ValueOr(kEmoteMilliseconds, 0));
  for (int64_t i = 0; i < count; ++i) {
    const char* name = names->strings[i];
    // The pairs end at the first one without a name.
    if (!name || !name[0]) break;
    SetEmoteVariable(payload, name, static_cast<float>(values->doubles[i]), frames);
  }
  return 0;
}

}  // namespace

// Steps that were already applied are not undone when a later one fails, so a type error in the
// arrays still leaves the timelines and parameters changed.
int8_t CmdEmote() {
  if (BindCommandArgs(kCmdCodeEmote) != 0) return -1;
  ImagePayload* payload = nullptr;
  if (!FindEmoteObject(kEmoteName, kEmoteNumber, &payload)) return -1;
  const bool named = ArgById(kEmoteName) || ArgById(kEmoteNumber);
  // An object that was named but not found ends the command here with success. Past this line a
  // null payload can only mean that none was named.
  if (named && !payload) return 0;
  // Follows the number alone, not the name. A layer given by name only still gets its timelines
  // and variables, but the option and parameters go to all players. When this is true the payload
  // cannot be null.
  const bool one_object = ArgById(kEmoteNumber) != nullptr;
  // Without an object only the option and the parameters have anywhere to go.
  if (payload) {
    StartAndStopTimelines(payload);
    // Comes after the timelines, so the call acts on a player whose timelines have already been
    // started or stopped.
    if (ValueOr(kEmoteReset, 0) == 1) CallEmoteOrdinal253(payload);
  }
  if (const BoundArg* option = ArgById(kEmoteOption)) {
    // Reduces the script's number to 0 or 1; a plain cast to eight bits would turn 256 into 0.
    const uint8_t on = option->value != 0 ? 1 : 0;
    if (one_object) {
      SetEmoteOption(payload, on);
    } else {
      SetEmoteOptionAll(on);
    }
  }
  if (payload)
    if (const BoundArg* on = ArgById(kEmoteSwitch)) SetEmoteSwitch(payload, on->value != 0);
  SetParameters(payload, one_object);
  // What follows has no form for all players and needs a payload.
  if (!payload) return 0;
  CallFurther(payload);
  if (SetVariablesFromArrays(payload) != 0) return -1;
  if (const std::string* list = TextArg(kEmoteVariableList))
    ApplyEmoteVariableList(payload, list->c_str());
  return 0;
}

// The queries are tested in a fixed order and the first one given answers, so the others in the
// same command are ignored. With no object found, the output variable keeps its old value.
int8_t CmdEmoteInfo() {
  if (BindCommandArgs(kCmdCodeEmoteInfo) != 0) return -1;
  ImagePayload* payload = nullptr;
  if (!FindEmoteObject(kEmoteInfoName, kEmoteInfoNumber, &payload)) return -1;
  if (!payload) return 0;
  const BoundArg* out = ArgById(kEmoteInfoResult);
  const std::string* label = TextArg(kEmoteInfoLabel);
  // Shared ending of the numeric queries. Without an output variable the value is dropped; the
  // stop test afterwards catches a variable that could not take a number.
  auto store = [out](int64_t value) {
    if (out) VarSetIntElement(out->variable, out->element, value);
    return StopRequested() ? int8_t{-1} : int8_t{0};
  };
  if (ArgById(kEmoteInfoSwitch)) return store(QueryEmoteOrdinal252(payload));
  if (ArgById(kEmoteInfoPlaying))
    return store(IsEmoteTimelinePlaying(payload, label ? label->c_str() : nullptr));
  // Without a label there is no timeline to look for, so the answer is 0.
  if (ArgById(kEmoteInfoHasTimeline))
    return store(label ? QueryEmoteOrdinal244(payload, *label) : 0);
  // The one query that answers in text, so it writes the string itself instead of using store.
  if (ArgById(kEmoteInfoVariables)) {
    if (out) VarSetString(out->variable, out->element, BuildEmoteVariableList(payload).c_str());
    return StopRequested() ? -1 : 0;
  }
  return 0;
}

}  // namespace qv

// Our stand-in for the E-mote player wrapper "QVEmote.dll". It acts like the library on the calls
// the engine makes (media/emote_abi.h): it reads our test motion data (test_psb.h), keeps each
// player's state (parameters, option, switch, colour, variables that move over frames, timelines
// that play until their length has passed), and draws a player into the target texture with
// ColorFill alone: the body in the model colour times the parameters and the set colour, a marker
// where the model origin lands through the device's transforms, and a bar for each playing
// timeline.
//
// Every call is logged: "emote\tordinal=N" in the headless log (QV_HEADLESS_LOG), and one line
// with its decoded arguments in the call log (QV_EMOTE_LOG), "<ordinal> <player> <arguments>".
// A player handle or driver of 0, or one it never made, is logged and left alone.
#include <windows.h>
#include <d3d9.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "media/emote_abi.h"
#include "outside/qvemote/test_psb.h"

using namespace qv;

namespace {

// Exported calls, known by ordinal number, act on one table of players that they share. Ordinal 2
// makes the driver and 121 gives it a texture; 3 runs the caller's pixel routine over the model
// colour and leaves the result for 119, which parses the data and hands out a handle. The player
// calls look that handle up, then change or read the state behind it. Time moves only when 254
// passes frames in, and pixels change only in 256, so a new setting shows at the next draw. The
// shared state has no lock, so calls must come one at a time.
struct Driver {
  IDirect3DDevice9* device;
  IDirect3DTexture9* target = nullptr;
};

// At rest while frames_left is 0 or less; otherwise Advance moves value towards target. The
// initial value is kept so that 253 can go back to it.
struct Variable {
  std::string name;
  float initial;
  float value;
  float target;
  float frames_left = 0;  // the change to target still to come
};

// Times are in frames, not seconds. 119 creates a timeline stopped, 245 starts it and Advance ends
// it.
struct Timeline {
  uint32_t length;
  float elapsed = 0;
  bool playing = false;
  float stop_in = -1;  // frames until a timed stop; negative: none
  float ratio = 1;
};

struct Player {
  uint32_t colour;  // the model colour as prepared, 0xRRGGBB
  // Factors for red, green and blue in that order; 1 leaves the model colour as it is.
  float params[3] = {1, 1, 1};
  uint8_t option = 1;
  uint8_t on = 0;
  // Laid out as 0xRRGGBBAA, unlike colour. Draw divides each channel by 128, so 0x80 is neutral.
  uint32_t tint = 0x808080FF;
  float x = 0, y = 0, scale = 1, rotation = 0;
  std::vector<Variable> variables;
  std::vector<std::pair<std::string, Timeline>> timelines;  // in file order

  // With duplicate names the first in file order is found, and a null name finds nothing. The
  // pointer stays good while the player lives, because the list does not grow once 119 has filled
  // it.
  Timeline* Find(const char* name) {
    for (auto& [n, t] : timelines)
      if (name && n == name) return &t;
    return nullptr;
  }
  Variable* FindVariable(const char* name) {
    for (Variable& v : variables)
      if (name && v.name == name) return &v;
    return nullptr;
  }
};

// What 3 leaves for 119. The data pointer is only compared with the one 119 gets, never read
// through, so the caller may free the buffer in between.
struct Prepared {
  const void* data = nullptr;
  uint32_t size = 0;
  uint32_t colour = 0;
};

// Starts at 1 because 0 is the handle 119 reports for a failure.
uint32_t gNextPlayer = 1;
Driver* gDriver = nullptr;  // the engine keeps one driver object at a time
// A map keeps its entries in place, so a Player pointer survives the creation or removal of other
// players.
std::map<uint32_t, Player> gPlayers;
Prepared gPrepared;

// The file is opened and closed for each line, so what was logged before a crash has already left
// the process. An unset or empty variable turns that log off.
void Append(const char* variable, const std::string& line) {
  const char* path = std::getenv(variable);
  if (!path || !*path) return;
  if (FILE* log = std::fopen(path, "ab")) {
    std::fputs(line.c_str(), log);
    std::fclose(log);
  }
}

// The attribute lets the compiler check the arguments against the format. Text beyond 1023
// characters is cut off by vsnprintf.
[[gnu::format(printf, 2, 3)]] void Log(int ordinal, const char* format, ...) {
  Append("QV_HEADLESS_LOG", "emote\tordinal=" + std::to_string(ordinal) + "\n");
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Append("QV_EMOTE_LOG", std::to_string(ordinal) + " " + text + "\n");
}

// The player of that handle, or null (logged) for 0 or a handle this library never made.
Player* Find(int ordinal, uint32_t handle) {
  // find rather than operator[], which would create a player for an unknown handle.
  auto it = gPlayers.find(handle);
  if (it != gPlayers.end()) return &it->second;
  Log(ordinal, "%u unknown player", handle);
  return nullptr;
}

// The cast keeps the low eight bits after the shift: Channel(0x112233, 8) is 0x22.
uint8_t Channel(uint32_t colour, int shift) { return static_cast<uint8_t>(colour >> shift); }

// The right and bottom edges are exclusive, so a rectangle from 5 to 6 is one pixel wide.
void Fill(IDirect3DDevice9* device, IDirect3DSurface9* surface, LONG left, LONG top, LONG right,
          LONG bottom, D3DCOLOR colour) {
  const RECT rect{left, top, right, bottom};
  device->ColorFill(surface, &rect, colour);
}

// Where (x, y, 0) of the player's space lands in a width x height target.
POINT Project(IDirect3DDevice9* device, float x, float y, UINT width, UINT height) {
  D3DMATRIX m[3];
  device->GetTransform(D3DTS_WORLD, &m[0]);
  device->GetTransform(D3DTS_VIEW, &m[1]);
  device->GetTransform(D3DTS_PROJECTION, &m[2]);
  float p[4] = {x, y, 0, 1};
  // Direct3D treats the point as a row vector, so it is multiplied from the left, by world, then
  // view, then projection. Another order would put the marker elsewhere.
  for (const D3DMATRIX& t : m) {
    float q[4] = {};
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) q[c] += p[r] * t.m[r][c];
    for (int i = 0; i < 4; ++i) p[i] = q[i];
  }
  // There is no position to divide out when w is 0; Draw skips the marker for negative
  // coordinates.
  if (p[3] == 0) return {-1, -1};
  // Maps -1..1 to pixels, with y turned over because rows count downwards. In a 640 x 480 target,
  // (0.5, 0.5) gives (480, 120). The floor matters just off the left edge: -0.3 becomes -1 and
  // stays outside, where a plain cast would make it 0.
  return {static_cast<LONG>(std::floor((p[0] / p[3] + 1) / 2 * width)),
          static_cast<LONG>(std::floor((1 - p[1] / p[3]) / 2 * height))};
}

void Draw(const Driver& driver, const Player& player) {
  IDirect3DSurface9* surface = nullptr;
  // GetSurfaceLevel adds a reference to the surface, which the Release at the end gives back; a
  // return added in between must release it too.
  if (!driver.target || FAILED(driver.target->GetSurfaceLevel(0, &surface))) return;
  D3DSURFACE_DESC desc;
  surface->GetDesc(&desc);
  uint8_t body[3];
  for (int i = 0; i < 3; ++i) {
    const int shift = 16 - 8 * i;  // red, green, blue
    // The tint carries its alpha in the low byte, so its channels sit eight bits higher than the
    // model's: red is at 24 here and at 16 there.
    const double tint = Channel(player.tint, shift + 8) / 128.0;
    const double value = Channel(player.colour, shift) * player.params[i] * tint;
    // A tint above 0x80 brightens, so the product can pass 255: 200 with a tint of 0xFF gives
    // about 398. Without the limit the cast could not hold it.
    body[i] = static_cast<uint8_t>(value > 255 ? 255 : value);
  }
  const LONG width = static_cast<LONG>(desc.Width), height = static_cast<LONG>(desc.Height);
  Fill(driver.device, surface, 0, 0, width, height, D3DCOLOR_ARGB(255, body[0], body[1], body[2]));
  const POINT origin = Project(driver.device, player.x, player.y, desc.Width, desc.Height);
  // Keeps the one-pixel rectangle inside the surface; an origin outside the target gets no marker.
  if (origin.x >= 0 && origin.y >= 0 && origin.x < width && origin.y < height)
    Fill(driver.device, surface, origin.x, origin.y, origin.x + 1, origin.y + 1, 0xFFFFFFFF);
  LONG row = 0;
  for (const auto& [name, t] : player.timelines) {
    if (!t.playing) continue;
    // The bar is the played share of the width: 15 of 60 frames in a 640 pixel target gives 160. A
    // length of 0 counts as fully played, which also avoids the division.
    const LONG length = static_cast<LONG>(width * (t.length ? t.elapsed / t.length : 1));
    if (length > 0 && row + 2 <= height)
      Fill(driver.device, surface, 0, row, length, row + 2, 0xFF000000);
    // Two rows of bar and one of gap. Stopped timelines take no row, so the bars below move up
    // when one ends.
    row += 3;
  }
  surface->Release();
}

void Advance(Player* player, float frames) {
  for (auto& [name, t] : player->timelines) {
    if (!t.playing) continue;
    t.elapsed += frames;
    // The subtraction happens only for a timed stop, so the negative "none" value is left alone.
    // With stop_in 3 and steps of 2 frames, the first step leaves 1 and the second stops the
    // timeline.
    if (t.stop_in >= 0 && (t.stop_in -= frames) <= 0) t.playing = false;
    if (t.elapsed >= t.length) t.playing = false;
  }
  for (Variable& v : player->variables) {
    if (v.frames_left <= 0) continue;
    // Takes the share of the remaining way, which makes the whole move even: from 0 to 10 in 4
    // frames, the first frame goes 1/4 of 10 to 2.5 and the second 1/3 of 7.5 to 5. A step past
    // the end counts as 1, so it cannot overshoot.
    const float step = frames >= v.frames_left ? 1.0f : frames / v.frames_left;
    v.value += (v.target - v.value) * step;
    v.frames_left -= frames;
    // Sets the exact target, since the additions may leave a rounding error.
    if (v.frames_left <= 0) v.value = v.target;
  }
}

// Only playing timelines and moving variables count; a new position or colour takes effect at once
// and has nothing to wait for.
bool Animating(const Player& player) {
  for (const auto& [name, t] : player.timelines)
    if (t.playing) return true;
  for (const Variable& v : player.variables)
    if (v.frames_left > 0) return true;
  return false;
}

}  // namespace

extern "C" {

void* QVEmote_2(void* const* words) {
  IDirect3DDevice9* device = words ? static_cast<IDirect3DDevice9*>(words[0]) : nullptr;
  Log(2, "device=%s", device ? "set" : "none");
  // The driver holds the bare device pointer and takes no reference, so the caller must keep the
  // device alive while it draws. The same holds for the texture given to 121.
  if (device) gDriver = new Driver{device};
  return device ? gDriver : nullptr;
}

// Returns 0 for good and bad data alike; only the log tells them apart. Bad data leaves the
// earlier prepared colour in place.
intptr_t QVEmote_3(const void* data, uint32_t size, EmotePixelRoutine routine) {
  TestPsb psb;
  const bool ok = ParseTestPsb(static_cast<const uint8_t*>(data), size, &psb);
  Log(3, "size=%u%s", size, ok ? "" : " bad");
  if (!ok) return 0;
  // Bytes in memory order blue, green, red, alpha: 0x112233 becomes 33 22 11 FF. The routine may
  // change them in place.
  uint8_t pixel[4] = {Channel(psb.colour, 0), Channel(psb.colour, 8), Channel(psb.colour, 16), 255};
  if (routine) routine(pixel, sizeof pixel);
  // Puts the bytes back together as 0xRRGGBB after the routine has run; the alpha byte is dropped.
  gPrepared = {data, size, static_cast<uint32_t>(pixel[2] << 16 | pixel[1] << 8 | pixel[0])};
  return 0;
}

intptr_t QVEmote_102(void* driver) {
  Log(102, "driver=%s", driver ? "set" : "none");
  // Forgotten before the delete, so that a later 256 finds no driver instead of a freed one.
  if (driver == gDriver) gDriver = nullptr;
  delete static_cast<Driver*>(driver);
  return 0;
}

// The return value is 0 either way; the caller learns the outcome from *player, which is set to 0
// on failure.
intptr_t QVEmote_119(void* driver, const void* data, uint32_t size, uint32_t* player) {
  TestPsb psb;
  if (!driver || !player || !ParseTestPsb(static_cast<const uint8_t*>(data), size, &psb)) {
    Log(119, "size=%u -> 0", size);
    if (player) *player = 0;
    return 0;
  }
  Player p;
  // The match is by address and size, not by content. Data passed from another buffer gets the
  // colour stored in the file, without the routine's change.
  const bool prepared = gPrepared.data == data && gPrepared.size == size;
  p.colour = prepared ? gPrepared.colour : psb.colour;
  for (const auto& [name, value] : psb.variables)
    p.variables.push_back({name, value, value, value});
  for (const auto& [name, frames] : psb.timelines) p.timelines.push_back({name, Timeline{frames}});
  *player = gNextPlayer++;
  gPlayers[*player] = std::move(p);
  Log(119, "size=%u -> %u", size, *player);
  return 0;
}

intptr_t QVEmote_121(void* driver, void* texture) {
  Log(121, "driver=%s texture=%s", driver ? "set" : "none", texture ? "set" : "none");
  // A null texture takes the target away, and Draw then does nothing.
  if (driver) static_cast<Driver*>(driver)->target = static_cast<IDirect3DTexture9*>(texture);
  return 0;
}

intptr_t QVEmote_202(uint32_t h) {
  if (!Find(202, h)) return 0;
  gPlayers.erase(h);
  Log(202, "%u", h);
  return 0;
}

// A call that only names the player (253 puts the variables back where the file had them).
#define QVEMOTE_PLAYER_CALL(n, ...)  \
  intptr_t QVEmote_##n(uint32_t h) { \
    Player* p = Find(n, h);          \
    if (!p) return 0;                \
    Log(n, "%u", h);                 \
    __VA_ARGS__;                     \
    return 0;                        \
  }
// p is only checked in 205 and 236, and the cast keeps the compiler quiet about it. The macro
// takes its body as variable arguments because the loop in 253 has commas that would otherwise
// split it.
QVEMOTE_PLAYER_CALL(205, (void)p)
QVEMOTE_PLAYER_CALL(236, (void)p)
QVEMOTE_PLAYER_CALL(253, for (Variable& v
                              : p->variables) v = {v.name, v.initial, v.initial, v.initial})

intptr_t QVEmote_256(uint32_t h) {
  Player* p = Find(256, h);
  if (!p) return 0;
  Log(256, "%u", h);
  // This call gets no driver argument, so it draws with the one made last; without one it is only
  // logged.
  if (gDriver) Draw(*gDriver, *p);
  return 0;
}

// Each use defines one exported function. The assignment runs before the log line, and only for a
// known handle.
#define QVEMOTE_SETTER(n, Type, format, assign)  \
  intptr_t QVEmote_##n(uint32_t h, Type value) { \
    if (Player* p = Find(n, h)) {                \
      assign;                                    \
      Log(n, "%u " format, h, value);            \
    }                                            \
    return 0;                                    \
  }
// The channels do not follow the ordinals: 214 is red, 218 green and 216 blue.
QVEMOTE_SETTER(208, uint8_t, "%u", p->option = value)
QVEMOTE_SETTER(212, uint8_t, "%u", p->on = value)
QVEMOTE_SETTER(214, float, "%g", p->params[0] = value)
QVEMOTE_SETTER(218, float, "%g", p->params[1] = value)
QVEMOTE_SETTER(216, float, "%g", p->params[2] = value)

intptr_t QVEmote_254(uint32_t h, float frames) {
  if (Player* p = Find(254, h)) {
    Advance(p, frames);
    Log(254, "%u %g", h, frames);
  }
  return 0;
}

intptr_t QVEmote_220(uint32_t h, float x, float y, uint32_t a, uint32_t b) {
  if (Player* p = Find(220, h)) {
    p->x = x;
    p->y = y;
    Log(220, "%u %g %g %u %u", h, x, y, a, b);
  }
  return 0;
}

// The value applies at once; a and b are only logged.
#define QVEMOTE_FLOAT_ZERO(n, field)                                      \
  intptr_t QVEmote_##n(uint32_t h, float value, uint32_t a, uint32_t b) { \
    if (Player* p = Find(n, h)) {                                         \
      p->field = value;                                                   \
      Log(n, "%u %g %u %u", h, value, a, b);                              \
    }                                                                     \
    return 0;                                                             \
  }
QVEMOTE_FLOAT_ZERO(222, scale)
QVEMOTE_FLOAT_ZERO(224, rotation)

intptr_t QVEmote_226(uint32_t h, uint32_t rgba, uint32_t a, uint32_t b) {
  if (Player* p = Find(226, h)) {
    p->tint = rgba;
    Log(226, "%u %08X %u %u", h, rgba, a, b);
  }
  return 0;
}

uint32_t QVEmote_228(uint32_t h) {
  Player* p = Find(228, h);
  if (!p) return 0;
  Log(228, "%u -> %u", h, static_cast<uint32_t>(p->variables.size()));
  return static_cast<uint32_t>(p->variables.size());
}

// Valid indexes run from 0 to the count from 228 less one; others give null. The text belongs to
// the player, so the pointer must not be kept across a 253, which assigns the names anew, or a
// 202.
const char* QVEmote_229(uint32_t h, uint32_t index) {
  Player* p = Find(229, h);
  if (!p || index >= p->variables.size()) return nullptr;
  Log(229, "%u %u -> %s", h, index, p->variables[index].name.c_str());
  return p->variables[index].name.c_str();
}

intptr_t QVEmote_233(uint32_t h, const char* name, float value, float frames, uint32_t a) {
  Player* p = Find(233, h);
  if (!p) return 0;
  Log(233, "%u %s %g %g %u", h, name ? name : "(null)", value, frames, a);
  if (Variable* v = p->FindVariable(name)) {
    v->target = value;
    v->frames_left = frames;
    // Advance passes over variables with no frames left, so an immediate change has to be made
    // here. With frames above 0 the move starts from the current value, even in the middle of an
    // earlier one.
    if (frames <= 0) v->value = value;
  }
  return 0;
}

float QVEmote_234(uint32_t h, const char* name) {
  Player* p = Find(234, h);
  if (!p) return 0;
  Variable* v = p->FindVariable(name);
  Log(234, "%u %s -> %g", h, name ? name : "(null)", v ? v->value : 0.0f);
  // An unknown name reads as 0, the same as a variable that stands at 0.
  return v ? v->value : 0.0f;
}

intptr_t QVEmote_235(uint32_t h, float a, float b, float c, float d, float e) {
  if (Find(235, h)) Log(235, "%u %g %g %g %g %g", h, a, b, c, d, e);
  return 0;
}

uint8_t QVEmote_244(uint32_t h, const char* name) {
  Player* p = Find(244, h);
  if (!p) return 0;
  const bool has = p->Find(name) != nullptr;
  Log(244, "%u %s -> %d", h, name ? name : "(null)", has);
  return has ? 1 : 0;
}

intptr_t QVEmote_245(uint32_t h, const char* name, uint32_t flags) {
  Player* p = Find(245, h);
  if (!p) return 0;
  Log(245, "%u %s %u", h, name ? name : "(null)", flags);
  // Starts from the beginning even if it is already playing. The new value also clears a timed
  // stop and sets the ratio back to 1, so 248 and 251 have to come after this call to count.
  if (Timeline* t = p->Find(name)) *t = Timeline{t->length, 0, true};
  return 0;
}

// A null or empty name asks whether any timeline plays; a given name asks about that one.
uint8_t QVEmote_246(uint32_t h, const char* name) {
  Player* p = Find(246, h);
  if (!p) return 0;
  bool playing = false;
  for (const auto& [n, t] : p->timelines)
    if (t.playing && (!name || !*name || n == name)) playing = true;
  Log(246, "%u %s -> %d", h, name ? name : "(null)", playing);
  return playing ? 1 : 0;
}

intptr_t QVEmote_247(uint32_t h, const char* name) {
  Player* p = Find(247, h);
  if (!p) return 0;
  Log(247, "%u %s", h, name ? name : "(null)");
  if (Timeline* t = p->Find(name)) t->playing = false;
  return 0;
}

intptr_t QVEmote_248(uint32_t h, const char* name, float ratio, float frames, uint32_t a,
                     uint8_t b) {
  Player* p = Find(248, h);
  if (!p) return 0;
  Log(248, "%u %s %g %g %u %u", h, name ? name : "(null)", ratio, frames, a, b);
  if (Timeline* t = p->Find(name)) t->ratio = ratio;
  return 0;
}

intptr_t QVEmote_251(uint32_t h, const char* name, float frames, uint32_t a) {
  Player* p = Find(251, h);
  if (!p) return 0;
  Log(251, "%u %s %g %u", h, name ? name : "(null)", frames, a);
  if (Timeline* t = p->Find(name)) {
    // A timed stop is only noted here and counted down by Advance; 0 or less stops the timeline at
    // once.
    if (frames <= 0)
      t->playing = false;
    else
      t->stop_in = frames;
  }
  return 0;
}

uint8_t QVEmote_252(uint32_t h) {
  Player* p = Find(252, h);
  if (!p) return 0;
  Log(252, "%u -> %u", h, p->on);
  // The log shows the stored byte and the caller gets 0 or 1: after 212 with 5, it logs 5 and
  // returns 1.
  return p->on ? 1 : 0;
}

uint8_t QVEmote_255(uint32_t h, uint32_t a, uint32_t b) {
  Player* p = Find(255, h);
  if (!p) return 0;
  const bool animating = Animating(*p);
  Log(255, "%u %u %u -> %d", h, a, b, animating);
  return animating ? 1 : 0;
}

// The ordinals the engine takes but never calls.
#define QVEMOTE_UNUSED(n)                                        \
  intptr_t QVEmote_##n(intptr_t, intptr_t, intptr_t, intptr_t) { \
    Log(n, "unused");                                            \
    return 0;                                                    \
  }
// clang-format off
QVEMOTE_UNUSED(1) QVEMOTE_UNUSED(101) QVEMOTE_UNUSED(103) QVEMOTE_UNUSED(104) QVEMOTE_UNUSED(105)
QVEMOTE_UNUSED(106) QVEMOTE_UNUSED(107) QVEMOTE_UNUSED(108) QVEMOTE_UNUSED(109) QVEMOTE_UNUSED(110)
QVEMOTE_UNUSED(111) QVEMOTE_UNUSED(112) QVEMOTE_UNUSED(113) QVEMOTE_UNUSED(114) QVEMOTE_UNUSED(115)
QVEMOTE_UNUSED(116) QVEMOTE_UNUSED(117) QVEMOTE_UNUSED(118) QVEMOTE_UNUSED(120) QVEMOTE_UNUSED(201)
QVEMOTE_UNUSED(203) QVEMOTE_UNUSED(204) QVEMOTE_UNUSED(206) QVEMOTE_UNUSED(207) QVEMOTE_UNUSED(209)
QVEMOTE_UNUSED(210) QVEMOTE_UNUSED(211) QVEMOTE_UNUSED(213) QVEMOTE_UNUSED(215) QVEMOTE_UNUSED(217)
QVEMOTE_UNUSED(219) QVEMOTE_UNUSED(221) QVEMOTE_UNUSED(223) QVEMOTE_UNUSED(225) QVEMOTE_UNUSED(227)
QVEMOTE_UNUSED(230) QVEMOTE_UNUSED(231) QVEMOTE_UNUSED(232) QVEMOTE_UNUSED(237) QVEMOTE_UNUSED(238)
QVEMOTE_UNUSED(239) QVEMOTE_UNUSED(240) QVEMOTE_UNUSED(241) QVEMOTE_UNUSED(242) QVEMOTE_UNUSED(243)
QVEMOTE_UNUSED(249) QVEMOTE_UNUSED(250)
// clang-format on

}  // extern "C"

// Both sides of the boundary use the same types.
#include <type_traits>
// Breaks the build, with the ordinal as message, when a signature here drifts from the shared
// header. At run time a difference would show only as garbled arguments.
#define QVEMOTE_ABI(n, Fn) static_assert(std::is_same_v<decltype(&QVEmote_##n), Fn>, #n);
QVEMOTE_ABI(2, EmoteCreateDriverFn)
QVEMOTE_ABI(3, EmotePrepareDataFn)
QVEMOTE_ABI(102, EmoteDriverFn)
QVEMOTE_ABI(119, EmoteCreatePlayerFn)
QVEMOTE_ABI(121, EmoteSetTargetFn)
QVEMOTE_ABI(202, EmotePlayerFn)
QVEMOTE_ABI(205, EmotePlayerFn)
QVEMOTE_ABI(236, EmotePlayerFn)
QVEMOTE_ABI(253, EmotePlayerFn)
QVEMOTE_ABI(256, EmotePlayerFn)
QVEMOTE_ABI(208, EmotePlayerByteFn)
QVEMOTE_ABI(212, EmotePlayerByteFn)
QVEMOTE_ABI(214, EmotePlayerFloatFn)
QVEMOTE_ABI(216, EmotePlayerFloatFn)
QVEMOTE_ABI(218, EmotePlayerFloatFn)
QVEMOTE_ABI(254, EmotePlayerFloatFn)
QVEMOTE_ABI(220, EmoteSetCoordFn)
QVEMOTE_ABI(222, EmoteSetFloatZeroFn)
QVEMOTE_ABI(224, EmoteSetFloatZeroFn)
QVEMOTE_ABI(226, EmoteSetColorFn)
QVEMOTE_ABI(228, EmoteCountVariablesFn)
QVEMOTE_ABI(229, EmoteVariableLabelFn)
QVEMOTE_ABI(233, EmoteSetVariableFn)
QVEMOTE_ABI(234, EmoteGetVariableFn)
QVEMOTE_ABI(235, EmoteFiveFloatsFn)
QVEMOTE_ABI(244, EmoteNameQueryFn)
QVEMOTE_ABI(246, EmoteNameQueryFn)
QVEMOTE_ABI(245, EmotePlayTimelineFn)
QVEMOTE_ABI(247, EmoteNameFn)
QVEMOTE_ABI(248, EmoteBlendRatioFn)
QVEMOTE_ABI(251, EmoteStopTimedFn)
QVEMOTE_ABI(252, EmotePlayerQueryFn)
QVEMOTE_ABI(255, EmoteTwoWordQueryFn)

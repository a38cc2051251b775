// The main window's size arithmetic over any numbers: the frame-size choice, the display-mode
// choice, the dragged-edge correction, the track limits and the aspect snap must never divide by
// zero, overflow (UBSan) or give a size out of range.
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/display_sizing.h"

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  int32_t Next() {
    int32_t value = 0;
    size_t n = size < 4 ? size : 4;
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const int32_t iw = in.Next(), ih = in.Next(), cw = in.Next(), ch = in.Next();
  const int32_t sw = in.Next(), sh = in.Next(), fx = in.Next(), fy = in.Next();
  const int32_t selector = in.Next();

  qv::FrameChoice choice{
      static_cast<uint8_t>(selector & 3), (selector & 4) != 0, iw, ih, cw, ch, sw, sh};
  qv::Size32 frame = qv::ChooseFrameSize(choice);
  // Only a filled frame may exceed the screen.
  if (choice.scaling_mode != 2 && !choice.fit_inside && sw >= 0 && sh >= 0 &&
      (frame.width > sw || frame.height > sh) && (frame.width > sw / 2 || frame.height > sh / 2))
    __builtin_trap();

  std::vector<qv::DisplayModeEntry> modes;
  while (in.size >= 12) {
    qv::DisplayModeEntry m;
    m.width = static_cast<uint32_t>(in.Next());
    m.height = static_cast<uint32_t>(in.Next());
    m.bits_per_pixel = static_cast<uint32_t>(in.Next());
    modes.push_back(m);
  }
  qv::Size32 mode = qv::ChooseDisplayMode(modes.data(), modes.size(), {sw, sh}, {iw, ih}, 32);
  if (!(mode == qv::Size32{sw, sh}) && (mode.width < iw || mode.height < ih)) __builtin_trap();

  qv::MonitorRect table[qv::kMonitorTableEntries] = {};
  table[selector & 15] = {0, 0, sw, sh};
  int32_t index = qv::UsableMonitorIndex(table, selector >> 8);
  if (index < 0 || index >= qv::kMonitorTableEntries) __builtin_trap();

  const double a = qv::AspectRatio(iw, ih);
  qv::SizingRect rect{cw, ch, sw, sh};
  qv::CorrectSizingRect((selector >> 4) & 15, fx, fy, a, &rect);
  qv::ComputeTrackLimits(iw, ih, sw, sh, fx, fy);
  qv::Size32 snap = qv::AspectClientSize(cw, ch, sw, sh, a);
  if (snap.width < 0 || snap.height < 0) __builtin_trap();
  return 0;
}

// Our stand-in for the E-mote player wrapper "QVEmote.dll". The engine takes its entries by
// ordinal; each entry here records its ordinal in the headless log and answers plausibly: the
// driver is a non-null handle, players get increasing handles, every test answers "no".
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

uint32_t gNextPlayer = 1;
int gDriver;

void Record(int ordinal) {
  const char* path = std::getenv("QV_HEADLESS_LOG");
  if (!path || !*path) return;
  if (FILE* log = std::fopen(path, "ab")) {
    std::fprintf(log, "emote\tordinal=%d\n", ordinal);
    std::fclose(log);
  }
}

}  // namespace

#define QVEMOTE_ENTRY(n) \
  extern "C" intptr_t QVEmote_##n(intptr_t, intptr_t, intptr_t, intptr_t) { Record(n); return 0; }

// Driver creation: the engine passes the address of three words and keeps the result.
extern "C" void* QVEmote_2(void*) {
  Record(2);
  return &gDriver;
}
// Player creation: driver, data, size, out handle.
extern "C" intptr_t QVEmote_119(void*, const void*, uint32_t, uint32_t* player) {
  Record(119);
  if (player) *player = gNextPlayer++;
  return 0;
}

QVEMOTE_ENTRY(1)
QVEMOTE_ENTRY(3)
QVEMOTE_ENTRY(101) QVEMOTE_ENTRY(102) QVEMOTE_ENTRY(103) QVEMOTE_ENTRY(104) QVEMOTE_ENTRY(105)
QVEMOTE_ENTRY(106) QVEMOTE_ENTRY(107) QVEMOTE_ENTRY(108) QVEMOTE_ENTRY(109) QVEMOTE_ENTRY(110)
QVEMOTE_ENTRY(111) QVEMOTE_ENTRY(112) QVEMOTE_ENTRY(113) QVEMOTE_ENTRY(114) QVEMOTE_ENTRY(115)
QVEMOTE_ENTRY(116) QVEMOTE_ENTRY(117) QVEMOTE_ENTRY(118) QVEMOTE_ENTRY(120) QVEMOTE_ENTRY(121)
QVEMOTE_ENTRY(201) QVEMOTE_ENTRY(202) QVEMOTE_ENTRY(203) QVEMOTE_ENTRY(204) QVEMOTE_ENTRY(205)
QVEMOTE_ENTRY(206) QVEMOTE_ENTRY(207) QVEMOTE_ENTRY(208) QVEMOTE_ENTRY(209) QVEMOTE_ENTRY(210)
QVEMOTE_ENTRY(211) QVEMOTE_ENTRY(212) QVEMOTE_ENTRY(213) QVEMOTE_ENTRY(214) QVEMOTE_ENTRY(215)
QVEMOTE_ENTRY(216) QVEMOTE_ENTRY(217) QVEMOTE_ENTRY(218) QVEMOTE_ENTRY(219) QVEMOTE_ENTRY(220)
QVEMOTE_ENTRY(221) QVEMOTE_ENTRY(222) QVEMOTE_ENTRY(223) QVEMOTE_ENTRY(224) QVEMOTE_ENTRY(225)
QVEMOTE_ENTRY(226) QVEMOTE_ENTRY(227) QVEMOTE_ENTRY(228) QVEMOTE_ENTRY(229) QVEMOTE_ENTRY(230)
QVEMOTE_ENTRY(231) QVEMOTE_ENTRY(232) QVEMOTE_ENTRY(233) QVEMOTE_ENTRY(234) QVEMOTE_ENTRY(235)
QVEMOTE_ENTRY(236) QVEMOTE_ENTRY(237) QVEMOTE_ENTRY(238) QVEMOTE_ENTRY(239) QVEMOTE_ENTRY(240)
QVEMOTE_ENTRY(241) QVEMOTE_ENTRY(242) QVEMOTE_ENTRY(243) QVEMOTE_ENTRY(244) QVEMOTE_ENTRY(245)
QVEMOTE_ENTRY(246) QVEMOTE_ENTRY(247) QVEMOTE_ENTRY(248) QVEMOTE_ENTRY(249) QVEMOTE_ENTRY(250)
QVEMOTE_ENTRY(251) QVEMOTE_ENTRY(252) QVEMOTE_ENTRY(253) QVEMOTE_ENTRY(254) QVEMOTE_ENTRY(255)
QVEMOTE_ENTRY(256)

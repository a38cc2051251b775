// Lookup tables of the blend modes and the row primitives: built once at engine initialisation,
// before the worker threads start and before the first frame, and only read afterwards (by every
// worker at once). They replace each division and 8-bit multiplication of the per-pixel work.
//
// Mode tables are indexed [source byte][destination byte], so one lookup gives a mode's result
// for a channel. Every entry is an integer rule; only the soft-light table goes through double
// arithmetic (a square root), and the program is built with SSE2 double math on both Windows
// targets so that it comes out byte for byte the same everywhere. BlendTablesChecksum lets a
// test prove that.
#pragma once

#include <cstdint>

namespace qv {

// [a][j] = trunc(a x (j - 255) / 256) and trunc(a x (j - 255) / 255): a signed difference j - 255
// scaled by an opacity 0..256.
extern int16_t SignedMul256Table[257][512];
extern int16_t SignedMul255Table[257][512];
// [j][i] = trunc(256 x i / j); row 0 is all 0 (a pixel whose new alpha is 0 takes no colour).
extern uint16_t DivTable[256][256];
// Indexed by a sum d + s (0..510) and by a difference s - d + 255.
extern uint8_t SatAddTable[511];
extern uint8_t SatSubTable[511];

extern uint8_t MulTable[256][256];
extern uint8_t DivideTable[256][256];
extern uint8_t ScreenTable[256][256];
extern uint8_t DifferenceTable[256][256];
extern uint8_t ExclusionTable[256][256];
extern uint8_t ColorDodgeTable[256][256];
extern uint8_t ColorBurnTable[256][256];
extern uint8_t HardLightTable[256][256];
extern uint8_t SoftLightTable[256][256];
extern uint8_t VividLightTable[256][256];
extern uint8_t LinearLightTable[256][256];
extern uint8_t LinearBurnTable[256][256];
extern uint8_t OverlayTable[256][256];
extern uint8_t PinLightTable[256][256];
extern uint8_t LightenTable[256][256];
extern uint8_t DarkenTable[256][256];

// The two signed tables.
void BuildSignedMulTables();
// Every table, the signed ones first: the screen, overlay and hard-light tables read
// SignedMul255Table. RegisterBlendKernels calls it.
void BuildBlendLookupTables();

// Start-up builds the tables on a thread of their own while the main window opens, off the way
// to the first frame. WaitForBlendLookupTables returns once they are built (at once when no build
// was started) and must run before anything blends; shutdown runs it too, so that a start-up that
// failed early leaves no thread behind. When no thread can be started the tables are built here.
void StartBuildingBlendLookupTables();
void WaitForBlendLookupTables();

// CRC-32 over the CRC-32 of each table in the order above.
uint32_t BlendTablesChecksum();

}  // namespace qv

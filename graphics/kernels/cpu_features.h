// What the processor offers to the pixel code: four flags read once at start-up, before the row
// primitives are chosen and before any worker thread exists; read-only afterwards. The decoders,
// the resampler and the frame scalers read them too.
#pragma once

#include <cstdint>

namespace qv {

struct CpuFeatures {
  uint8_t mmx = 0;
  uint8_t sse = 0;
  uint8_t sse2 = 0;
  uint8_t avx2 = 0;  // and the system saves the 256-bit registers
};

extern CpuFeatures gCpuFeatures;

// True when the processor has the CPUID instruction (bit 21 of EFLAGS can be toggled). Every
// x86_64 processor has it.
bool IsCpuidAvailable();

// Fills gCpuFeatures from CPUID leaf 1 (EDX bits 23, 25, 26) and, for AVX2, leaf 7 (EBX bit 5) with
// the AVX state enabled in XCR0; all stay 0 without CPUID or when leaf 0 reports no leaf 1.
void DetectCpuFeatures();

}  // namespace qv

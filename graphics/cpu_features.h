// What the processor offers to the pixel code: three flags read once at start-up, before the row
// primitives are chosen and before any worker thread exists; read-only afterwards. The decoders,
// the resampler and the frame scalers read them too.
#pragma once

#include <cstdint>

namespace qv {

struct CpuFeatures {
  uint8_t mmx = 0;
  uint8_t sse = 0;
  uint8_t sse2 = 0;
};

extern CpuFeatures gCpuFeatures;

// True when the processor has the CPUID instruction (bit 21 of EFLAGS can be toggled). Every
// x86_64 processor has it.
bool IsCpuidAvailable();

// Fills gCpuFeatures from CPUID leaf 1 (EDX bits 23, 25, 26); all stay 0 without CPUID or when
// leaf 0 reports no leaf 1.
void DetectCpuFeatures();

}  // namespace qv

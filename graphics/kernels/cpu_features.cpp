#include "graphics/kernels/cpu_features.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace qv {

CpuFeatures gCpuFeatures;

bool IsCpuidAvailable() {
#if defined(__x86_64__)
  return true;
#elif defined(__i386__)
  // Processors before CPUID cannot change the ID bit of EFLAGS.
  uint32_t before;
  uint32_t after;
  __asm__ volatile(
      "pushfl\n\t"
      "pushfl\n\t"
      "popl %0\n\t"
      "movl %0, %1\n\t"
      "xorl $0x200000, %1\n\t"
      "pushl %1\n\t"
      "popfl\n\t"
      "pushfl\n\t"
      "popl %1\n\t"
      "popfl"
      : "=&r"(before), "=&r"(after));
  return ((before ^ after) & 0x200000) != 0;
#else
  return false;
#endif
}

#if defined(__i386__) || defined(__x86_64__)
namespace {

// AVX2 needs the instructions (leaf 7) and a system that saves the SSE and AVX state (XCR0 bits 1
// and 2, readable once leaf 1 reports OSXSAVE).
bool HasAvx2(unsigned max_leaf, unsigned leaf1_ecx) {
  constexpr unsigned kOsxsave = 1u << 27, kAvx = 1u << 28;
  if (max_leaf < 7 || (leaf1_ecx & (kOsxsave | kAvx)) != (kOsxsave | kAvx)) return false;
  unsigned xcr0_low = 0, xcr0_high = 0;
  __asm__ volatile("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  if ((xcr0_low & 6) != 6) return false;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  return (ebx >> 5) & 1;
}

}  // namespace
#endif

void DetectCpuFeatures() {
  gCpuFeatures = CpuFeatures();
#if defined(__i386__) || defined(__x86_64__)
  if (!IsCpuidAvailable()) return;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx) || eax < 1) return;
  const unsigned max_leaf = eax;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return;
  gCpuFeatures.mmx = (edx >> 23) & 1;
  gCpuFeatures.sse = (edx >> 25) & 1;
  gCpuFeatures.sse2 = (edx >> 26) & 1;
  gCpuFeatures.avx2 = HasAvx2(max_leaf, ecx);
#endif
}

}  // namespace qv

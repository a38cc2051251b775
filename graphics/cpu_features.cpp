/*
 * Asks the processor through CPUID which vector instruction sets it has and keeps the answer in
 * one global; the availability probe runs first because CPUID faults where it does not exist.
 */
#include "graphics/cpu_features.h"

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
  // The first push saves the caller's flags for the final popfl; the second copy goes back with
  // bit 21 flipped and is read again to see whether the flip held.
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

void DetectCpuFeatures() {
  gCpuFeatures = CpuFeatures();
#if defined(__i386__) || defined(__x86_64__)
  if (!IsCpuidAvailable()) return;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx) || eax < 1) return;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return;
  gCpuFeatures.mmx = (edx >> 23) & 1;
  gCpuFeatures.sse = (edx >> 25) & 1;
  gCpuFeatures.sse2 = (edx >> 26) & 1;
#endif
}

}  // namespace qv

// The blend tables built beside the start-up sequence.
#include <thread>

#include "graphics/blend_tables.h"

namespace qv {

namespace {
// Held by pointer: a process that ends while the tables are still being built (a fatal error
// early in start-up) must not run the destructor of a thread nobody joined.
std::thread* gTableBuilder = nullptr;
}  // namespace

void StartBuildingBlendLookupTables() {
  WaitForBlendLookupTables();
  try {
    gTableBuilder = new std::thread(BuildBlendLookupTables);
  } catch (...) {
    gTableBuilder = nullptr;
    BuildBlendLookupTables();
  }
}

void WaitForBlendLookupTables() {
  if (!gTableBuilder) return;
  gTableBuilder->join();
  delete gTableBuilder;
  gTableBuilder = nullptr;
}

}  // namespace qv

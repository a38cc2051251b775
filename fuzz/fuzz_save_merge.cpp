// Saving into an existing save file: whatever the old file holds, the merge either refuses it with
// a number or writes a file in which the DNOs just saved are found again, a variable and a
// picture, each inflated and restored as it was saved (the picture into an image object, which is
// made anew). Any other outcome aborts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/engine_reset.h"
#include "app/shell.h"
#include "commands/save_commands.h"
#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/object_tree.h"
#include "foundation/system_objects.h"
#include "fuzz/fuzz_support.h"
#include "graphics/image_payload.h"
#include "graphics/picture/cg_nodes.h"
#include "script/save_data.h"
#include "script/variables.h"

namespace {

constexpr int32_t kWidth = 3, kHeight = 2;
constexpr uint32_t kVariable = 1000;

// The DNO's record in the merged file, inflated; aborts when it is not there.
std::vector<uint8_t> Inflated(const std::vector<uint8_t>& file, int dno) {
  qv::SavedRecord record;
  std::vector<uint8_t> payload;
  if (qv::FindSavedRecord(file.data(), file.size(), dno, "load", "dno", &record) != 1 ||
      qv::SaveInflateItem(record, &payload) != 0)
    std::abort();
  return payload;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::fuzz::QuietReports();
  qv::ResetEngineState();
  qv::LoadQvSnp();  // the headless shell's built-in compressor
  qv::AllocVariableTable(kVariable + 1);
  const uint32_t sizes[1] = {4};
  qv::VarAllocate(qv::FindVariable(kVariable), qv::kVarTypeInt, 1, sizes);
  uint8_t pixels[kWidth * kHeight * 4];
  for (size_t i = 0; i < sizeof pixels; ++i) pixels[i] = static_cast<uint8_t>(i * 37 + size);
  if (qv::DnoStoreVariable(1, kVariable, true, 0) != 0 ||
      qv::DnoStoreImage(2, kWidth, kHeight, pixels) != 0)
    std::abort();

  const std::vector<uint8_t> old(data, data + size);
  std::vector<uint8_t> merged;
  if (qv::BuildSaveFile(&old, &merged) == 0) {
    const std::vector<uint8_t> variable = Inflated(merged, 1);
    if (qv::SaveRestoreVariable(kVariable, true, 0, variable.data(), variable.size(), "load",
                                "f") != 0)
      std::abort();
    const std::vector<uint8_t> image = Inflated(merged, 2);
    std::string path;
    qv::ResolveObjectPath(&path, "p", qv::gObjects.layers.current_folder, false);
    qv::ObjectNode* node = qv::CreateObjectNode(&qv::gObjects.layers.root, path, false, 1);
    if (!node || qv::CreateImagePayload(node) != 0 ||
        qv::SaveRestoreCg(node, path, image.data(), image.size()) != 0)
      std::abort();
    qv::ObjectNode* again =
        qv::FindObjectByPath(&qv::gObjects.layers.root, path, qv::FindMode::kObject);
    const qv::ImagePayload* restored = again ? qv::PayloadOf(again) : nullptr;
    if (!restored || restored->width != kWidth || restored->height != kHeight ||
        std::memcmp(restored->pixels, pixels, sizeof pixels) != 0)
      std::abort();
    qv::ReleaseCgNode(again);  // this run made no system objects to free it with the tree
  }
  qv::ResetEngineState();
  qv::StopFlag = 0;
  return 0;
}

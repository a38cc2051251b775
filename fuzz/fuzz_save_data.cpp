// Save files and memory slots: whatever a file holds, finding a record, inflating it and restoring
// it into a variable (or the slots of DNO 1024) must end in a numbered error or a box, never in a
// read past the data. The first byte chooses the DNO (0 the slots' 1024) and the second the target
// variable of a small fake table (integers, doubles and texts, scalar and arrays); the file
// follows.
#include <snappy-c.h>

#include <cstdint>
#include <vector>

#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "fuzz/fuzz_support.h"
#include "script/save_data.h"
#include "script/variables.h"

namespace {

int Compress(const char* source, size_t length, char* destination, size_t* room) {
  return snappy_compress(source, length, destination, room) == SNAPPY_OK ? 0 : -1;
}
int Uncompress(const char* source, size_t length, char* destination, size_t* room) {
  return snappy_uncompress(source, length, destination, room) == SNAPPY_OK ? 0 : -1;
}

void MakeVariables() {
  qv::AllocVariableTable(1005);
  const uint32_t sizes[2] = {2, 3};
  qv::VarAllocate(qv::FindVariable(1000), qv::kVarTypeInt, 0, sizes);
  qv::VarAllocate(qv::FindVariable(1001), qv::kVarTypeInt, 2, sizes);
  qv::VarAllocate(qv::FindVariable(1002), qv::kVarTypeFloat, 1, sizes);
  qv::VarAllocate(qv::FindVariable(1003), qv::kVarTypeString, 0, sizes);
  qv::VarAllocate(qv::FindVariable(1004), qv::kVarTypeString, 2, sizes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready =
      (qv::fuzz::QuietReports(), MakeVariables(),
       qv::gVariableCodec = {snappy_max_compressed_length, Compress, Uncompress}, true);
  (void)ready;
  if (size < 2) return 0;
  qv::ResetErrorReport();
  const int dno = data[0] == 0 ? qv::kSlotsDno : data[0];
  const uint32_t target = 1000 + data[1] % 5;
  const bool whole = (data[1] & 0x80) == 0;
  std::vector<uint8_t> file(data + 2, data + size);
  qv::SavedRecord record;
  if (qv::FindSavedRecord(file.data(), file.size(), dno, "load", "dno", &record) == 1) {
    std::vector<uint8_t> payload;
    if (dno == qv::kSlotsDno) {
      if (qv::SaveLoadMemorySlots(record) == 0)
        for (int slot = 0; slot < 4; ++slot)
          if (qv::FindSlotRecord(slot, 1, "load", "dno", &record) == 1 &&
              record.shape == qv::kShapeVariable && qv::SaveInflateItem(record, &payload) == 0)
            qv::SaveRestoreVariable(target, whole, 1, payload.data(), payload.size(), "load", "f");
    } else if (record.shape == qv::kShapeGroup) {
      qv::SaveRestoreGroup(record, "load", "f");
    } else if (record.shape <= qv::kShapeImage && qv::SaveInflateItem(record, &payload) == 0) {
      qv::SavedImage image;
      if (record.shape == qv::kShapeImage)
        qv::ParseSavedImage(payload, &image);
      else
        qv::SaveRestoreVariable(target, whole, 1, payload.data(), payload.size(), "load", "f");
    }
  }
  qv::ResetSaveData();
  qv::StopFlag = 0;
  return 0;
}

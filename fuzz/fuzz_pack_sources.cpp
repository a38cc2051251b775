// The pack sources together: packs beside the program and in its "pac" folders, update packs that
// hide entries of the others, and data appended to the program, which hides them all. Checks that
// span packs (repeated names, the counts of packs and entries) must refuse with a numbered error,
// and every entry the index keeps must be read from the pack it names. The input holds the
// program (its first four bytes stand for the resource value) and the packs, separated by the file
// separator, in the order of kPackFiles.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/appended_data.h"
#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/file_locator.h"
#include "foundation/pack_index.h"
#include "foundation/startup.h"
#include "fuzz/fuzz_support.h"

namespace {

// Where each piece of the input goes; pieces past the list become further packs in "pac". The
// second-level "pac" folder lies deeper than the engine looks.
constexpr const char* kPackFiles[] = {"data.qpf", "pac/more.qpf", "update1.qpf", "update2.qpf",
                                      "pac/pac/deep.qpf"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready =
      (qv::fuzz::QuietReports(), qv::BuildPackNameTableAndScriptKey(&qv::gDataKeys),
       qv::gPaths.data_folder = qv::fuzz::ScratchFolder::Path() + "\\",
       qv::gPaths.exe_path = qv::gPaths.data_folder + "game.exe", true);
  (void)ready;
  qv::fuzz::ScratchFolder::Clear();
  const std::vector<std::string_view> files = qv::fuzz::SplitFiles(data, size);
  qv::fuzz::WriteScratchFile("game.exe", files[0]);
  for (size_t i = 1; i < files.size(); ++i) {
    const std::string name = i - 1 < std::size(kPackFiles)
                                 ? kPackFiles[i - 1]
                                 : "pac/extra" + std::to_string(i) + ".qpf";
    qv::fuzz::WriteScratchFile(name, files[i]);
  }
  qv::ResetErrorReport();
  qv::gStartup = qv::StartupState();
  if (qv::fuzz::ClassifyProgram(files[0], &qv::gAppendedData) == 1) {
    qv::gStartup.appended_data_present = 1;
    qv::gStartup.config_in_pack = 1;
  }
  if (qv::BuildPackIndex() == 0) {
    for (const std::string& name : qv::gPackIndex.names) {
      qv::FileLocator locator;
      if (qv::LocateResource(&locator, name, true) == 2) qv::ReadLocatedFile(&locator, name);
    }
  }
  qv::ResetPackIndex();
  qv::StopFlag = 0;
  return 0;
}

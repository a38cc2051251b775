// A compiler for the link tests: it follows the hand-over with a fixed minimal game, or misbehaves
// as QV_LINK_MODE asks (fail, exit, damaged).
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/compiler_link.h"
#include "foundation/engine_config_file.h"
#include "outside/compiler/compiler_exchange.h"
#include "script/script_data.h"

namespace {

std::vector<uint8_t> ConfigFile() {
  qv::EngineConfig config;
  config.client_width = 320;
  config.client_height = 240;
  config.title = "link";
  return qv::WriteEngineConfig(config, qv::kDataVersion);
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode_value = std::getenv("QV_LINK_MODE");
  std::string mode = mode_value ? mode_value : "ok";
  if (argc < 2 || std::strcmp(argv[1], "qv") != 0) return 2;
  if (mode == "exit") return 1;
  std::vector<qv::CompilerFile> files = {{"qvbin\\qvcfg.qbn", ConfigFile()}};
  if (mode == "damaged") {
    // Announce more files than the records hold.
    HANDLE link = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, qv::kCompilerMappingName);
    uint8_t* view = static_cast<uint8_t*>(MapViewOfFile(link, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    int result = qv::HandOverToEngine(files, "", true);
    uint32_t count = 5;
    std::memcpy(view + qv::kLinkFileCount, &count,
                4);  // read by the engine after the compiler ends
    return result;
  }
  return qv::HandOverToEngine(files, "", mode != "fail") == 0 ? 0 : 1;
}

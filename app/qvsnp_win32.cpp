// "QVSnp.dll", the compression library of the save data, loaded at every start. Its entries are
// bound by name from one table; a missing required entry is reported by its own box, and start-up
// goes on without it. A library that does not load at all ends start-up after the pack index.
#include <windows.h>

#include <type_traits>

#include "app/qvsnp_abi.h"
#include "app/shell.h"
#include "foundation/error_report.h"
#include "script/save_data.h"

namespace qv {

namespace {

struct QvSnpBinding {
  HMODULE module = nullptr;
  QVSnpCompressedLengthFn compressed_length = nullptr;
  QVSnpCompressFn compress = nullptr;
  QVSnpUncompressedLengthFn uncompressed_length = nullptr;
  QVSnpUncompressFn uncompress = nullptr;
};

QvSnpBinding gQvSnp;

// Stores a looked-up entry into its member, as the member's own type.
template <auto Member>
void BindEntry(FARPROC entry) {
  using Fn = std::remove_reference_t<decltype(gQvSnp.*Member)>;
  gQvSnp.*Member = reinterpret_cast<Fn>(reinterpret_cast<void*>(entry));
}

struct QvSnpEntry {
  const char* name;
  void (*bind)(FARPROC entry);
  bool required;  // reported when the library lacks it
};

constexpr QvSnpEntry kQvSnpEntries[] = {
    {"QVSnp_CompressedLength", BindEntry<&QvSnpBinding::compressed_length>, false},
    {"QVSnp_Compress", BindEntry<&QvSnpBinding::compress>, true},
    {"QVSnp_UncompressedLength", BindEntry<&QvSnpBinding::uncompressed_length>, true},
    {"QVSnp_Uncompress", BindEntry<&QvSnpBinding::uncompress>, true},
};

}  // namespace

int LoadQvSnp() {
  gQvSnp.module = LoadLibraryA("QVSnp.dll");
  if (!gQvSnp.module) {
    DWORD error = GetLastError();
    char system_text[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                   system_text, sizeof system_text, nullptr);
    ErrorBox("", "QVSnp.dll エラーです。\r\n\r\nエラー番号 = %d\r\n\r\n%s",
             {static_cast<int64_t>(error), system_text});
    return -1;
  }
  for (const QvSnpEntry& entry : kQvSnpEntries) {
    FARPROC found = GetProcAddress(gQvSnp.module, entry.name);
    entry.bind(found);
    if (!found && entry.required) ErrorBox("", "%s が見つかりません。", {entry.name});
  }
  // The save data uses what was found; a missing entry is refused there with a number.
  gVariableCodec = {gQvSnp.compressed_length, gQvSnp.compress, gQvSnp.uncompress};
  return 0;
}

void FreeQvSnp() {
  if (gQvSnp.module) FreeLibrary(gQvSnp.module);
  gQvSnp = QvSnpBinding();
  gVariableCodec = VariableCodec();
}

}  // namespace qv

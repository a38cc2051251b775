// The Flash host's verbs on Windows: the child window, "atl.dll"'s control hosting, and the
// control's IDispatch. Every verb runs on the window thread: the control lives in that thread's
// apartment and its window is a child of the main window.
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <string>

#include "foundation/com_ref.h"
#include "foundation/error_report.h"
#include "foundation/library_entry_win32.h"
#include "foundation/platform.h"
#include "foundation/startup.h"
#include "foundation/win32_state.h"
#include "media/flash_host.h"

namespace qv {

namespace {

constexpr wchar_t kFlashClassId[] = L"{d27cdb6e-ae6d-11cf-96b8-444553540000}";
// IShockwaveFlash, a dual interface: its IDispatch part is all the engine calls.
constexpr IID kIidShockwaveFlash = {
    0xD27CDB6C, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

using AtlAxWinInitFn = BOOL(WINAPI*)();
using AtlAxCreateControlFn = HRESULT(WINAPI*)(LPCOLESTR, HWND, IStream*, IUnknown**);
using AtlAxGetControlFn = HRESULT(WINAPI*)(HWND, IUnknown**);

// "atl.dll" is looked for once per run and stays loaded.
struct AtlBinding {
  bool looked_up = false;
  HMODULE module = nullptr;
  AtlAxWinInitFn win_init = nullptr;
  AtlAxCreateControlFn create_control = nullptr;
  AtlAxGetControlFn get_control = nullptr;
};
AtlBinding gAtl;

bool BindAtl() {
  if (gAtl.looked_up) return gAtl.module != nullptr;
  gAtl.looked_up = true;
  char folder[MAX_PATH];
  const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  HMODULE module = nullptr;
  if (length != 0 && length < MAX_PATH)
    module = LoadLibraryA((std::string(folder, length) + "\\atl.dll").c_str());
  if (module) {
    LookUpEntry(module, "AtlAxWinInit", &gAtl.win_init);
    LookUpEntry(module, "AtlAxCreateControl", &gAtl.create_control);
    LookUpEntry(module, "AtlAxGetControl", &gAtl.get_control);
    // A library without the hosting entries cannot host the control either.
    if (gAtl.win_init && gAtl.create_control && gAtl.get_control) {
      gAtl.module = module;
      return true;
    }
    FreeLibrary(module);
  }
  ErrorBox("", "ATL.DLLが見つかりませんでした。");
  return false;
}

// Calls the control's member of that name. A property put passes its one value as the named
// DISPID_PROPERTYPUT argument, as IDispatch wants it.
HRESULT CallByName(IDispatch* control, const wchar_t* name, WORD flags, VARIANT* args,
                   UINT arg_count, VARIANT* result) {
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = control->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  DISPID put_id = DISPID_PROPERTYPUT;
  const bool put = flags == DISPATCH_PROPERTYPUT;
  DISPPARAMS params{args, put ? &put_id : nullptr, arg_count, put ? 1u : 0u};
  return control->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr,
                         nullptr);
}

// A member's value as a 32-bit integer; false when the call fails or gives no number.
bool CallForInt(IDispatch* control, const wchar_t* name, WORD flags, int32_t* value) {
  VARIANT result;
  VariantInit(&result);
  bool ok = SUCCEEDED(CallByName(control, name, flags, nullptr, 0, &result)) &&
            SUCCEEDED(VariantChangeType(&result, &result, 0, VT_I4));
  if (ok) *value = V_I4(&result);
  VariantClear(&result);
  return ok;
}

// The Shift-JIS text in UTF-16, at most max_units units; false when it does not fit.
bool ToWide(const std::string& text, size_t max_units, std::wstring* wide) {
  wide->assign(max_units + 1, L'\0');
  const int units = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide->data(),
                                        static_cast<int>(max_units + 1));
  if (units <= 0) return false;
  wide->resize(static_cast<size_t>(units - 1));
  return true;
}

int32_t CreateControlOnWindowThread(HWND window, const std::string& path) {
  std::wstring wide_path;
  if (!ToWide(path, kFlashPathUnits, &wide_path) || !BindAtl()) return 0;
  gAtl.win_init();
  if (FAILED(gAtl.create_control(kFlashClassId, window, nullptr, nullptr))) return 0;
  ComRef<IUnknown> unknown;
  if (FAILED(gAtl.get_control(window, unknown.put())) || !unknown) return 0;
  ComRef<IDispatch> control;
  const HRESULT hr =
      unknown->QueryInterface(kIidShockwaveFlash, reinterpret_cast<void**>(control.put()));
  unknown.Reset();
  if (FAILED(hr) || !control) return 0;

  VARIANT movie;
  VariantInit(&movie);
  V_VT(&movie) = VT_BSTR;
  V_BSTR(&movie) = SysAllocString(wide_path.c_str());
  CallByName(control.get(), L"Movie", DISPATCH_PROPERTYPUT, &movie, 1, nullptr);
  VariantClear(&movie);
  int32_t total_frames = 0;
  CallForInt(control.get(), L"TotalFrames", DISPATCH_PROPERTYGET, &total_frames);
  CallByName(control.get(), L"Play", DISPATCH_METHOD, nullptr, 0, nullptr);
  // The portable host record keeps the control from here; ReleaseFlashInterface lets it go.
  gFlash.control = control.Detach();
  ++gFlash.references;
  return total_frames;
}

}  // namespace

void* CreateFlashHostWindow(const FlashRect& rect) {
  HWND window = nullptr;
  OnWindowThread([&] {
    window = CreateWindowExA(0, gPaths.instance_name.c_str(), "qv_fls",
                             WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect.x,
                             rect.y, rect.width, rect.height, gWin32.main_window, nullptr,
                             gWin32.instance, nullptr);
    if (!window) return;
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
  });
  return window;
}

void DestroyFlashHostWindow(void* window) {
  OnWindowThread([window] { DestroyWindow(static_cast<HWND>(window)); });
}

void MoveFlashHostWindow(void* window, const FlashRect& rect) {
  OnWindowThread([&] {
    MoveWindow(static_cast<HWND>(window), rect.x, rect.y, rect.width, rect.height, TRUE);
  });
}

int32_t CreateFlashControl(void* window, const std::string& path) {
  int32_t total_frames = 0;
  OnWindowThread(
      [&] { total_frames = CreateControlOnWindowThread(static_cast<HWND>(window), path); });
  return total_frames;
}

void ReleaseFlashInterface(void* control) {
  OnWindowThread([control] { ComRef<IDispatch> held(static_cast<IDispatch*>(control)); });
}

bool FlashPlaying(void* control, bool* playing) {
  bool ok = false;
  OnWindowThread([&] {
    VARIANT result;
    VariantInit(&result);
    ok = SUCCEEDED(CallByName(static_cast<IDispatch*>(control), L"Playing", DISPATCH_PROPERTYGET,
                              nullptr, 0, &result));
    *playing = ok && V_VT(&result) == VT_BOOL && V_BOOL(&result) == VARIANT_TRUE;
    VariantClear(&result);
  });
  return ok;
}

bool FlashCurrentFrame(void* control, int32_t* frame) {
  bool ok = false;
  OnWindowThread([&] {
    ok = CallForInt(static_cast<IDispatch*>(control), L"CurrentFrame",
                    DISPATCH_METHOD | DISPATCH_PROPERTYGET, frame);
  });
  return ok;
}

bool FlashVariableText(void* control, const std::string& name, std::string* text) {
  bool ok = false;
  OnWindowThread([&] {
    std::wstring wide_name;
    if (!ToWide(name, kFlashPathUnits, &wide_name)) return;
    VARIANT arg;
    VariantInit(&arg);
    V_VT(&arg) = VT_BSTR;
    V_BSTR(&arg) = SysAllocString(wide_name.c_str());
    VARIANT result;
    VariantInit(&result);
    if (SUCCEEDED(CallByName(static_cast<IDispatch*>(control), L"GetVariable", DISPATCH_METHOD,
                             &arg, 1, &result)) &&
        V_VT(&result) == VT_BSTR) {
      const BSTR value = V_BSTR(&result);
      const int length = static_cast<int>(SysStringLen(value));
      const int bytes = WideCharToMultiByte(CP_ACP, 0, value, length, nullptr, 0, nullptr, nullptr);
      text->assign(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
      if (bytes > 0)
        WideCharToMultiByte(CP_ACP, 0, value, length, text->data(), bytes, nullptr, nullptr);
      ok = true;
    }
    VariantClear(&result);
    VariantClear(&arg);
  });
  return ok;
}

}  // namespace qv

// Our stand-in for the Flash player control, for tests: an in-process COM server that a test
// registers under the control's class id in its own Wine prefix, written from what the engine and
// Wine's ATL host ask of the control.
//
// The host (ATL) creates the object, gives it its client site, activates it in place in the host
// window and passes its rectangle on every size change; the engine then calls six members through
// IDispatch by name: "Movie" (put: the file's path), "TotalFrames", "Play", "Playing",
// "CurrentFrame" and "GetVariable". The stand-in reads the frame count and rate from the SWF file's
// header (FWS, or CWS through zlib), plays by the clock from "Play" on, stopping at the last frame,
// and answers variables from "<movie>.vars" (lines "name=value", Shift-JIS). In place it shows a
// GDI child window filled with the movie's background colour. Every call is a `flash` record in
// the headless log (QV_HEADLESS_LOG), as the engine's own records are.
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Serves one COM class: DllGetClassObject hands out a static factory, and each FlashControl it
// makes joins the OLE object, its in-place window and the scripting interface under one reference
// count. Putting "Movie" through Invoke reads the header and the variables file into the control,
// and the other members answer from that copy. No frame is ever decoded and no timer runs: "Play"
// stores a start tick, and the current frame is worked out from the clock when asked. The movie
// may be put before or after the window exists, as both paths hand the background colour to the
// window.
constexpr CLSID kClassId = {
    0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr IID kIidShockwaveFlash = {
    0xD27CDB6C, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr char kWindowClass[] = "QvFlashStandIn";

// Changed only through the Interlocked calls, by the control's constructor and destructor and by
// LockServer.
LONG gObjects = 0;  // live objects and server locks, for DllCanUnloadNow
// Set when the DLL is loaded. The window class is registered and looked up under this handle, so
// both uses must agree.
HINSTANCE gModule = nullptr;

// --- The headless log.

std::string Escape(const std::string& text) {
  // Keeps each record on one line with its fields apart: a raw tab or newline in a value would
  // look like the next field or record. The backslash is doubled so that the text can be read
  // back.
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A Shift-JIS trail byte may equal '\': it is copied with its lead byte.
    if (((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < text.size()) {
      // Copies two bytes and steps over the trail byte; the loop's own step covers the lead byte.
      // The bytes 0xA1 to 0xDF between the two ranges are single-byte characters and go through
      // the switch.
      out += text.substr(i++, 2);
      continue;
    }
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += static_cast<char>(c);
    }
  }
  return out;
}

// One record: "flash", then call=NAME and the fields given as "key=value" pairs.
void Record(const char* call, std::initializer_list<std::pair<const char*, std::string>> fields) {
  const char* path = std::getenv("QV_HEADLESS_LOG");
  if (!path || !*path) return;
  std::string line = std::string("flash\tcall=") + call;
  // Only the values are escaped, so keys must be plain text without tabs or equals signs.
  for (const auto& [key, value] : fields) line += std::string("\t") + key + "=" + Escape(value);
  line += "\n";
  if (FILE* log = std::fopen(path, "ab")) {
    // Written by length, so a NUL inside a value does not cut the record short.
    std::fwrite(line.data(), 1, line.size(), log);
    std::fclose(log);
  }
}

std::string Num(long long value) { return std::to_string(value); }

// A length of -1 means text that ends in a NUL. The result is in the process's ANSI code page, so
// it is Shift-JIS only where that is the code page in force.
std::string Narrow(const wchar_t* text, int length = -1) {
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, length, out.data(), bytes, nullptr, nullptr);
  // With -1 the count includes the terminator: "abc" gives 4 bytes and must end up as 3. With an
  // explicit length no terminator is written, and nothing may be removed.
  if (length < 0) out.pop_back();  // the NUL
  return out;
}

// The size is passed explicitly, so no terminator is counted. Empty or unconvertible text gives an
// empty string.
std::wstring Wide(const std::string& text) {
  const int units =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(units > 0 ? units : 0), L'\0');
  if (units > 0)
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), units);
  return out;
}

// --- The movie file.

struct MovieInfo {
  // The defaults also stand for a movie that could not be read: with 0 frames it stays at frame 0
  // and never plays, on a white window.
  bool read = false;
  int32_t frames = 0;
  double rate = 0;  // frames a second
  COLORREF background = RGB(255, 255, 255);
};

// The header after the signature, version and length: a bit-packed rectangle, the rate (8.8
// fixed point) and the frame count, then the tags, of which a first SetBackgroundColor (9) gives
// the colour.
MovieInfo ReadBody(const std::vector<uint8_t>& body) {
  MovieInfo info;
  if (body.empty()) return info;
  // The top five bits of the first byte give the width of each of the rectangle's four fields.
  const unsigned bits = body[0] >> 3;
  // Five bits plus four fields, rounded up to whole bytes: with 15-bit fields that is 65 bits, so
  // the rate starts at byte 9.
  size_t pos = (5 + 4 * bits + 7) / 8;
  if (pos + 4 > body.size()) return info;
  // The fraction comes first: the bytes 80 0C mean 12.5 frames a second.
  info.rate = body[pos + 1] + body[pos] / 256.0;
  // Low byte first: 2C 01 is 300 frames.
  info.frames = body[pos + 2] | body[pos + 3] << 8;
  info.read = true;
  pos += 4;
  if (pos + 2 <= body.size()) {
    // The tag's code is in the upper ten bits and its length in the lower six. A background colour
    // tag of three bytes is 9 * 64 + 3 = 0x0243, stored as 43 02.
    const unsigned header = body[pos] | body[pos + 1] << 8;
    if (header >> 6 == 9 && (header & 0x3f) >= 3 && pos + 5 <= body.size())
      info.background = RGB(body[pos + 2], body[pos + 3], body[pos + 4]);
  }
  return info;
}

MovieInfo ReadMovie(const std::wstring& path) {
  std::vector<uint8_t> file;
  // Other readers may have the file open at the same time, but the open fails while someone holds
  // it for writing.
  HANDLE handle =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  uint8_t buffer[4096];
  DWORD got = 0;
  // Stops at the end of the file or after about one megabyte, which is enough because only the
  // header at the front is used.
  while (ReadFile(handle, buffer, sizeof buffer, &got, nullptr) && got > 0 &&
         file.size() < (1 << 20))
    file.insert(file.end(), buffer, buffer + got);
  CloseHandle(handle);
  // The size test must come first, as it guards these reads and the step over eight bytes below.
  // The first letter, which tells the two kinds apart, is checked further on.
  if (file.size() < 8 || file[1] != 'W' || file[2] != 'S') return {};
  std::vector<uint8_t> body(file.begin() + 8, file.end());
  if (file[0] == 'C') {
    // More than ReadBody can ask for: the widest rectangle takes 17 bytes, the rate and count 4,
    // and the colour tag 5.
    std::vector<uint8_t> inflated(256);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return {};
    stream.next_in = body.data();
    stream.avail_in = static_cast<uInt>(body.size());
    stream.next_out = inflated.data();
    stream.avail_out = static_cast<uInt>(inflated.size());
    // The return value is not needed: the call stops when the output is full or the input ends or
    // is damaged, and ReadBody checks the length of what came out.
    inflate(&stream, Z_SYNC_FLUSH);
    // avail_out is the room left over, so this keeps just the bytes that were written.
    inflated.resize(inflated.size() - stream.avail_out);
    inflateEnd(&stream);
    body.swap(inflated);
  } else if (file[0] != 'F') {
    return {};
  }
  return ReadBody(body);
}

// A missing file gives an empty map, and every lookup then fails. When a name appears twice, the
// later line wins.
std::map<std::string, std::string> ReadVariables(const std::wstring& movie_path) {
  std::map<std::string, std::string> variables;
  std::ifstream in(Narrow(movie_path.c_str()) + ".vars", std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // The file is opened as binary, so the CR of a Windows line end is still there and would
    // become part of the value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Splits at the first equals sign: "a=b=c" gives the name "a" and the value "b=c". The search
    // is byte by byte, which works for Shift-JIS because its trail bytes start at 0x40, above '='.
    // Lines without the sign are passed over.
    const size_t equals = line.find('=');
    if (equals != std::string::npos) variables[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return variables;
}

// --- The child window.

LRESULT CALLBACK StandInWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    // BeginPaint also marks the area as painted; without it Windows would keep sending WM_PAINT.
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    // The colour lives in the window's user data, so painting needs no pointer to the control.
    HBRUSH brush =
        CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrA(window, GWLP_USERDATA)));
    FillRect(dc, &client, brush);
    // A new brush is made for each paint and has to be deleted, or GDI objects would pile up.
    DeleteObject(brush);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

void RegisterStandInClass() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = StandInWndProc;
  wc.hInstance = gModule;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kWindowClass;
  RegisterClassA(&wc);  // fails harmlessly once it is registered
}

// Where the host window (the child's parent) stands in its own parent's client area.
POINT HostOrigin(HWND host) {
  RECT rect{};
  GetWindowRect(host, &rect);
  POINT origin{rect.left, rect.top};
  // GetWindowRect answers in screen coordinates. With the host at (110, 80) and the parent's
  // client area starting at (100, 50), the result is (10, 30). A host without a parent keeps its
  // screen position.
  if (HWND parent = GetParent(host)) ScreenToClient(parent, &origin);
  return origin;
}

// --- The control.

enum Member : DISPID { kMovie = 1, kTotalFrames, kPlay, kPlaying, kCurrentFrame, kGetVariable };
// GetIDsOfNames turns names into ids from this table and Invoke switches on them, so a new member
// needs an enum value, an entry here and a case there.
constexpr struct {
  const wchar_t* name;
  DISPID id;
} kMembers[] = {
    {L"Movie", kMovie},     {L"TotalFrames", kTotalFrames},   {L"Play", kPlay},
    {L"Playing", kPlaying}, {L"CurrentFrame", kCurrentFrame}, {L"GetVariable", kGetVariable}};

// Each base brings its own IUnknown, and the overrides here serve them all with one count. A
// pointer to one base is not a pointer to another, so conversions must go through QueryInterface
// or a static_cast.
class FlashControl : public IOleObject, public IOleInPlaceObject, public IDispatch {
 public:
  FlashControl() { InterlockedIncrement(&gObjects); }
  ~FlashControl() {
    // Covers a control that is released without Close or InPlaceDeactivate; the site is not told
    // in that case.
    if (window_) DestroyWindow(window_);
    if (site_) site_->Release();
    InterlockedDecrement(&gObjects);
  }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    // IUnknown must give the same pointer each time, as COM compares it for identity, so one base
    // is chosen for it. The Flash interface id gets the IDispatch part only, so its members can be
    // reached by Invoke but not by direct calls.
    if (iid == IID_IUnknown || iid == IID_IOleObject)
      *out = static_cast<IOleObject*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject)
      *out = static_cast<IOleInPlaceObject*>(this);
    else if (iid == IID_IDispatch || iid == kIidShockwaveFlash)
      *out = static_cast<IDispatch*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    // Kept in a local because refs_ no longer exists after the delete, while the count still has
    // to be returned.
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) {
      Record("destroyed", {});
      delete this;
    }
    return left;
  }

  // IOleObject. The site is kept: ATL's host lives only as long as someone holds it.
  STDMETHODIMP SetClientSite(IOleClientSite* site) override {
    Record("SetClientSite", {{"site", site ? "1" : "0"}});
    // The new site is held before the old one is let go: if both are the same object, the other
    // order could destroy it. A null site just drops the old one, which ends the hold that host
    // and control have on each other.
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    return S_OK;
  }
  STDMETHODIMP GetClientSite(IOleClientSite** site) override {
    *site = site_;
    // The caller gets a reference of its own and must release it. Without a site the answer is
    // null and still S_OK.
    if (site_) site_->AddRef();
    return S_OK;
  }
  STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  // The save option is ignored, as there is nothing to save. The site stays held until it is
  // replaced or the control is destroyed.
  STDMETHODIMP Close(DWORD) override {
    Record("Close", {});
    InPlaceDeactivate();
    return S_OK;
  }
  STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent,
                      LPCRECT rect) override {
    // Any verb activates the control, but only the first one with a parent makes the window; later
    // ones are just logged.
    if (!window_ && parent) {
      IOleInPlaceSite* in_place = nullptr;
      // The site passed with the verb goes before the stored one. If neither offers the in-place
      // interface, the window is made all the same.
      IOleClientSite* from = site ? site : site_;
      if (from && SUCCEEDED(from->QueryInterface(IID_IOleInPlaceSite,
                                                 reinterpret_cast<void**>(&in_place)))) {
        in_place->OnInPlaceActivate();
        in_place->Release();
      }
      RegisterStandInClass();
      // Without a rectangle the window starts with no size and waits for SetObjectRects.
      const RECT at = rect ? *rect : RECT{0, 0, 0, 0};
      window_ = CreateWindowExA(0, kWindowClass, "qvflash", WS_CHILD | WS_VISIBLE, at.left, at.top,
                                at.right - at.left, at.bottom - at.top, parent, nullptr, gModule,
                                nullptr);
      // Uses the colour of a movie put earlier, or white if there is none yet.
      if (window_) SetWindowLongPtrA(window_, GWLP_USERDATA, movie_.background);
    }
    const RECT at = rect ? *rect : RECT{0, 0, 0, 0};
    const POINT host = parent ? HostOrigin(parent) : POINT{0, 0};
    Record("DoVerb", {{"verb", Num(verb)},
                      {"window", window_ ? "1" : "0"},
                      {"host_x", Num(host.x)},
                      {"host_y", Num(host.y)},
                      {"x", Num(at.left)},
                      {"y", Num(at.top)},
                      {"width", Num(at.right - at.left)},
                      {"height", Num(at.bottom - at.top)}});
    return S_OK;
  }
  STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
  STDMETHODIMP Update() override { return S_OK; }
  STDMETHODIMP IsUpToDate() override { return S_OK; }
  STDMETHODIMP GetUserClassID(CLSID* id) override {
    *id = kClassId;
    return S_OK;
  }
  STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
  // Accepted and ignored; the window takes its size from DoVerb and SetObjectRects.
  STDMETHODIMP SetExtent(DWORD, SIZEL*) override { return S_OK; }
  STDMETHODIMP GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  STDMETHODIMP Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP Unadvise(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  STDMETHODIMP GetMiscStatus(DWORD, DWORD* status) override {
    *status = 0;
    return S_OK;
  }
  STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // IOleInPlaceObject
  STDMETHODIMP GetWindow(HWND* window) override {
    *window = window_;
    return window_ ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP InPlaceDeactivate() override {
    // Makes a second call do nothing, so Close after a deactivation does not tell the site twice.
    if (!window_) return S_OK;
    DestroyWindow(window_);
    // Cleared before the site is told, so a call back from it finds the control inactive and the
    // destructor does not destroy the window again.
    window_ = nullptr;
    IOleInPlaceSite* in_place = nullptr;
    if (site_ && SUCCEEDED(site_->QueryInterface(IID_IOleInPlaceSite,
                                                 reinterpret_cast<void**>(&in_place)))) {
      in_place->OnInPlaceDeactivate();
      in_place->Release();
    }
    return S_OK;
  }
  STDMETHODIMP UIDeactivate() override { return S_OK; }
  // The second rectangle, for clipping, is ignored. Before activation there is no window to move,
  // and the call is only logged, with a host position of 0, 0.
  STDMETHODIMP SetObjectRects(LPCRECT position, LPCRECT) override {
    if (!position) return E_INVALIDARG;
    if (window_)
      MoveWindow(window_, position->left, position->top, position->right - position->left,
                 position->bottom - position->top, TRUE);
    const POINT host = window_ ? HostOrigin(GetParent(window_)) : POINT{0, 0};
    Record("SetObjectRects", {{"host_x", Num(host.x)},
                              {"host_y", Num(host.y)},
                              {"x", Num(position->left)},
                              {"y", Num(position->top)},
                              {"width", Num(position->right - position->left)},
                              {"height", Num(position->bottom - position->top)}});
    return S_OK;
  }
  STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }

  // IDispatch
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Only the first name is a member; any further ones name its parameters, and none are known
  // here, so they come back as DISPID_UNKNOWN with an error. Case does not matter in the
  // comparison.
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    HRESULT result = S_OK;
    for (UINT i = 0; i < count; ++i) {
      ids[i] = DISPID_UNKNOWN;
      for (const auto& member : kMembers)
        if (i == 0 && lstrcmpiW(names[i], member.name) == 0) ids[i] = member.id;
      if (ids[i] == DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;
    }
    return result;
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO*, UINT*) override {
    // Sets the result to empty without freeing what it held, as it is for output only. It stays
    // empty on every failure below.
    if (result) VariantInit(result);
    switch (id) {
      case kMovie: {
        // The movie can be set but not read back.
        if (!(flags & DISPATCH_PROPERTYPUT) || !params || params->cArgs != 1)
          return DISP_E_BADPARAMCOUNT;
        VARIANT path;
        VariantInit(&path);
        // Converts into a separate variant, so the caller's argument is left as it was. The copy
        // owns its string and is cleared once the text has been taken.
        if (FAILED(VariantChangeType(&path, &params->rgvarg[0], 0, VT_BSTR)))
          return DISP_E_TYPEMISMATCH;
        path_.assign(V_BSTR(&path), SysStringLen(V_BSTR(&path)));
        VariantClear(&path);
        // An unreadable file replaces the old movie with the defaults and still succeeds; the
        // record shows it as read=0.
        movie_ = ReadMovie(path_);
        variables_ = ReadVariables(path_);
        // A new movie waits at frame 0 until the next "Play".
        playing_since_ = 0;
        if (window_) {
          SetWindowLongPtrA(window_, GWLP_USERDATA, movie_.background);
          InvalidateRect(window_, nullptr, TRUE);
        }
        Record("Movie", {{"path", Narrow(path_.c_str())}, {"read", movie_.read ? "1" : "0"}});
        return S_OK;
      }
      case kTotalFrames:
        Record("TotalFrames", {{"value", Num(movie_.frames)}});
        return SetInt(result, movie_.frames);
      case kPlay:
        // Playing again starts over from the first frame, even in the middle of the movie.
        playing_since_ = GetTickCount();
        // 0 means "not playing", but the tick counter can be 0 when it wraps round, so that moment
        // is moved by a millisecond.
        if (playing_since_ == 0) playing_since_ = 1;
        Record("Play", {});
        return S_OK;
      case kPlaying: {
        // Frames count from 0, so a movie of 10 frames stops playing on reaching 9, and one with a
        // single frame never plays.
        const bool playing = Frame() < movie_.frames - 1 && playing_since_ != 0;
        Record("Playing", {{"value", playing ? "1" : "0"}});
        if (result) {
          V_VT(result) = VT_BOOL;
          V_BOOL(result) = playing ? VARIANT_TRUE : VARIANT_FALSE;
        }
        return S_OK;
      }
      case kCurrentFrame:
        Record("CurrentFrame", {{"value", Num(Frame())}});
        return SetInt(result, Frame());
      case kGetVariable: {
        if (!params || params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        VARIANT name;
        VariantInit(&name);
        if (FAILED(VariantChangeType(&name, &params->rgvarg[0], 0, VT_BSTR)))
          return DISP_E_TYPEMISMATCH;
        // The map holds the bytes of the file, so the name is brought into the same encoding
        // before the lookup.
        const std::string key =
            Narrow(V_BSTR(&name), static_cast<int>(SysStringLen(V_BSTR(&name))));
        VariantClear(&name);
        const auto it = variables_.find(key);
        Record("GetVariable", {{"name", key},
                               {"value", it == variables_.end() ? "" : it->second},
                               {"found", it == variables_.end() ? "0" : "1"}});
        // An unknown name is an error, which keeps it apart from a variable with an empty value.
        if (it == variables_.end()) return E_FAIL;
        if (result) {
          V_VT(result) = VT_BSTR;
          // The caller owns this string and frees it by clearing the variant.
          V_BSTR(result) = SysAllocString(Wide(it->second).c_str());
        }
        return S_OK;
      }
    }
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  static HRESULT SetInt(VARIANT* result, int32_t value) {
    if (result) {
      V_VT(result) = VT_I4;
      V_I4(result) = value;
    }
    return S_OK;
  }
  // The frame the clock has reached since "Play", held at the last one.
  int32_t Frame() const {
    if (playing_since_ == 0 || movie_.frames <= 0) return 0;
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to
    // 0x00000100 is 512 ms.
    const double elapsed = (GetTickCount() - playing_since_) / 1000.0;
    const double frame = elapsed * movie_.rate;
    // At 12 frames a second, 2.5 seconds give frame 30. The limit is tested before the cast, so a
    // long wait cannot overflow the integer.
    return frame >= movie_.frames - 1 ? movie_.frames - 1 : static_cast<int32_t>(frame);
  }

  // Starts with the creator's reference, which CreateInstance gives up.
  LONG refs_ = 1;
  IOleClientSite* site_ = nullptr;
  HWND window_ = nullptr;
  std::wstring path_;
  MovieInfo movie_;
  std::map<std::string, std::string> variables_;
  DWORD playing_since_ = 0;
};

// Holds no state and exists once for the life of the DLL, so its reference counts are fixed
// numbers and nothing deletes it.
class ClassFactory : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    *out = nullptr;
    // The control cannot be made part of another object, as it has no separate inner IUnknown.
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* control = new FlashControl;
    Record("create", {});
    const HRESULT hr = control->QueryInterface(iid, out);
    // Drops the first reference. When the interface was found the count goes 1, 2, 1 and the
    // caller holds the object; when it was not, it goes from 1 to 0 and the control is destroyed.
    control->Release();
    return hr;
  }
  // Shares the counter with the live objects, so each lock needs its unlock before the DLL may go.
  STDMETHODIMP LockServer(BOOL lock) override {
    if (lock)
      InterlockedIncrement(&gObjects);
    else
      InterlockedDecrement(&gObjects);
    return S_OK;
  }
};
ClassFactory gFactory;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) gModule = instance;
  return TRUE;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID id, REFIID iid, void** out) {
  if (id != kClassId) {
    *out = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  return gFactory.QueryInterface(iid, out);
}

// COM may unload the DLL on S_OK, and the code of any control still alive would go with it, so the
// count must be 0 first.
extern "C" HRESULT WINAPI DllCanUnloadNow() { return gObjects == 0 ? S_OK : S_FALSE; }

/*
 * Runs the E-mote glue against a logging library that tests copy into a temporary folder, made the
 * current directory so that loading finds it or fails to. The usual path is LoadEmoteDriver,
 * CreateEmoteDriver, then MakePlayer for a payload, after which the glue reaches the library
 * through the numbered entries in gEmote. Results are judged by log lines, by returned values and,
 * in the last test, by the pixels drawn. gEmote.slots holds payload addresses, so players have to
 * be released before their payloads go out of scope.
 */
#include <windows.h>

#include <d3d9.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/error_report.h"
#include "graphics/image_payload.h"
#include "media/emote_binding.h"
#include "media/emote_controls.h"
#include "media/emote_player.h"
#include "media/emote_state.h"
#include "outside/qvemote/test_psb.h"

namespace qv {
namespace {

// A folder of its own as the current directory, with or without the two E-mote libraries.
class EmoteBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    folder_ = std::string(temp) + "qv_emote_test\\";
    CreateDirectoryA(folder_.c_str(), nullptr);
    GetCurrentDirectoryA(sizeof saved_, saved_);
    SetCurrentDirectoryA(folder_.c_str());
    log_ = folder_ + "emote.log";
    calls_ = folder_ + "emote_calls.log";
    // Logs left by an earlier run would mix with the new lines, so they go before the library can
    // write.
    DeleteFileA(log_.c_str());
    DeleteFileA(calls_.c_str());
    _putenv_s("QV_HEADLESS_LOG", log_.c_str());
    _putenv_s("QV_EMOTE_LOG", calls_.c_str());
  }
  void TearDown() override {
    // The library is freed first because Windows won't delete a loaded DLL. Likewise the old
    // directory is restored before the folder is removed, since a process's current directory
    // can't be removed.
    FreeEmoteLibrary();
    _putenv_s("QV_HEADLESS_LOG", "");
    _putenv_s("QV_EMOTE_LOG", "");
    SetCurrentDirectoryA(saved_);
    for (const char* name : {"QVEmote.dll", "emotedriver.dll", "emote.log", "emote_calls.log"})
      DeleteFileA((folder_ + name).c_str());
    RemoveDirectoryA(folder_.c_str());
  }
  // `from` is a folder below the outside tools' ("..\\variants\\x" for a variant).
  void CopyLibrary(const char* name, const char* from = ".") {
    const char* outside = std::getenv("QV_OUTSIDE");
    ASSERT_NE(outside, nullptr);
    ASSERT_TRUE(CopyFileA((std::string(outside) + "\\" + from + "\\" + name).c_str(),
                          (folder_ + name).c_str(), FALSE));
  }
  std::string Log() { return Read(log_); }
  // The calls the stand-in logged with their arguments since the last look.
  std::string Calls() {
    // Deleting the file after reading makes the next look start empty. A file that isn't there
    // reads as empty text.
    std::string text = Read(calls_);
    DeleteFileA(calls_.c_str());
    return text;
  }
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The stand-in with a driver object (on a device it never draws with) and a player on `payload`
  // made from `psb`.
  void StartLibrary(const char* from = ".") {
    CopyLibrary("QVEmote.dll", from);
    CopyLibrary("emotedriver.dll");
    ASSERT_EQ(LoadEmoteDriver(), 0);
    ASSERT_TRUE(gEmote.available);
    ASSERT_EQ(CreateEmoteDriver(&device_), 0);
  }
  // Returns CreateEmotePlayer's result, 0 for success. The data is prepared before a player is
  // made from it, and the notification is skipped when there is no player to name.
  int MakePlayer(ImagePayload* payload, const std::vector<uint8_t>& psb) {
    PrepareEmoteData(psb.data(), static_cast<uint32_t>(psb.size()), nullptr);
    const int result = CreateEmotePlayer(payload, psb.data(), static_cast<uint32_t>(psb.size()));
    if (result == 0) NotifyPsbPlayer(EmotePlayerOf(payload));
    return result;
  }
  static std::vector<uint8_t> Psb() {
    TestPsb psb;
    psb.colour = 0x204060;
    psb.variables = {{"a", 0.0f}, {"\x96\xDA", 2.0f}};      // a Shift-JIS name passes as it is
    psb.timelines = {{"\xE8\xB5\xB0", 30}, {"idle", 600}};  // 走 in UTF-8
    return EncodeTestPsb(psb);
  }

  std::string folder_;
  std::string log_;
  std::string calls_;
  int device_ = 0;
  char saved_[MAX_PATH];
};

TEST_F(EmoteBindingTest, RunsWithoutTheLibraries) {
  // Missing libraries are no error: the load still returns 0, and `available` tells whether there
  // is a library to call.
  EXPECT_EQ(LoadEmoteDriver(), 0);
  EXPECT_FALSE(gEmote.available);
  CopyLibrary("QVEmote.dll");  // the wrapper alone is not enough
  EXPECT_EQ(LoadEmoteDriver(), 0);
  EXPECT_FALSE(gEmote.available);
  EXPECT_EQ(gEmote.module, nullptr);
}

TEST_F(EmoteBindingTest, BindsEveryOrdinalAndReleasesPlayersAtShutdown) {
  CopyLibrary("QVEmote.dll");
  CopyLibrary("emotedriver.dll");
  ASSERT_EQ(LoadEmoteDriver(), 0);
  ASSERT_TRUE(gEmote.available);
  // Compares both ways: a known ordinal must be bound, and any other number must stay null.
  for (int ordinal = 1; ordinal < kEmoteOrdinals; ++ordinal)
    EXPECT_EQ(gEmote.entries[ordinal] != nullptr, IsEmoteOrdinal(ordinal)) << ordinal;

  EmoteState emote = kDefaultEmoteState;
  emote.player = 7;
  ImagePayload payload{};
  payload.emote = &emote;
  // Player 7 is entered by hand in a middle slot, so the release has to look through the table and
  // can't stop at the first empty slot.
  gEmote.slots[5] = &payload;
  gEmote.driver = &payload;  // any non-null driver object
  EXPECT_EQ(IsEmoteAnimating(), 0);
  ReleaseEmotePlayers();
  EXPECT_EQ(gEmote.slots[5], nullptr);
  EXPECT_EQ(emote.player, 0u);
  EXPECT_EQ(gEmote.driver, nullptr);
  // 246 comes from IsEmoteAnimating. The release then calls 202 for the player before 102 for the
  // driver, so the driver outlasts its players.
  EXPECT_EQ(Log(),
            "emote\tordinal=255\nemote\tordinal=246\nemote\tordinal=202\nemote\tordinal=102\n");
}

TEST_F(EmoteBindingTest, TheGlueDrivesTheLibrarysPlayers) {
  StartLibrary();
  ImagePayload payload{};
  const std::vector<uint8_t> psb = Psb();
  ASSERT_EQ(MakePlayer(&payload, psb), 0);
  const std::string size = std::to_string(psb.size());
  EXPECT_EQ(Calls(), "2 device=set\n3 size=" + size + "\n119 size=" + size + " -> 1\n205 1\n");

  SetEmoteParam1(&payload, 128 / 256.0f);
  // This parameter is limited to 1: 7.0 goes in and 218 logs 1, while the 0.5 above passes
  // unchanged.
  SetEmoteParam2(&payload, 7.0f);
  // The name goes in as Shift-JIS and reaches the library as UTF-8. The 1000 milliseconds become
  // 60 frames, and 248 is called twice, first with 0 and then with the 0.5 asked for.
  PlayEmoteBlendTimeline(&payload, "\x91\x96", 1000, 0.5f);  // 走
  PlayEmoteTimeline(&payload, "idle");
  // Names and values alternate, each followed by the two separator bytes, and values are in
  // thousandths: 1500 becomes 1.5 and -250 becomes -0.25. The literal is split because a hex
  // escape takes in every hex digit after it, so 1500 would otherwise join the escape before it.
  ApplyEmoteVariableList(&payload,
                         "a\x81\x92"
                         "1500\x81\x92"
                         "\x96\xDA\x81\x92-250\x81\x92");
  EXPECT_EQ(Calls(),
            "214 1 0.5\n218 1 1\n245 1 \xE8\xB5\xB0 3\n248 1 \xE8\xB5\xB0 0 60 0 0\n"
            "248 1 \xE8\xB5\xB0 0.5 60 0 0\n245 1 idle 1\n233 1 a 1.5 0 0\n"
            "233 1 \x96\xDA -0.25 0 0\n");
  // Building the list turns the values back into thousandths, so it gives the text that was
  // applied; the 2.0 from the data has been replaced.
  EXPECT_EQ(BuildEmoteVariableList(&payload),
            "a\x81\x92"
            "1500\x81\x92"
            "\x96\xDA\x81\x92-250\x81\x92");
  EXPECT_EQ(QueryEmoteOrdinal244(&payload, "\x91\x96"), 1);
  EXPECT_EQ(QueryEmoteOrdinal244(&payload, "walk"), 0);

  // 走 lasts 30 frames: half a second in, it plays; after it, only idle does.
  AdvanceEmotePlayer(&payload, 250.0f);
  EXPECT_EQ(IsEmoteTimelinePlaying(&payload, "\x91\x96"), 1);
  AdvanceEmotePlayer(&payload, 500.0f);
  EXPECT_EQ(IsEmoteTimelinePlaying(&payload, "\x91\x96"), 0);
  // A null name asks about any timeline, and idle is still running.
  EXPECT_EQ(IsEmoteTimelinePlaying(&payload, nullptr), 1);
  EXPECT_EQ(IsEmoteAnimating(), 1);
  StopEmoteTimeline(&payload, "idle");
  EXPECT_EQ(IsEmoteAnimating(), 0);
  DeleteEmotePlayer(&payload);
}

TEST_F(EmoteBindingTest, BadDataAndTheHundredAndTwentyNinthPlayerFail) {
  StartLibrary();
  ImagePayload bad{};
  std::vector<uint8_t> psb = Psb();
  psb[0] = 'X';
  EXPECT_EQ(MakePlayer(&bad, psb), 1);
  EXPECT_EQ(EmotePlayerOf(&bad), 0u);

  // The vector gets its full length at once, since the slots hold payload addresses and growing it
  // would move the elements.
  std::vector<ImagePayload> payloads(kEmoteSlots + 1);
  for (int i = 0; i < kEmoteSlots; ++i) ASSERT_EQ(MakePlayer(&payloads[i], Psb()), 0);
  Calls();
  EXPECT_EQ(MakePlayer(&payloads[kEmoteSlots], Psb()), 1);
  EXPECT_EQ(EmotePlayerOf(&payloads[kEmoteSlots]), 0u);
  const std::string calls = Calls();
  // The refused data used up no number, so the extra player is the library's 129th. The library
  // makes it, but with the slots full the glue gives it back through 202 and reports failure, and
  // 205 is not called for it.
  EXPECT_NE(calls.find("119 size=" + std::to_string(psb.size()) + " -> 129\n202 129\n"),
            std::string::npos)
      << calls;
  EXPECT_EQ(calls.find("205 129"), std::string::npos);
  ReleaseEmotePlayers();
}

TEST_F(EmoteBindingTest, ALibraryWithoutTheUncheckedEntriesServesAllTheSame) {
  StartLibrary("..\\variants\\qvemote_partial");
  ImagePayload payload{};
  ASSERT_EQ(MakePlayer(&payload, Psb()), 0);
  SetEmoteOption(&payload, 0);
  CallEmoteOrdinal236(&payload);
  CallEmoteOrdinal253(&payload);
  EXPECT_EQ(QueryEmoteOrdinal252(&payload), 0);
  PlayEmoteTimeline(&payload, "idle");
  EXPECT_EQ(IsEmoteAnimating(), 1);  // through 246 alone
  // The log has no 3, 205, 236, 252 or 253: the glue skips entries this library lacks, and the
  // query for 252 answers 0.
  EXPECT_EQ(Calls(), "2 device=set\n119 size=" + std::to_string(Psb().size()) +
                         " -> 1\n208 1 0\n245 1 idle 1\n246 1  -> 1\n");
  ReleaseEmotePlayers();
}

// The stand-in draws with ColorFill into the player's target texture: the body in the model colour
// times the parameters and the set colour, a white marker where the model origin lands through the
// transforms the engine set, a black bar for a playing timeline as long as its progress.
TEST_F(EmoteBindingTest, TheStandInDrawsThroughTheEnginesTransforms) {
  constexpr UINT kSize = 32;
  HMODULE d3d9 = LoadLibraryA("d3d9.dll");
  ASSERT_NE(d3d9, nullptr);
  using Create = IDirect3D9*(WINAPI*)(UINT);
  IDirect3D9* d3d =
      reinterpret_cast<Create>(GetProcAddress(d3d9, "Direct3DCreate9"))(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  HWND window = CreateWindowExA(0, "STATIC", "emote", WS_POPUP, 0, 0, kSize, kSize, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
  D3DPRESENT_PARAMETERS present = {};
  present.BackBufferWidth = present.BackBufferHeight = kSize;
  present.BackBufferFormat = D3DFMT_A8R8G8B8;
  present.BackBufferCount = 1;
  present.SwapEffect = D3DSWAPEFFECT_DISCARD;
  present.hDeviceWindow = window;
  present.Windowed = TRUE;
  IDirect3DDevice9* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                              D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE,
                              &present, &device),
            D3D_OK);
  IDirect3DTexture9* texture = nullptr;
  IDirect3DSurface9* readback = nullptr;
  ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                  D3DPOOL_DEFAULT, &texture, nullptr),
            D3D_OK);
  // A texture in the default pool can't be locked as a render target, so its pixels are copied to
  // this system-memory surface for reading.
  ASSERT_EQ(device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                &readback, nullptr),
            D3D_OK);

  CopyLibrary("QVEmote.dll");
  CopyLibrary("emotedriver.dll");
  ASSERT_EQ(LoadEmoteDriver(), 0);
  ASSERT_EQ(CreateEmoteDriver(device), 0);
  ImagePayload payload{};
  EmoteState* emote = MakeEmoteState(&payload);
  emote->colour = 0x808080;
  payload.zoom_x = 10000;
  payload.subpixel_x = 1000;  // the layer at (10, 20)
  payload.subpixel_y = 2000;
  ASSERT_EQ(MakePlayer(&payload, Psb()), 0);
  SetEmoteParam1(&payload, 0.5f);
  PlayEmoteTimeline(&payload, "idle");
  AdvanceEmotePlayer(&payload, 5000.0f);  // half of its 600 frames
  auto pixel = [&](int x, int y) {
    IDirect3DSurface9* surface = nullptr;
    texture->GetSurfaceLevel(0, &surface);
    device->GetRenderTargetData(surface, readback);
    surface->Release();
    D3DLOCKED_RECT rect;
    readback->LockRect(&rect, nullptr, D3DLOCK_READONLY);
    uint32_t value;
    // Rows lie Pitch bytes apart, which can be more than the 32 x 4 bytes of their pixels.
    std::memcpy(&value, static_cast<uint8_t*>(rect.pBits) + y * rect.Pitch + x * 4, 4);
    readback->UnlockRect();
    return value;
  };
  // Moving the origin must not move the picture, so the same four pixels are expected for each
  // value, with y taking the opposite sign of x.
  for (int64_t origin : {0, 2000, -3000}) {
    SCOPED_TRACE(origin);
    emote->origin_x = origin;
    emote->origin_y = -origin;
    PrepareEmoteDraw(&payload, kSize, kSize);
    SetEmoteDriverTarget(texture);
    DrawEmotePlayer(&payload);
    EXPECT_EQ(pixel(5, 10), 0xFF104060u) << "red 0x20 at parameter 0.5";
    EXPECT_EQ(pixel(10, 19), 0xFFFFFFFFu) << "the marker at the layer's place";
    // 5000 milliseconds are 300 of idle's 600 frames, so the bar covers half of the 32 columns, 0
    // to 15, and column 16 shows the body.
    EXPECT_EQ(pixel(15, 0), 0xFF000000u);
    EXPECT_EQ(pixel(16, 0), 0xFF104060u) << "the bar ends half way";
  }
  // A colour set on the layer tints the body; the neutral colour takes the tint away again.
  emote->colour = 0x408080;
  PrepareEmoteDraw(&payload, kSize, kSize);
  DrawEmotePlayer(&payload);
  EXPECT_EQ(pixel(5, 10), 0xFF084060u);
  emote->colour = 0x808080;
  PrepareEmoteDraw(&payload, kSize, kSize);
  DrawEmotePlayer(&payload);
  EXPECT_EQ(pixel(5, 10), 0xFF104060u);

  // Players and driver go while the device they draw with still exists. d3d9.dll is freed last
  // because the Release calls run code inside it.
  ReleaseEmotePlayers();
  readback->Release();
  texture->Release();
  device->Release();
  d3d->Release();
  DestroyWindow(window);
  FreeLibrary(d3d9);
}

}  // namespace
}  // namespace qv

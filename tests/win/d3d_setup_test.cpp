// The Direct3D set-up in process: against a stand-in Direct3D object that refuses what a table
// says (device attempts, adapters, formats), and on Wine's own Direct3D with a hidden main window.
// Failing steps that Wine never refuses are made to fail through QV_TEST_D3D_FAIL.
#include <windows.h>

#include <d3d9.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/engine_reset.h"
#include "app/window_win32.h"
#include "foundation/settings.h"
#include "foundation/window.h"
#include "media/emote_binding.h"
#include "render/d3d_context.h"
#include "render/d3d_setup_win32.h"
#include "tests/unit/headless_log_capture.h"
#include "tests/win/main_window.h"

namespace qv {
namespace {

constexpr const char* kClassName = "qv_d3d_setup_test";
constexpr int kWidth = 48, kHeight = 32;

// A Direct3D object of our own: three adapters on three monitors, devices made (by Wine's real
// object, on adapter 0) only with the behaviour flags allowed, and render-target textures of
// A4R4G4B4 refused or not. Everything else answers E_NOTIMPL.
class FakeDirect3D : public IDirect3D9 {
 public:
  explicit FakeDirect3D(IDirect3D9* real) : real_(real) {}

  ULONG references = 1;
  DWORD allowed_flags = 0;  // 0: every attempt fails
  HMONITOR monitors[3] = {};
  bool refuse_a4r4g4b4 = true;
  struct Attempt {
    UINT adapter;
    HWND window;
    DWORD flags;
    D3DPRESENT_PARAMETERS parameters;
  };
  std::vector<Attempt> attempts;
  std::vector<D3DFORMAT> formats_checked;

  HRESULT WINAPI QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG WINAPI AddRef() override { return ++references; }
  ULONG WINAPI Release() override { return --references; }
  HRESULT WINAPI RegisterSoftwareDevice(void*) override { return E_NOTIMPL; }
  UINT WINAPI GetAdapterCount() override { return 3; }
  HRESULT WINAPI GetAdapterIdentifier(UINT, DWORD, D3DADAPTER_IDENTIFIER9*) override {
    return E_NOTIMPL;
  }
  UINT WINAPI GetAdapterModeCount(UINT, D3DFORMAT) override { return 0; }
  HRESULT WINAPI EnumAdapterModes(UINT, D3DFORMAT, UINT, D3DDISPLAYMODE*) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetAdapterDisplayMode(UINT, D3DDISPLAYMODE*) override { return E_NOTIMPL; }
  HRESULT WINAPI CheckDeviceType(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, WINBOOL) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI CheckDeviceFormat(UINT, D3DDEVTYPE type, D3DFORMAT, DWORD usage,
                                   D3DRESOURCETYPE resource, D3DFORMAT format) override {
    formats_checked.push_back(format);
    if (type != D3DDEVTYPE_HAL || usage != D3DUSAGE_RENDERTARGET || resource != D3DRTYPE_TEXTURE)
      return E_NOTIMPL;
    return format == D3DFMT_A4R4G4B4 && refuse_a4r4g4b4 ? D3DERR_NOTAVAILABLE : D3D_OK;
  }
  HRESULT WINAPI CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, WINBOOL,
                                            D3DMULTISAMPLE_TYPE, DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI CheckDepthStencilMatch(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT,
                                        D3DFORMAT) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI CheckDeviceFormatConversion(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI GetDeviceCaps(UINT, D3DDEVTYPE, D3DCAPS9*) override { return E_NOTIMPL; }
  HMONITOR WINAPI GetAdapterMonitor(UINT adapter) override {
    return adapter < 3 ? monitors[adapter] : nullptr;
  }
  HRESULT WINAPI CreateDevice(UINT adapter, D3DDEVTYPE type, HWND window, DWORD flags,
                              D3DPRESENT_PARAMETERS* parameters,
                              IDirect3DDevice9** device) override {
    attempts.push_back({adapter, window, flags, *parameters});
    if (type != D3DDEVTYPE_HAL || flags != allowed_flags) return D3DERR_NOTAVAILABLE;
    return real_->CreateDevice(0, type, window, flags, parameters, device);
  }

 private:
  IDirect3D9* real_;
};

FakeDirect3D* gFake = nullptr;
// Hands the fake's first reference to the set-up.
IDirect3D9* WINAPI CreateFake(UINT) { return gFake; }

void SetFailSwitch(const char* steps) { _putenv_s("QV_TEST_D3D_FAIL", steps); }

// A hidden main window of kWidth x kHeight, and Wine's Direct3D loaded as the set-up loads it.
class D3DSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    MakeMainWindow(kWidth, kHeight, "d3d", kClassName, SW_HIDE, &record_);
    ASSERT_EQ(LoadDirect3DLibraries(), 0);
    real_create_ = gD3DLibrary.create9;
    real_ = real_create_(D3D_SDK_VERSION);
    ASSERT_NE(real_, nullptr);
  }
  void TearDown() override {
    SetFailSwitch("");
    ReleaseAllDirect3D();
    gD3DLibrary.create9 = real_create_;
    gFake = nullptr;
    real_->Release();
    DestroyWindow(Window());
    UnregisterClassA(kClassName, GetModuleHandleA(nullptr));
    WindowExists[0] = -1;
    ResetEngineState();
  }
  HWND Window() const { return static_cast<HWND>(record_->handle); }
  // The set-up's Direct3D object is the fake from here on.
  void UseFake(FakeDirect3D* fake) {
    gFake = fake;
    gD3DLibrary.create9 = CreateFake;
  }
  // The colour of the back buffer's corner pixels after the texture is drawn over all of it.
  uint32_t DrawAndReadBack(IDirect3DTexture9* texture) {
    IDirect3DDevice9* device = gD3D.device;
    device->SetRenderTarget(0, gD3D.back_buffer);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    const float w = kWidth - 0.5f, h = kHeight - 0.5f;
    const float quad[4][6] = {{-0.5f, -0.5f, 0, 1, 0, 0},
                              {w, -0.5f, 0, 1, 1, 0},
                              {-0.5f, h, 0, 1, 0, 1},
                              {w, h, 0, 1, 1, 1}};
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    device->BeginScene();
    if (texture) device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]);
    device->EndScene();
    return CornerPixel();
  }
  uint32_t CornerPixel() {
    EXPECT_EQ(gD3D.device->GetRenderTargetData(gD3D.back_buffer, gD3D.read_back_surface), D3D_OK);
    D3DLOCKED_RECT locked;
    if (gD3D.read_back_surface->LockRect(&locked, nullptr, 0) != D3D_OK) return 0xDEADBEEF;
    const auto* rows = static_cast<const uint8_t*>(locked.pBits);
    const uint32_t first = *reinterpret_cast<const uint32_t*>(rows);
    const uint32_t last =
        *reinterpret_cast<const uint32_t*>(rows + (kHeight - 1) * locked.Pitch + (kWidth - 1) * 4);
    gD3D.read_back_surface->UnlockRect();
    return first == last ? first : 0xBAD0BAD0;
  }
  WindowRecord* record_ = nullptr;
  IDirect3D9* real_ = nullptr;
  IDirect3D9*(WINAPI* real_create_)(UINT) = nullptr;
};

// Each attempt is made only after the one before failed; all failing gives the message and lets
// the Direct3D object go.
TEST_F(D3DSetupTest, DeviceAttemptsFollowTheVertexProcessingOrder) {
  const struct {
    uint8_t skip_hardware;
    DWORD allowed;
    std::vector<DWORD> tried;
  } cases[] = {
      {0, 0x46, {0x46}},
      {0, 0x86, {0x46, 0x86}},
      {0, 0x26, {0x46, 0x86, 0x26}},
      {0, 0, {0x46, 0x86, 0x26}},
      {1, 0x86, {0x86}},
      {1, 0x46, {0x86, 0x26}},  // hardware processing is never asked for
  };
  for (const auto& c : cases) {
    HeadlessLogCapture log;
    FakeDirect3D fake(real_);
    gD3D.d3d = &fake;
    fake.allowed_flags = c.allowed;
    gSettings.skip_hardware_vertex = c.skip_hardware;
    const bool made = c.allowed != 0 && (c.allowed != 0x46 || !c.skip_hardware);
    EXPECT_EQ(CreateD3DDevice(2, Window()), made ? 0 : -1);
    std::vector<DWORD> tried;
    for (const auto& attempt : fake.attempts) {
      tried.push_back(attempt.flags);
      EXPECT_EQ(attempt.adapter, 2u);
      EXPECT_EQ(attempt.window, Window());
      const D3DPRESENT_PARAMETERS& p = attempt.parameters;
      EXPECT_EQ(p.BackBufferWidth, UINT(kWidth));
      EXPECT_EQ(p.BackBufferHeight, UINT(kHeight));
      EXPECT_EQ(p.BackBufferFormat, D3DFMT_A8R8G8B8);
      EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_COPY);
      EXPECT_TRUE(p.Windowed);
      EXPECT_EQ(p.hDeviceWindow, nullptr);
      EXPECT_EQ(p.PresentationInterval, UINT(D3DPRESENT_INTERVAL_IMMEDIATE));
    }
    EXPECT_EQ(tried, c.tried) << int(c.skip_hardware) << " " << c.allowed;
    if (made) {
      EXPECT_EQ(log.Read(), "");
      ASSERT_NE(gD3D.device, nullptr);
      EXPECT_EQ(gD3D.device->Release(), 0u);
      gD3D.device = nullptr;
      gD3D.d3d = nullptr;
    } else {
      EXPECT_EQ(log.Read(),
                "msgbox\tcaption=\ttext=[Direct3D初期化エラー]Direct3Dの初期化に失敗しました。"
                "\tstyle=4096\tanswer=1\n");
      EXPECT_EQ(gD3D.d3d, nullptr);
      EXPECT_EQ(fake.references, 0u);
    }
  }
}

TEST_F(D3DSetupTest, AdapterIsTheOneShowingTheWindowsMonitor) {
  FakeDirect3D fake(real_);
  const HMONITOR mine = MonitorFromWindow(Window(), MONITOR_DEFAULTTONEAREST);
  const HMONITOR other = reinterpret_cast<HMONITOR>(0x4711);
  ASSERT_EQ(MonitorOfWindow(Window()), mine);
  EXPECT_EQ(MonitorOfWindow(nullptr), nullptr);
  const struct {
    HMONITOR monitors[3];
    HMONITOR wanted;
    UINT adapter;
  } cases[] = {
      {{other, mine, nullptr}, mine, 1},
      {{other, other, mine}, mine, 2},
      {{other, other, other}, mine, 0},  // no adapter shows it
      {{other, mine, nullptr}, nullptr, 0},
  };
  for (const auto& c : cases) {
    std::copy(std::begin(c.monitors), std::end(c.monitors), fake.monitors);
    EXPECT_EQ(AdapterForMonitor(&fake, c.wanted), c.adapter);
  }

  // The whole set-up creates its device on the matched adapter.
  fake.monitors[0] = other;
  fake.monitors[1] = other;
  fake.monitors[2] = mine;
  fake.allowed_flags = 0x46;
  UseFake(&fake);
  ASSERT_EQ(InitDirect3D(), 0);
  ASSERT_EQ(fake.attempts.size(), 1u);
  EXPECT_EQ(fake.attempts[0].adapter, 2u);
  EXPECT_EQ(gD3D.adapter, 2u);
  ReleaseAllDirect3D();
  EXPECT_EQ(fake.references, 0u);
}

// 16-bit layer textures only when the adapter makes render targets of them; without a settings
// file the format is 32-bit.
TEST_F(D3DSetupTest, LayerFormatIsCheckedBeforeTexturesAreMade) {
  FakeDirect3D fake(real_);
  EXPECT_EQ(UsableLayerTextureFormat(&fake, 0, D3DFMT_A8R8G8B8), D3DFMT_A8R8G8B8);
  EXPECT_TRUE(fake.formats_checked.empty());
  EXPECT_EQ(UsableLayerTextureFormat(&fake, 0, D3DFMT_A4R4G4B4), D3DFMT_A8R8G8B8);
  fake.refuse_a4r4g4b4 = false;
  EXPECT_EQ(UsableLayerTextureFormat(&fake, 0, D3DFMT_A4R4G4B4), D3DFMT_A4R4G4B4);
  EXPECT_EQ(fake.formats_checked, (std::vector<D3DFORMAT>{D3DFMT_A4R4G4B4, D3DFMT_A4R4G4B4}));

  // On Wine's Direct3D: asked for 16-bit textures, the set-up still gets its capture texture.
  HeadlessLogCapture log;
  gSettings.texture_16bit = 1;
  ASSERT_EQ(InitDirect3D(), 0) << log.Read();
  D3DSURFACE_DESC desc;
  ASSERT_EQ(gD3D.capture_texture->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Format, static_cast<D3DFORMAT>(gD3D.layer_texture_format));
  EXPECT_EQ(log.Read(), "");
}

TEST_F(D3DSetupTest, ReadyDeviceHasItsTargetsTexturesAndLayout) {
  HeadlessLogCapture log;
  gSettings.gpu_layer_drawing = 1;
  ASSERT_EQ(InitDirect3D(), 0) << log.Read();
  EXPECT_EQ(log.Read(), "");
  EXPECT_EQ(gD3D.back_buffer_width, kWidth);
  EXPECT_EQ(gD3D.back_buffer_height, kHeight);
  EXPECT_EQ(gD3D.layer_texture_format, kFormatA8R8G8B8);
  EXPECT_GE(gD3D.pixel_shader_code, 20);
  EXPECT_GT(gD3D.max_texture_width, kUnreadTextureLimit);

  D3DSURFACE_DESC desc;
  ASSERT_EQ(gD3D.back_buffer->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  ASSERT_EQ(gD3D.read_back_surface->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(desc.Width, UINT(kWidth));
  ASSERT_EQ(gD3D.capture_texture->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Usage, DWORD(D3DUSAGE_RENDERTARGET));
  EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
  EXPECT_EQ(desc.Height, UINT(kHeight));

  // The solid textures draw as their colours; the clear leaves transparent black.
  EXPECT_EQ(DrawAndReadBack(gD3D.white_texture), 0xFFFFFFFFu);
  EXPECT_EQ(DrawAndReadBack(gD3D.black_texture), 0xFF000000u);
  ClearRenderTarget();
  EXPECT_EQ(CornerPixel(), 0u);

  UINT count = 0;
  ASSERT_EQ(gD3D.vertex_declaration->GetDeclaration(nullptr, &count), D3D_OK);
  std::vector<D3DVERTEXELEMENT9> elements(count);
  ASSERT_EQ(gD3D.vertex_declaration->GetDeclaration(elements.data(), &count), D3D_OK);
  ASSERT_EQ(count, 11u);
  EXPECT_EQ(elements[9].Offset + 8u, kLayerVertexBytes);
  EXPECT_EQ(elements[9].Usage, D3DDECLUSAGE_TEXCOORD);
  EXPECT_EQ(elements[9].UsageIndex, 7);

  // Everything goes, each object once: an extra reference on the device is the last one left.
  IDirect3DDevice9* device = gD3D.device;
  device->AddRef();
  ReleaseAllDirect3D();
  for (void* member :
       {static_cast<void*>(gD3D.d3d), static_cast<void*>(gD3D.device),
        static_cast<void*>(gD3D.back_buffer), static_cast<void*>(gD3D.read_back_surface),
        static_cast<void*>(gD3D.capture_texture), static_cast<void*>(gD3D.white_texture),
        static_cast<void*>(gD3D.black_texture), static_cast<void*>(gD3D.vertex_declaration)})
    EXPECT_EQ(member, nullptr);
  EXPECT_EQ(device->Release(), 0u);
}

// With E-mote there, the device's transforms show a 1 x 1 target before the driver is made for
// it (here without the library, so no driver comes of it); without E-mote they stay the device's
// own.
TEST_F(D3DSetupTest, EmoteViewIsResetForOnePixel) {
  for (bool available : {false, true}) {
    gEmote = EmoteBinding();
    gEmote.available = available;
    ASSERT_EQ(InitDirect3D(), 0) << available;
    D3DMATRIX projection;
    ASSERT_EQ(gD3D.device->GetTransform(D3DTS_PROJECTION, &projection), D3D_OK);
    EXPECT_EQ(projection.m[2][3], available ? 1.0f : 0.0f) << available;
    EXPECT_EQ(projection.m[3][3], available ? 0.0f : 1.0f) << available;
    EXPECT_EQ(gEmote.driver, nullptr);
    ReleaseAllDirect3D();
  }
  gEmote = EmoteBinding();
}

// The capabilities are read once per run: a second set-up keeps the first one's limits and does
// not check the shader again.
TEST_F(D3DSetupTest, CapabilitiesAreReadOncePerRun) {
  ASSERT_EQ(InitDirect3D(), 0);
  ReleaseAllDirect3D();
  gD3D.max_texture_width = 300;
  HeadlessLogCapture log;
  SetFailSwitch("PixelShader");
  EXPECT_EQ(InitDirect3D(), 0);
  EXPECT_EQ(gD3D.max_texture_width, 300);
  EXPECT_EQ(log.Read(), "");
}

// Every failing step: its result, its message, and what is left for the release.
TEST_F(D3DSetupTest, EachFailingStepFallsBackWithItsMessage) {
  const struct {
    const char* step;
    int result;
    const char* record;  // caption and the start of the text
    bool device_left;
  } cases[] = {
      {"library", 1, "caption=\ttext=[DX]オブジェクトを生成できませんでした。\t", false},
      {"Direct3DCreate9", 1, "caption=\ttext=[DX]オブジェクトを生成できませんでした。\t", false},
      {"CreateDevice", 1, "caption=\ttext=[Direct3D初期化エラー]", false},
      {"GetBackBuffer", 1, "caption=エラー\ttext=バックバッファサーフェス取得に失敗しました。\t",
       true},
      {"CreateOffscreenPlainSurface", 1,
       "caption=エラー\ttext=オフスクリーンサーフェスを生成できませんでした。\t", true},
      {"PixelShader", 1,
       "caption=環境チェック\ttext=ビデオカードにピクセルシェーダ 2.0以降 "
       "が実装されていません。\\r\\n",
       true},
      {"CaptureTexture", -1, "caption=\ttext=GetSS テクスチャを生成できませんでした。\t", false},
      {"WhiteTexture", 0, "caption=\ttext=WHITETEXBUF ERROR.\t", true},
      {"BlackTexture", 0, "caption=\ttext=BLACKTEXBUF ERROR.\t", true},
      {"CreateVertexDeclaration", 0, "caption=\ttext=CreateVertexDeclaration エラー.\t", true},
      {"LayerEffect", 1, "caption=\ttext=[エラー] Shader Init Error.\t", true},
  };
  for (const auto& c : cases) {
    ResetD3DContext();
    gSettings.gpu_layer_drawing = 1;
    HeadlessLogCapture log;
    SetFailSwitch(c.step);
    EXPECT_EQ(InitDirect3D(), c.result) << c.step;
    const std::string text = log.Read();
    EXPECT_EQ(text.rfind(std::string("msgbox\t") + c.record, 0), 0u) << c.step << ": " << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.step;
    EXPECT_EQ(gD3D.device != nullptr, c.device_left) << c.step;
    if (c.result == 0)
      EXPECT_EQ(gD3D.white_texture == nullptr, std::string(c.step) == "WhiteTexture") << c.step;
    ReleaseAllDirect3D();
  }
}

}  // namespace
}  // namespace qv

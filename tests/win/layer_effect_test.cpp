// The layer effect on a real Direct3D 9 device (Wine's, on a hidden window): its built-in shaders
// are what the assembler makes of their text, each pass draws its formula into a render target
// that is read back, and End leaves the device as Begin found it.
//
// The textures are one colour each, so that filtering cannot blur the figures being checked.
#include <windows.h>

#include <d3d9.h>
#include <d3dx9.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/headless_log.h"
#include "render/layer_effect_shaders.h"
#include "render/layer_effect_win32.h"

namespace qv {
namespace {

// The back buffer, render target, read-back surface, textures and quad all take this size.
// GetRenderTargetData needs its two surfaces to match, so they must change together.
constexpr UINT kSize = 4;  // render target and textures, in pixels

// Releases a COM object at the end of a scope.
template <typename T>
struct Held {
  Held() = default;
  // Copying is deleted because two holders of one pointer would release the same reference twice.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T* p = nullptr;
  ~Held() { Reset(); }
  // Clearing the pointer makes a second call harmless: TearDown resets the holders, and their
  // destructors then find nothing to release.
  void Reset() {
    if (p != nullptr) p->Release();
    p = nullptr;
  }
  // Gives the address of the pointer itself, so a holder can be passed as the out parameter of a
  // create call. It does not release what is already held, so the holder must be empty.
  T** operator&() { return &p; }
  T* operator->() const { return p; }
  // Hands out the pointer without adding a reference; it stays valid only as long as the holder
  // keeps it.
  operator T*() const { return p; }
};

// COM has no call that only reads the count, but Release returns what is left, so an AddRef and
// Release pair yields the current count and leaves it unchanged.
ULONG References(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

// The fields follow the byte order of a little-endian 0xAARRGGBB value: 0x12345678 lies in memory
// as 78 56 34 12, giving b = 0x78 and a = 0x12.
struct Pixel {
  uint8_t b, g, r, a;  // D3DFMT_A8R8G8B8 in memory
};

// Each test gets its own window, device and effect. Solid makes the input textures, and Draw runs
// one complete effect pass and reads the result back. A failed assertion in SetUp leaves the later
// members null, and TearDown still runs.
class LayerEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d9_ = LoadLibraryA("d3d9.dll");
    ASSERT_NE(d3d9_, nullptr);
    using Create = IDirect3D9*(WINAPI*)(UINT);
    auto create = reinterpret_cast<Create>(GetProcAddress(d3d9_, "Direct3DCreate9"));
    ASSERT_NE(create, nullptr);
    // The function returns an interface that already carries a reference, so it is stored
    // directly, without AddRef.
    d3d_.p = create(D3D_SDK_VERSION);
    ASSERT_NE(d3d_.p, nullptr);
    // Without WS_VISIBLE the window stays hidden; the device only needs a window handle, as the
    // figures are read from a separate render target.
    window_ = CreateWindowExA(0, "STATIC", "layer effect", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
    D3DPRESENT_PARAMETERS present = {};
    present.BackBufferWidth = kSize;
    present.BackBufferHeight = kSize;
    present.BackBufferFormat = D3DFMT_A8R8G8B8;
    present.BackBufferCount = 1;
    present.SwapEffect = D3DSWAPEFFECT_DISCARD;
    present.hDeviceWindow = window_;
    present.Windowed = TRUE;
    // D3DCREATE_FPU_PRESERVE keeps Direct3D from switching the thread's floating-point unit to
    // single precision, which could disturb the expected values computed on the same thread.
    ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                 D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE,
                                 &present, &device_),
              D3D_OK);
    ASSERT_EQ(device_->CreateRenderTarget(kSize, kSize, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0,
                                          FALSE, &target_, nullptr),
              D3D_OK);
    // The render target is created as not lockable, so its pixels must be copied into a
    // system-memory surface of the same size and format before they can be read.
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                   &readback_, nullptr),
              D3D_OK);
    effect_ = CreateLayerEffect(device_);
    ASSERT_NE(effect_, nullptr);
  }
  void TearDown() override {
    // The order matters: the effect and textures go before the device, and every interface goes
    // before FreeLibrary, because Release runs code inside the DLL. Leaving this to the
    // destructors of the holders would call into a library already unloaded. effect_ may be null
    // here when a test has released it itself.
    ReleaseLayerEffect(effect_);
    for (IDirect3DTexture9* texture : textures_) texture->Release();
    textures_.clear();
    readback_.Reset();
    target_.Reset();
    device_.Reset();
    d3d_.Reset();
    if (window_ != nullptr) DestroyWindow(window_);
    if (d3d9_ != nullptr) FreeLibrary(d3d9_);
  }

  // A texture of one colour (0xAARRGGBB), owned by the test.
  IDirect3DTexture9* Solid(uint32_t argb) {
    IDirect3DTexture9* texture = nullptr;
    // The managed pool lets the texture be locked and filled directly, without a separate upload
    // from a system-memory copy.
    EXPECT_EQ(device_->CreateTexture(kSize, kSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                     nullptr),
              D3D_OK);
    if (texture == nullptr) return nullptr;
    D3DLOCKED_RECT rect;
    EXPECT_EQ(texture->LockRect(0, &rect, nullptr, 0), D3D_OK);
    // Rows are stepped by Pitch, which may be larger than the 16 bytes that four pixels take.
    for (UINT y = 0; y < kSize; ++y)
      for (UINT x = 0; x < kSize; ++x)
        std::memcpy(static_cast<uint8_t*>(rect.pBits) + y * rect.Pitch + x * 4, &argb, 4);
    texture->UnlockRect(0);
    // The list keeps the reference from CreateTexture until TearDown, so callers must not release
    // the result. It also keeps each address from being reused, which matters when textures are
    // compared by pointer.
    textures_.push_back(texture);
    return texture;
  }

  // Draws a quad over the whole render target with the pass, blending off, and returns the
  // target's first pixel after checking that every pixel is the same.
  Pixel Draw(UINT pass, uint32_t layer, uint32_t second, float alpha, float fade, float fade2) {
    device_->SetRenderTarget(0, target_);
    // The fill is a colour unlike the expected results, and its four bytes all differ, so a draw
    // that leaves the target untouched shows up in the comparison.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x12345678, 1.0f, 0);
    // With blending off the target receives the shader's output as it is, alpha included, rather
    // than a mix with the clear colour.
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // XYZRHW positions are already in screen space, so no matrices or vertex shader have to be
    // set.
    device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    struct Vertex {
      float x, y, z, rhw, u, v;
    };
    // Direct3D 9 puts pixel centres at whole coordinates. Shifting the quad by half a pixel makes
    // it run from -0.5 to 3.5, which covers the centres 0 to 3 and lines texels up with pixels.
    const float edge = kSize - 0.5f;
    const Vertex quad[4] = {{-0.5f, edge, 0, 1, 0, 1},
                            {edge, edge, 0, 1, 1, 1},
                            {-0.5f, -0.5f, 0, 1, 0, 0},
                            {edge, -0.5f, 0, 1, 1, 0}};
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(effect_->Begin(), D3D_OK);
    // The pass must be open before CommitChanges, and the parameters are committed before the draw
    // so that the shader sees this call's values.
    EXPECT_EQ(effect_->BeginPass(pass), D3D_OK);
    EXPECT_EQ(effect_->SetTexture(kLayerTextureParam, Solid(layer)), D3D_OK);
    EXPECT_EQ(effect_->SetTexture(kSecondTextureParam, Solid(second)), D3D_OK);
    EXPECT_EQ(effect_->SetFloat(kAlphaParam, alpha), D3D_OK);
    EXPECT_EQ(effect_->SetFloat(kFadeParam, fade), D3D_OK);
    EXPECT_EQ(effect_->SetFloat(kFade2Param, fade2), D3D_OK);
    EXPECT_EQ(effect_->CommitChanges(), D3D_OK);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    EXPECT_EQ(effect_->EndPass(), D3D_OK);
    EXPECT_EQ(effect_->End(), D3D_OK);
    EXPECT_EQ(device_->EndScene(), D3D_OK);

    EXPECT_EQ(device_->GetRenderTargetData(target_, readback_), D3D_OK);
    D3DLOCKED_RECT rect;
    Pixel first = {};
    // A failed lock is reported and a zero pixel returned, since rect would hold no usable
    // pointer.
    if (readback_->LockRect(&rect, nullptr, D3DLOCK_READONLY) != D3D_OK) {
      ADD_FAILURE() << "read-back surface not locked";
      return first;
    }
    std::memcpy(&first, rect.pBits, 4);
    // Every pixel must equal the first, which lets callers judge the whole draw by the one pixel
    // returned.
    for (UINT y = 0; y < kSize; ++y)
      for (UINT x = 0; x < kSize; ++x)
        EXPECT_EQ(
            std::memcmp(static_cast<uint8_t*>(rect.pBits) + y * rect.Pitch + x * 4, &first, 4), 0)
            << "pixel " << x << "," << y;
    readback_->UnlockRect();
    return first;
  }

  HMODULE d3d9_ = nullptr;
  HWND window_ = nullptr;
  Held<IDirect3D9> d3d_;
  Held<IDirect3DDevice9> device_;
  Held<IDirect3DSurface9> target_;
  Held<IDirect3DSurface9> readback_;
  std::vector<IDirect3DTexture9*> textures_;  // made by Solid
  // A test that releases the effect early must set this to null, or TearDown would release it a
  // second time.
  LayerEffect* effect_ = nullptr;
};

// The assembler is Wine's D3DX, loaded for the test only: the program carries the bytes.
TEST_F(LayerEffectTest, BuiltInShadersAreTheirAssembly) {
  HMODULE d3dx = LoadLibraryA("d3dx9_43.dll");
  ASSERT_NE(d3dx, nullptr);
  using Assemble =
      HRESULT(WINAPI*)(const char*, UINT, const void*, void*, DWORD, ID3DXBuffer**, ID3DXBuffer**);
  auto assemble = reinterpret_cast<Assemble>(GetProcAddress(d3dx, "D3DXAssembleShader"));
  ASSERT_NE(assemble, nullptr);
  const struct {
    const char* text;
    const uint32_t* code;
    // In bytes, not in 32-bit words: sizeof is taken of the code arrays themselves.
    size_t size;
  } shaders[] = {
      {kLayerEffectPass0Source, kLayerEffectPass0Code, sizeof kLayerEffectPass0Code},
      {kLayerEffectPass1Source, kLayerEffectPass1Code, sizeof kLayerEffectPass1Code},
  };
  for (const auto& shader : shaders) {
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    EXPECT_EQ(assemble(shader.text, std::strlen(shader.text), nullptr, nullptr, 0, &code, &errors),
              D3D_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    // A failed assembly leaves no buffer to compare, so the test ends here, after the assembler's
    // own message has been printed.
    ASSERT_NE(code, nullptr);
    std::vector<uint8_t> assembled(
        static_cast<const uint8_t*>(code->GetBufferPointer()),
        static_cast<const uint8_t*>(code->GetBufferPointer()) + code->GetBufferSize());
    std::vector<uint8_t> embedded(reinterpret_cast<const uint8_t*>(shader.code),
                                  reinterpret_cast<const uint8_t*>(shader.code) + shader.size);
    // Comparing the vectors checks the length as well as the bytes, so trailing extra or missing
    // code is caught too.
    EXPECT_EQ(assembled, embedded) << shader.text;
    code->Release();
    if (errors != nullptr) errors->Release();
  }
  FreeLibrary(d3dx);
}

// A shift of 24 picks alpha, 16 red, 8 green and 0 blue, scaled to 0 to 1: 0x80 gives 128 / 255,
// about 0.502.
float Channel(uint32_t argb, int shift) { return ((argb >> shift) & 0xFF) / 255.0f; }

// Pass 0: colour = layer * (1 - ratio) + second * ratio in every channel, alpha then times the
// opacity; within 1/255 of the formula.
TEST_F(LayerEffectTest, SecondLayerPassBlendsByTheRatio) {
  const struct {
    uint32_t layer, second;
    float alpha, fade;
  } cases[] = {
      {0xFF204060, 0x80E0C0A0, 1.0f, 0.0f},  // the layer alone
      {0xFF204060, 0x80E0C0A0, 0.5f, 1.0f},  // the second layer alone, opacity still applied
      {0x80FF1040, 0xFF00F0C8, 0.75f, 0.25f},
      {0x00000000, 0xFFFFFFFF, 1.0f, 0.5f},
      {0xC0336699, 0x40CC9966, 0.3f, 0.7f},
      {0xFF808080, 0x00000000, 0.0f, 0.4f},  // no opacity: transparent
  };
  for (const auto& c : cases) {
    const Pixel got = Draw(kSecondLayerPass, c.layer, c.second, c.alpha, c.fade, 0.0f);
    // Reordered to alpha, red, green, blue, so that channel n matches the shift 24 - 8 * n used
    // below.
    const uint8_t bytes[4] = {got.a, got.r, got.g, got.b};
    for (int channel = 0; channel < 4; ++channel) {
      const int shift = 24 - 8 * channel;
      // For the third case the alpha is 128 * 0.75 + 255 * 0.25 = 159.75, then times the opacity
      // 0.75 gives about 119.8, so 119 and 120 both pass. Red is 255 * 0.75 = 191.25, with no
      // opacity applied.
      float want = Channel(c.layer, shift) * (1 - c.fade) + Channel(c.second, shift) * c.fade;
      if (channel == 0) want *= c.alpha;
      EXPECT_NEAR(bytes[channel], want * 255.0f, 1.0f)
          << "channel " << channel << " of " << std::hex << c.layer << " / " << c.second << std::dec
          << " alpha " << c.alpha << " fade " << c.fade;
    }
  }
}

// Pass 1: the layer's colour as it is; alpha = layer alpha * k * opacity with
// k = saturate((threshold - 0.5 * mask red) * steepness); exact to the byte.
TEST_F(LayerEffectTest, MaskPassFadesThroughTheMaskRed) {
  // Full mask opacity at a hard edge: 256 * (256 / 256 + 128) / 65536.
  const float hard = 256.0f * (256 / 256 + 128) / 65536.0f;
  // In the first case hard is 33024 / 65536 = 0.50390625. Even a full mask red leaves 0.00390625
  // above the half, and times 256 that is exactly 1, so nothing is faded.
  const struct {
    uint32_t layer, mask;
    float alpha, fade, fade2;
  } cases[] = {
      {0xFF3C78B4, 0xFFFFFFFF, 1.0f, hard, 256.0f},  // hard edge, full opacity: shown everywhere
      {0xFF3C78B4, 0xFF000000, 1.0f, 0.0f, 256.0f},  // threshold 0: shown nowhere
      {0xCC102030, 0xFF81FFFF, 1.0f, 0.25390625f, 128.0f},  // just past the edge
      {0xC0A0B0C0, 0x8060FFFF, 0.6f, 0.4f, 4.0f},           // soft: only red counts
      {0x80FFEEDD, 0x00200000, 0.5f, 0.3f, 2.0f},
      {0xFF123456, 0xFFC00000, 1.0f, 0.2f, 8.0f},  // mask brighter than the threshold: hidden
  };
  for (const auto& c : cases) {
    const Pixel got = Draw(kMaskPass, c.layer, c.mask, c.alpha, c.fade, c.fade2);
    const float mask_red = Channel(c.mask, 16);
    // In the third case the mask red is 129 / 255, half of it about 0.25294. The threshold exceeds
    // that by about 0.000965, and times 128 this gives k of about 0.1235. The layer alpha 0xCC =
    // 204 then becomes 25.2, stored as 25. In the last case the difference is negative and the
    // clamp gives 0.
    const float k = std::fmin(std::fmax((c.fade + -0.5f * mask_red) * c.fade2, 0.0f), 1.0f);
    const float alpha = Channel(c.layer, 24) * k * c.alpha;
    // Only alpha is computed and rounded; the colour bits are taken straight from the layer, so a
    // pass that multiplied colour by alpha would fail.
    const uint32_t want =
        static_cast<uint32_t>(std::lround(alpha * 255.0f)) << 24 | (c.layer & 0x00FFFFFF);
    // Puts the bytes back into 0xAARRGGBB order, so one comparison covers all four channels.
    const uint32_t have = uint32_t{got.a} << 24 | uint32_t{got.r} << 16 | got.g << 8 | got.b;
    EXPECT_EQ(have, want) << std::hex << c.layer << " mask " << c.mask << std::dec << " alpha "
                          << c.alpha << " fade " << c.fade << " steepness " << c.fade2;
  }
}

// The pointers are kept for comparison only and must not be dereferenced, as the snapshot owns no
// reference. The twelve constants are three registers of four floats each.
struct DeviceState {
  IDirect3DPixelShader9* shader = nullptr;
  IDirect3DBaseTexture9* textures[2] = {};
  DWORD samplers[2][kLayerEffectSamplerStates.size()] = {};
  float constants[12] = {};
};

// The state a pass changes, as the device reports it (the references are dropped at once: only
// the identities are compared).
DeviceState ReadState(IDirect3DDevice9* device) {
  DeviceState state;
  device->GetPixelShader(&state.shader);
  if (state.shader != nullptr) state.shader->Release();
  for (DWORD sampler = 0; sampler < 2; ++sampler) {
    device->GetTexture(sampler, &state.textures[sampler]);
    if (state.textures[sampler] != nullptr) state.textures[sampler]->Release();
    for (size_t index = 0; index < kLayerEffectSamplerStates.size(); ++index)
      device->GetSamplerState(sampler, kLayerEffectSamplerStates[index].type,
                              &state.samplers[sampler][index]);
  }
  // The count is in registers of four floats, so 3 fills all twelve values.
  device->GetPixelShaderConstantF(0, state.constants, 3);
  return state;
}

// Shaders and textures are compared by address, so both snapshots must be taken while the objects
// concerned are still alive.
void ExpectSameState(const DeviceState& have, const DeviceState& want) {
  EXPECT_EQ(have.shader, want.shader);
  for (int sampler = 0; sampler < 2; ++sampler) {
    EXPECT_EQ(have.textures[sampler], want.textures[sampler]) << "stage " << sampler;
    for (size_t index = 0; index < kLayerEffectSamplerStates.size(); ++index)
      EXPECT_EQ(have.samplers[sampler][index], want.samplers[sampler][index])
          << "sampler " << sampler << " state " << kLayerEffectSamplerStates[index].type;
  }
  for (int index = 0; index < 12; ++index)
    EXPECT_EQ(have.constants[index], want.constants[index]) << "constant " << index;
}

TEST_F(LayerEffectTest, EndRestoresWhatThePassesChanged) {
  // A device state unlike the passes': another shader, point sampling that wraps, other textures.
  Held<IDirect3DPixelShader9> before_shader;
  // This uses the code of pass 0 but is a shader object of its own, and the pass opened below is
  // the other one, so the pointer must change during the pass and change back after it.
  ASSERT_EQ(device_->CreatePixelShader(reinterpret_cast<const DWORD*>(kLayerEffectPass0Code),
                                       &before_shader),
            D3D_OK);
  device_->SetPixelShader(before_shader);
  for (DWORD sampler = 0; sampler < 2; ++sampler) {
    // Each stage gets its own texture, so a restore that swapped the two stages would be noticed.
    device_->SetTexture(sampler, Solid(0xFF000000 + sampler));
    for (D3DSAMPLERSTATETYPE type : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER})
      device_->SetSamplerState(sampler, type, D3DTEXF_POINT);
    // U and V get different modes, so that mixing up the two addressing states cannot go unseen.
    device_->SetSamplerState(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device_->SetSamplerState(sampler, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
  }
  // Twelve distinct values reveal a register that is skipped, swapped or only partly restored.
  const float before_constants[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  device_->SetPixelShaderConstantF(0, before_constants, 3);
  const DeviceState before = ReadState(device_);

  IDirect3DTexture9* layer = Solid(0xFFFFFFFF);
  IDirect3DTexture9* mask = Solid(0xFF808080);
  // Taken before the effect sees the texture, as the baseline for the ownership checks at the end.
  const ULONG layer_references = References(layer);
  ASSERT_EQ(effect_->Begin(), D3D_OK);
  ASSERT_EQ(effect_->BeginPass(kMaskPass), D3D_OK);
  effect_->SetTexture(kLayerTextureParam, layer);
  effect_->SetTexture(kSecondTextureParam, mask);
  effect_->SetFloat(kAlphaParam, 0.5f);
  effect_->SetFloat(kFadeParam, 0.25f);
  effect_->SetFloat(kFade2Param, 256.0f);
  ASSERT_EQ(effect_->CommitChanges(), D3D_OK);

  // Without this look inside the pass, an effect that never touched the device would pass the
  // restore check as well.
  const DeviceState during = ReadState(device_);
  EXPECT_NE(during.shader, nullptr);
  EXPECT_NE(during.shader, before.shader);
  EXPECT_EQ(during.textures[0], layer);
  EXPECT_EQ(during.textures[1], mask);
  for (int sampler = 0; sampler < 2; ++sampler)
    for (size_t index = 0; index < kLayerEffectSamplerStates.size(); ++index)
      EXPECT_EQ(during.samplers[sampler][index], kLayerEffectSamplerStates[index].value);
  // The opacity fills all four parts of the first register. The second holds the fade and its
  // complement, 0.25 and 1 - 0.25 = 0.75, then two zeros. The steepness fills the third.
  const float constants[12] = {0.5f, 0.5f, 0.5f, 0.5f, 0.25f, 0.75f, 0, 0, 256, 256, 256, 256};
  for (int index = 0; index < 12; ++index) EXPECT_EQ(during.constants[index], constants[index]);

  EXPECT_EQ(effect_->EndPass(), D3D_OK);
  EXPECT_EQ(effect_->End(), D3D_OK);
  ExpectSameState(ReadState(device_), before);

  // The effect holds the textures it was given until it is released.
  EXPECT_EQ(References(layer), layer_references + 1);
  // Released here rather than in TearDown, so that the drop in the reference count can be observed
  // while the test's own reference keeps the texture alive.
  ReleaseLayerEffect(effect_);
  effect_ = nullptr;
  EXPECT_EQ(References(layer), layer_references);
}

// Calls out of order, unknown passes and names change nothing and say so.
TEST_F(LayerEffectTest, RefusesCallsOutOfOrder) {
  const DeviceState before = ReadState(device_);
  EXPECT_EQ(effect_->BeginPass(kMaskPass), D3DERR_INVALIDCALL);  // before Begin
  EXPECT_EQ(effect_->CommitChanges(), D3DERR_INVALIDCALL);
  EXPECT_EQ(effect_->End(), D3DERR_INVALIDCALL);
  ASSERT_EQ(effect_->Begin(), D3D_OK);
  EXPECT_EQ(effect_->Begin(), D3DERR_INVALIDCALL);
  // Pass numbers start at 0, so the count itself is the first number out of range.
  EXPECT_EQ(effect_->BeginPass(kLayerEffectPassCount), D3DERR_INVALIDCALL);
  EXPECT_EQ(effect_->CommitChanges(), D3DERR_INVALIDCALL);  // outside a pass
  EXPECT_EQ(effect_->EndPass(), D3DERR_INVALIDCALL);
  // A known name is refused as well when its type does not fit: a texture parameter takes no
  // float, and the opacity below takes no texture.
  EXPECT_EQ(effect_->SetFloat(kLayerTextureParam, 1.0f), D3DERR_INVALIDCALL);
  EXPECT_EQ(effect_->SetFloat("QV_FadeVal3", 1.0f), D3DERR_INVALIDCALL);
  EXPECT_EQ(effect_->SetFloat(nullptr, 1.0f), D3DERR_INVALIDCALL);
  EXPECT_EQ(effect_->SetTexture(kAlphaParam, nullptr), D3DERR_INVALIDCALL);
  // Begin has succeeded by now, so this also shows that Begin alone leaves these states as they
  // were.
  ExpectSameState(ReadState(device_), before);
  ASSERT_EQ(effect_->BeginPass(kSecondLayerPass), D3D_OK);
  EXPECT_EQ(effect_->BeginPass(kMaskPass), D3DERR_INVALIDCALL);  // a pass is open
  EXPECT_EQ(effect_->End(), D3D_OK);                             // ends the pass too
  // The pass was never closed with EndPass, so this shows that End by itself also restores what an
  // open pass changed.
  ExpectSameState(ReadState(device_), before);
}

// This does not use the fixture, because creation has to fail before any device is involved.
TEST(LayerEffectCreation, WithoutADeviceReportsTheShaderError) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string path = std::string(temp) + "qv_layer_effect.log";
  // A log left by an earlier run could already contain the message and make the check pass
  // wrongly.
  std::remove(path.c_str());
  SetHeadlessLogPathForTest(path.c_str());
  EXPECT_EQ(CreateLayerEffect(nullptr), nullptr);
  // The log path is global to the process, so it is set back to the run's own before anything else
  // is checked; otherwise later tests would write to the temporary file.
  const char* run_log = std::getenv(kHeadlessLogVariable);
  SetHeadlessLogPathForTest(run_log ? run_log : "");
  std::stringstream log;
  // If the log was never written, nothing is copied and the search below fails, so a missing
  // message cannot go unnoticed.
  log << std::ifstream(path, std::ios::binary).rdbuf();
  std::remove(path.c_str());
  EXPECT_NE(log.str().find("msgbox\tcaption=\ttext=[エラー] Shader Init Error."), std::string::npos)
      << log.str();
}

}  // namespace
}  // namespace qv

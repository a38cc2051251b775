// The layer effect: the two pixel-shader passes that draw a layer blended with a second layer by a
// ratio (pass 0) or faded through a mask picture used as a transition rule (pass 1).
//
// It keeps the shape of a Direct3D effect with one technique, "QV_ShaderTest1", so that the layer
// drawing reads as a sequence of effect calls: Begin once per frame, BeginPass per layer, the
// parameters and CommitChanges per texture tile, EndPass, End. Parameters are set by their names.
// The shaders are built in (render/layer_effect_shaders.h); creating the effect needs only a
// device that runs ps_2_0.
//
// What a pass changes on the device: the pixel shader, the filter and addressing states of
// samplers 0 and 1 (linear filtering, no mip filter, clamped addressing), the textures of
// stages 0 and 1 and the pixel-shader constants c0-c2. Begin saves exactly these and End puts
// them back, so drawing outside the effect finds the device as it left it. Blending with the
// render target stays with the render states of the caller.
#pragma once

#include <windows.h>

#include <d3d9.h>

#include <array>
#include <cstdint>

#include "foundation/com_ref.h"

namespace qv {

inline constexpr const char* kLayerEffectTechnique = "QV_ShaderTest1";
inline constexpr UINT kSecondLayerPass = 0;
inline constexpr UINT kMaskPass = 1;
inline constexpr UINT kLayerEffectPassCount = 2;

// Parameter names.
inline constexpr const char* kLayerTextureParam = "QV_Texture1";   // the layer's tile
inline constexpr const char* kSecondTextureParam = "QV_Texture2";  // second layer's or mask's tile
inline constexpr const char* kAlphaParam = "QV_AlphaVal";          // layer opacity 0..1
inline constexpr const char* kFadeParam = "QV_FadeVal";            // pass 0 ratio, pass 1 threshold
inline constexpr const char* kFade2Param = "QV_FadeVal2";          // pass 1 steepness

// The samplers the passes read and the states they give both.
inline constexpr DWORD kLayerEffectSamplers = 2;
struct SamplerStateValue {
  D3DSAMPLERSTATETYPE type;
  DWORD value;
};
inline constexpr std::array<SamplerStateValue, 5> kLayerEffectSamplerStates = {{
    {D3DSAMP_MINFILTER, D3DTEXF_LINEAR},
    {D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},
    {D3DSAMP_MIPFILTER, D3DTEXF_NONE},
    {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP},
    {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP},
}};
inline constexpr UINT kLayerEffectConstants = 3;  // c0-c2

// Results are D3D_OK, D3DERR_INVALIDCALL for a call out of order, an unknown pass or parameter
// name, or the failing device call's result.
class LayerEffect {
 public:
  LayerEffect(const LayerEffect&) = delete;
  LayerEffect& operator=(const LayerEffect&) = delete;

  HRESULT Begin();
  HRESULT BeginPass(UINT pass);
  HRESULT CommitChanges();
  HRESULT EndPass();
  HRESULT End();

  // The texture is held until it is replaced or the effect is released.
  HRESULT SetTexture(const char* name, IDirect3DBaseTexture9* texture);
  HRESULT SetFloat(const char* name, float value);

 private:
  friend LayerEffect* CreateLayerEffect(IDirect3DDevice9* device);
  friend void ReleaseLayerEffect(LayerEffect* effect);
  LayerEffect() = default;
  ~LayerEffect();
  HRESULT ApplyParameters();
  void ReleaseSavedState();

  // What Begin found on the device, for End (shader and textures hold a reference each).
  struct SavedState {
    ComRef<IDirect3DPixelShader9> shader;
    std::array<ComRef<IDirect3DBaseTexture9>, kLayerEffectSamplers> textures;
    DWORD sampler_states[kLayerEffectSamplers][kLayerEffectSamplerStates.size()] = {};
    float constants[kLayerEffectConstants * 4] = {};
  };

  ComRef<IDirect3DDevice9> device_;
  std::array<ComRef<IDirect3DPixelShader9>, kLayerEffectPassCount> shaders_;
  std::array<ComRef<IDirect3DBaseTexture9>, 2> textures_;  // QV_Texture1, QV_Texture2
  float alpha_ = 0.0f, fade_ = 0.0f, fade2_ = 0.0f;
  bool begun_ = false;
  bool in_pass_ = false;
  SavedState saved_;
};

// Makes the effect for a device (which it holds a reference to). nullptr after reporting
// "[エラー] Shader Init Error." when the device cannot make its shaders.
LayerEffect* CreateLayerEffect(IDirect3DDevice9* device);
// Releases the effect's shaders, textures and device reference; nullptr is allowed. The device
// state is left as it is, even between Begin and End.
void ReleaseLayerEffect(LayerEffect* effect);

}  // namespace qv

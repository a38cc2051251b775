/*
 * Offers the call sequence of a Direct3D effect on top of two pixel shaders and plain device
 * calls. The setters only store values in the object; BeginPass and CommitChanges send them to the
 * device through ApplyParameters, so a value set after BeginPass needs CommitChanges before the
 * draw that should use it. Two flags guard the order Begin, BeginPass, EndPass, End, and a call
 * out of turn fails without touching the device. Once a sequence of device calls has started, Keep
 * lets it run to its end and still report its first error.
 */
#include "render/layer_effect_win32.h"

#include <cstring>

#include "foundation/error_report.h"
#include "render/layer_effect_shaders.h"

namespace qv {
namespace {

// The shader tables are portable 32-bit words; Direct3D reads them as DWORDs.
static_assert(sizeof(DWORD) == sizeof(uint32_t));

// The order matters: index n here is also textures_[n], which ApplyParameters binds to stage n.
constexpr const char* kTextureParams[2] = {kLayerTextureParam, kSecondTextureParam};

int TextureParamIndex(const char* name) {
  for (int index = 0; index < 2; ++index)
    if (name != nullptr && std::strcmp(name, kTextureParams[index]) == 0) return index;
  return -1;
}

// Keeps the first failure of a sequence of device calls.
void Keep(HRESULT& first, HRESULT result) {
  if (SUCCEEDED(first) && FAILED(result)) first = result;
}

}  // namespace

// The device goes last, after everything made on it.
LayerEffect::~LayerEffect() {
  ReleaseSavedState();
  for (ComRef<IDirect3DBaseTexture9>& texture : textures_) texture.Reset();
  for (ComRef<IDirect3DPixelShader9>& shader : shaders_) shader.Reset();
  device_.Reset();
}

void LayerEffect::ReleaseSavedState() {
  saved_.shader.Reset();
  for (ComRef<IDirect3DBaseTexture9>& texture : saved_.textures) texture.Reset();
}

HRESULT LayerEffect::Begin() {
  // A second Begin would overwrite the saved state with the effect's own settings, and End could
  // no longer restore the caller's.
  if (begun_) return D3DERR_INVALIDCALL;
  // GetPixelShader and GetTexture add a reference to what they return; saved_ owns those
  // references until ReleaseSavedState.
  HRESULT result = device_->GetPixelShader(saved_.shader.put());
  for (DWORD sampler = 0; sampler < kLayerEffectSamplers; ++sampler) {
    Keep(result, device_->GetTexture(sampler, saved_.textures[sampler].put()));
    for (size_t index = 0; index < kLayerEffectSamplerStates.size(); ++index)
      Keep(result, device_->GetSamplerState(sampler, kLayerEffectSamplerStates[index].type,
                                            &saved_.sampler_states[sampler][index]));
  }
  Keep(result, device_->GetPixelShaderConstantF(0, saved_.constants, kLayerEffectConstants));
  // A device that cannot tell its state (a pure device) would have it restored wrongly by End.
  if (FAILED(result)) {
    ReleaseSavedState();
    return result;
  }
  begun_ = true;
  return D3D_OK;
}

HRESULT LayerEffect::BeginPass(UINT pass) {
  if (!begun_ || in_pass_ || pass >= kLayerEffectPassCount) return D3DERR_INVALIDCALL;
  HRESULT result = device_->SetPixelShader(shaders_[pass].get());
  for (DWORD sampler = 0; sampler < kLayerEffectSamplers; ++sampler)
    for (const SamplerStateValue& state : kLayerEffectSamplerStates)
      Keep(result, device_->SetSamplerState(sampler, state.type, state.value));
  Keep(result, ApplyParameters());
  // After a failure the pass stays closed, but the settings that did succeed remain on the device
  // until End restores the old ones.
  in_pass_ = SUCCEEDED(result);
  return result;
}

HRESULT LayerEffect::CommitChanges() {
  if (!in_pass_) return D3DERR_INVALIDCALL;
  return ApplyParameters();
}

HRESULT LayerEffect::EndPass() {
  if (!in_pass_) return D3DERR_INVALIDCALL;
  // Shader and textures stay bound; the next BeginPass replaces them, or End restores what Begin
  // saved.
  in_pass_ = false;
  return D3D_OK;
}

HRESULT LayerEffect::End() {
  if (!begun_) return D3DERR_INVALIDCALL;
  // Clearing both flags first lets End close a pass that is still open, and lets Begin be called
  // again even if a restore call fails.
  begun_ = false;
  in_pass_ = false;
  HRESULT result = device_->SetPixelShader(saved_.shader.get());
  for (DWORD sampler = 0; sampler < kLayerEffectSamplers; ++sampler) {
    Keep(result, device_->SetTexture(sampler, saved_.textures[sampler].get()));
    for (size_t index = 0; index < kLayerEffectSamplerStates.size(); ++index)
      Keep(result, device_->SetSamplerState(sampler, kLayerEffectSamplerStates[index].type,
                                            saved_.sampler_states[sampler][index]));
  }
  Keep(result, device_->SetPixelShaderConstantF(0, saved_.constants, kLayerEffectConstants));
  ReleaseSavedState();
  return result;
}

HRESULT LayerEffect::SetTexture(const char* name, IDirect3DBaseTexture9* texture) {
  int index = TextureParamIndex(name);
  if (index < 0) return D3DERR_INVALIDCALL;
  // This is the reference the slot will own, taken before the old one goes, so setting the same
  // texture again cannot destroy it.
  if (texture != nullptr) texture->AddRef();
  textures_[index].Attach(texture);
  return D3D_OK;
}

HRESULT LayerEffect::SetFloat(const char* name, float value) {
  if (name == nullptr) return D3DERR_INVALIDCALL;
  if (std::strcmp(name, kAlphaParam) == 0)
    alpha_ = value;
  else if (std::strcmp(name, kFadeParam) == 0)
    fade_ = value;
  else if (std::strcmp(name, kFade2Param) == 0)
    fade2_ = value;
  else
    return D3DERR_INVALIDCALL;
  return D3D_OK;
}

// The constant layout the shaders read (render/layer_effect_shaders.h).
HRESULT LayerEffect::ApplyParameters() {
  // With fade_ at 0.25, c1 becomes (0.25, 0.75, 0, 0).
  const float constants[kLayerEffectConstants * 4] = {
      alpha_, alpha_,       alpha_, alpha_,  // c0
      fade_,  1.0f - fade_, 0.0f,   0.0f,    // c1
      fade2_, fade2_,       fade2_, fade2_,  // c2
  };
  HRESULT result = D3D_OK;
  for (DWORD sampler = 0; sampler < kLayerEffectSamplers; ++sampler)
    Keep(result, device_->SetTexture(sampler, textures_[sampler].get()));
  Keep(result, device_->SetPixelShaderConstantF(0, constants, kLayerEffectConstants));
  return result;
}

LayerEffect* CreateLayerEffect(IDirect3DDevice9* device) {
  LayerEffect* effect = new LayerEffect;
  const DWORD* code[kLayerEffectPassCount] = {
      reinterpret_cast<const DWORD*>(kLayerEffectPass0Code),
      reinterpret_cast<const DWORD*>(kLayerEffectPass1Code)};
  bool made = device != nullptr;
  for (UINT pass = 0; made && pass < kLayerEffectPassCount; ++pass)
    made = SUCCEEDED(device->CreatePixelShader(code[pass], effect->shaders_[pass].put()));
  if (!made) {
    // This also frees a first shader when the second one failed; device_ is still empty here, so
    // the caller's device loses no reference.
    ReleaseLayerEffect(effect);
    ErrorBox("", "[エラー] Shader Init Error.");
    return nullptr;
  }
  device->AddRef();
  effect->device_.Attach(device);
  return effect;
}

void ReleaseLayerEffect(LayerEffect* effect) { delete effect; }

}  // namespace qv

#!/usr/bin/env bash
# Direct3D at start-up, as players on different machines meet it. A game whose settings choose GPU
# drawing, with the E-mote libraries beside it (which turn layer drawing by Direct3D on), copies
# system variable 113 into a variable of its own and counts 30 frames before it ends itself. With
# Direct3D working the variable is 1 and nothing is shown; on a machine without a usable device
# (Wine's renderer switched off, pixel shaders below 2.0, the library disabled, or a step made to
# fail by the test switch) the player sees the cause and then the switch to processor drawing, the
# variable is 0 and the game still plays its frames. Only a missing capture texture ends the run.
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

dir=$(new_data_folder)
mkdir -p "$dir/system/DEDid" "$dir/script"
cp "$QV_OUTSIDE/DEDid.exe" "$dir/system/DEDid/"
cp "$QV_OUTSIDE/QVEmote.dll" "$QV_OUTSIDE/emotedriver.dll" "$dir/"
# Every word 0: draw mode 0 selects GPU drawing.
head -c 128 /dev/zero >"$dir/qvcfg.dat"
cat >"$dir/script/main.txt" <<'SCRIPT'
global int gpu = -1
global int frames = 0
label SYSTEM_START
gpu = sys[113]
label RUN
frames += 1
wait(frames = 1)
if frames >= 30
  end_program(restart = 0)
end if
jump RUN
SCRIPT

# Wine's Direct3D settings of the session's prefix, removed again however the test ends.
d3d_key='HKCU\Software\Wine\Direct3D'
set_d3d_key() {  # NAME TYPE VALUE
  QV_TIMEOUT=$QV_GAME_TIMEOUT "$QV_REPO/scripts/wine_run.sh" reg add "$d3d_key" /v "$1" /t "$2" /d "$3" /f \
    >/dev/null 2>&1
}
remove_d3d_key() {
  QV_TIMEOUT=$QV_GAME_TIMEOUT "$QV_REPO/scripts/wine_run.sh" reg delete "$d3d_key" /f >/dev/null 2>&1 || true
}
trap 'remove_d3d_key; end_test' EXIT

fallback=$'msgbox\tcaption=\ttext=GPU描画が出来ませんでした。CPU描画に移行します。'
# The run ended by itself, the cause (if any) came before the fall-back box, and the game went on.
ran_on_processor() {
  [ "$RC" -eq 0 ] && [ "$(var_values 1000)" = 0 ] && [ "$(var_values 1001)" = 30 ]
}
cause_then_fallback() { log_in_order "$1" "$fallback"; }
# The E-mote driver made for a device that is then dropped goes before the device does (and so
# before the fall-back box), once.
driver_went_with_device() {
  [ "$(grep -c $'^emote\tordinal=102' <<<"$LOG")" = 1 ] &&
    [ "$(line_of $'emote\tordinal=102')" -lt "$(line_of "$fallback")" ]
}

run_engine "$dir"
check "with Direct3D the game runs to its end" [ "$RC" -eq 0 ]
check "layers are drawn by Direct3D (variable 113 is 1)" [ "$(var_values 1000)" = 1 ]
check "and every frame runs" [ "$(var_values 1001)" = 30 ]
check "nothing is shown" log_lacks 'msgbox'
check "the E-mote driver is made for the device" log_has $'emote\tordinal=2'

set_d3d_key renderer REG_SZ no3d
run_engine "$dir"
remove_d3d_key
check "without a renderer no device is made" \
  cause_then_fallback $'msgbox\tcaption=\ttext=[Direct3D初期化エラー]Direct3Dの初期化に失敗しました。'
check "and the game runs on the processor" ran_on_processor

set_d3d_key MaxShaderModelPS REG_DWORD 1
run_engine "$dir"
remove_d3d_key
check "pixel shaders below 2.0 are named" \
  cause_then_fallback $'msgbox\tcaption=環境チェック\ttext=ビデオカードにピクセルシェーダ 2.0以降 が実装されていません。'
check "and the game runs on the processor" ran_on_processor
check "the E-mote driver of the dropped device goes with it" driver_went_with_device

WINEDLLOVERRIDES=d3d9=d run_engine "$dir"
check "without the Direct3D library the program still starts" \
  cause_then_fallback $'msgbox\tcaption=\ttext=[DX]オブジェクトを生成できませんでした。'
check "and the game runs on the processor" ran_on_processor

QV_TEST_D3D_FAIL=GetBackBuffer run_engine "$dir"
check "a back buffer that cannot be had is named" \
  cause_then_fallback $'msgbox\tcaption=エラー\ttext=バックバッファサーフェス取得に失敗しました。'
check "and the game runs on the processor" ran_on_processor

QV_TEST_D3D_FAIL=WhiteTexture run_engine "$dir"
check "a missing white texture is named" log_has $'msgbox\tcaption=\ttext=WHITETEXBUF ERROR.'
check "and Direct3D drawing goes on without it" [ "$(var_values 1000)" = 1 ]
check "with no fall-back" log_lacks "$fallback"

QV_TEST_D3D_FAIL=CaptureTexture run_engine "$dir"
check "a missing capture texture is named" \
  log_has $'msgbox\tcaption=\ttext=GetSS テクスチャを生成できませんでした。'
check "and ends the run at once, without the fall-back box" log_lacks "$fallback"
check "before any frame" [ "$(var_values 1001)" = 0 ]
check "cleanly" [ "$RC" -eq 0 ]

finish

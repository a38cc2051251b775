#!/usr/bin/env bash
# Makes a short movie as a game author would ship one: an MJPEG + PCM AVI of OUT, SECONDS long,
# WIDTH x HEIGHT at 25 frames a second, a moving test picture over a 440 Hz tone (GStreamer's
# gst-launch-1.0; the engine plays it through the system's decoders).
set -euo pipefail
out=$1 seconds=${2:-3} width=${3:-320} height=${4:-240}
gst-launch-1.0 -q \
  videotestsrc pattern=ball num-buffers=$((seconds * 25)) \
  ! "video/x-raw,width=$width,height=$height,framerate=25/1" ! jpegenc ! avimux name=mux \
  ! filesink location="$out" \
  audiotestsrc freq=440 samplesperbuffer=2205 num-buffers=$((seconds * 10)) \
  ! "audio/x-raw,format=S16LE,rate=22050,channels=1" ! mux. >/dev/null

# The sound test's files: tone.wav, 1 s of a 1 kHz sine at half amplitude (-9 dBFS), 16-bit
# stereo 44100 Hz; click.wav, 0.3 s of the same tone.
import math, struct, sys, wave

def write(path, seconds):
    rate = 44100
    frames = bytearray()
    for i in range(int(rate * seconds)):
        v = int(round(math.sin(2 * math.pi * 1000 * i / rate) * 0.5 * 32767))
        frames += struct.pack("<hh", v, v)
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))

folder = sys.argv[1]
write(folder + "/tone.wav", 1.0)
write(folder + "/click.wav", 0.3)

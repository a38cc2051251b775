# The sound test's files: tone.wav, 1 s of a 1 kHz sine at half amplitude (-9 dBFS), 16-bit
# stereo 44100 Hz; click.wav, 0.3 s: 0.2 s of a 3 kHz sine, which no other sound of the test
# holds, then 0.1 s of silence, so that passes played back to back show as separate bursts;
# adpcm.wav, 1 s of the 1 kHz tone as IMA ADPCM (mono 22050 Hz), which the engine converts
# through the system's codec.
import math, struct, sys, wave

def write(path, seconds, pitch=1000, silence=0.0):
    rate = 44100
    frames = bytearray()
    for i in range(int(rate * seconds)):
        v = int(round(math.sin(2 * math.pi * pitch * i / rate) * 0.5 * 32767))
        frames += struct.pack("<hh", v, v)
    frames += bytes(4 * int(rate * silence))
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))

STEPS = [7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60,
         66, 73, 80, 88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371,
         408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878,
         2066, 2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845,
         8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086,
         29794, 32767]
INDEX = [-1, -1, -1, -1, 2, 4, 6, 8]

def write_ima_adpcm(path, seconds):
    rate, block = 22050, 512
    per_block = (block - 4) * 2 + 1
    samples = [int(round(math.sin(2 * math.pi * 1000 * i / rate) * 0.5 * 32767))
               for i in range(int(rate * seconds))]
    data = bytearray()
    for start in range(0, len(samples), per_block):
        chunk = samples[start:start + per_block]
        chunk += [0] * (per_block - len(chunk))
        predictor, index = chunk[0], 0
        data += struct.pack("<hBB", predictor, index, 0)
        codes = []
        for x in chunk[1:]:
            step = STEPS[index]
            diff = x - predictor
            code = 8 if diff < 0 else 0
            diff = abs(diff)
            delta = step >> 3
            if diff >= step: code |= 4; diff -= step; delta += step
            step >>= 1
            if diff >= step: code |= 2; diff -= step; delta += step
            step >>= 1
            if diff >= step: code |= 1; delta += step
            predictor = max(-32768, min(32767, predictor - delta if code & 8 else predictor + delta))
            index = max(0, min(88, index + INDEX[code & 7]))
            codes.append(code)
        for i in range(0, len(codes), 2):
            data.append(codes[i] | (codes[i + 1] << 4))
    fmt = struct.pack("<HHIIHHHH", 0x11, 1, rate, rate * block // per_block, block, 4, 2, per_block)
    fact = struct.pack("<I", len(samples))
    body = (b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" + struct.pack("<I", 4)
            + fact + b"data" + struct.pack("<I", len(data)) + bytes(data))
    open(path, "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)

folder = sys.argv[1]
write(folder + "/tone.wav", 1.0)
write(folder + "/click.wav", 0.2, pitch=3000, silence=0.1)
write_ima_adpcm(folder + "/adpcm.wav", 1.0)

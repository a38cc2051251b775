#!/usr/bin/env python3
"""Writes the seeds of fuzz_script_run: the demo game and the test games compiled by qvscript, each
packed as the target reads it (a byte with the file count, then the compiler's hand-over records),
with tiny pictures under the names the scripts load. Each game also comes with a 128 x 32 window, so
that a run spends its time in the scripts rather than in composing.

    script_run_seeds.py QVSCRIPT OUTPUT_FOLDER
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Each game: its name, its source folder, and a script of its own when it has no folder.
GAMES = [
    ("demo", "demo/script", None),
    ("control_flow", "tests/wine/games/control_flow", None),
    ("picture", "tests/wine/games/picture", None),
    ("text", "tests/wine/games/text", None),
    # The other test games, for the commands the ones above never call.
    ("cg_process", "tests/wine/games/cg_process", None),
    ("close_confirm", "tests/wine/games/close_confirm", None),
    ("dialog", "tests/wine/games/dialog", None),
    ("flash", "tests/wine/games/flash", None),
    ("input", "tests/wine/games/input", None),
    ("math", "tests/wine/games/math", None),
    ("menus", "tests/wine/games/menus", None),
    ("movie", "tests/wine/games/movie", None),
    ("sizing", "tests/wine/games/sizing", None),
    ("sound", "tests/wine/games/sound", None),
    ("task_var", "tests/wine/games/task_var", None),
    ("tray", "tests/wine/games/tray", None),
    # A script that runs off its end.
    ("runs_off_end", None, "int reached = 0\nlabel SYSTEM_START\nreached = 7\n"),
    # A subroutine with parameters and return values, and a loop that never yields.
    ("calls", None,
     "global int n = 0\nglobal string s = \"a\"\nint a[4] = 0\n"
     "label SYSTEM_START\ngosub work(3, \"x\")\nn = sys[60][1]\nloop 3\n  n += 1\n"
     "  a[n % 4] = n * 2\n  s = s + \"b\"\n  wait(frames = 1)\nend loop\n"
     "label SPIN\nn += 1\njump SPIN\n"
     "label work\nif sys[53][1] == 0\n  return 1\nelse\n  return sys[53][1] + 2\nend if\n"),
    # The text conversions of the variable operation, one after another on the same text.
    ("text_ops", None,
     "string s = \"Abc xyz 123 !?\"\nstring t = \"\"\nlabel SYSTEM_START\n"
     "var_op(a = s, b = t, widen = 1)\nvar_op(a = t, upper_wide = 1)\n"
     "var_op(a = t, lower_wide = 1)\nvar_op(a = t, narrow = 1)\nvar_op(a = t, upper = 1)\n"
     "var_op(a = t, lower = 1)\nvar_op(a = t, b = s, cut = 1, start = 2, count = 3)\n"),
    # Commands no test game calls: picture queries and deletion, saving and loading, the
    # clipboard, sound, task, file, script-list and menu queries, the frame rate and the end.
    ("commands", None,
     "string s = \"abc\"\n"
     "string t = \"\"\n"
     "int n = 0\n"
     "int a[3] = 0\n"
     "label SYSTEM_START\n"
     "cg(name = \"p\", number = 1, file = \"bg.png\")\n"
     "cg_info(name = \"p\", number = 1, exists = 1)\n"
     "cg_delete(name = \"p\", number = 1)\n"
     "save(dno = 1, var = a[])\n"
     "save(dno = 2, var = s, file = \"game\")\n"
     "load(dno = 2, var = t, file = \"game\")\n"
     "dno_free_all()\n"
     "clipboard_set(go = 1, text = \"text\")\n"
     "clipboard_get(go = 1, out = t)\n"
     "sound_info(name = \"bgm\", has_file = 1)\n"
     "sound_delete(name = \"bgm\")\n"
     "task_query(task = \"main\", exists = 1, out = n)\n"
     "file_query(file = \"balls.csv\", size = 1, out = n)\n"
     "frame_rate(fps = 30)\n"
     "script_list(out = n)\n"
     "menu_query(out = n)\n"
     "end_program()\n"),
    # The commands that only bind their arguments, the ones that do nothing, and the statements
    # no game writes: a string array resized, an if retried, a menu item deleted, text added.
    ("bound_only", None,
     "global int n = 0\nglobal int tries = 0\nglobal string t[2] = \"\"\n"
     "label SYSTEM_START\n"
     "args0(value = 1, flag = 1, text = \"a\")\nargs7(value = 2, flag = 0, text = \"b\")\n"
     "args16(value = 3, count = 1, text = \"c\")\nargs67(value = 4, level = 5, text = \"d\")\n"
     "args68(value = 5, level = 6, text = \"e\")\n"
     "args69(value = 6, colour = 0x102030, text = \"f\")\n"
     "args74(value = 7, mode = 2, text = \"g\")\nargs86(value = 8, size = 9, text = \"h\")\n"
     "args99(value = 9, expr = n + 1, text = \"i\")\n"
     "nop\nnop52\nnop75\nnop78\nnop80\nnop81\nnop82\n"
     "resize t[4] = \"x\"\n"
     "if tries < 2\n  tries += 1\n  retry\nend if\n"
     "menu(path = \"m\", caption = \"M\", order = 1)\nmenu_query(out = n, path = \"m\", exists = 1)\n"
     "menu_delete(path = \"m\")\n"
     "enable_commands(code1 = 1)\n"
     "say \"ab\"\nvalue_text(value = 12)\ntext_end\n"),
    # The window, screen, registry, character, frame-sequence, movie and Flash commands, each
    # in a seed of its own: headless, some of them end the run with their error.
    ("window", None,
     "label SYSTEM_START\nwindow(window = 1, width = 64, height = 32, title = \"w\")\n"
     "window_hide(window = 1)\nscreen(run_inactive = 1, width = 128, height = 32)\n"),
    ("registry", None,
     "global string t = \"\"\nlabel SYSTEM_START\n"
     "registry_read(key = \"HKEY_CURRENT_USER/Software/Game\", name = \"Path\", out = t)\n"),
    ("emote", None,
     "global int n = 0\nlabel SYSTEM_START\n"
     "emote_info(name = \"c\", number = 1, switch = 1, out = n)\n"
     "emote(name = \"c\", number = 1, param1 = 64, switch = 0)\n"),
    ("frame_sequence", None,
     "global int n = 0\nlabel SYSTEM_START\ncg(name = \"p\", number = 1, file = \"bg.png\")\n"
     "frame_sequence(name = \"p\", number = 1, file = \"flag.qfs\", frame = 1)\n"
     "frame_sequence_info(name = \"p\", number = 1, out = n, count = 1)\n"
     "frame_sequence_free(name = \"p\", number = 1)\nend_program()\n"),
    ("movie", None,
     "global int n = 0\nlabel SYSTEM_START\nflash_close()\nmovie_info(playing = 1, out = n)\n"
     "movie_stop()\nmovie(file = \"clip.avi\", play = 1, volume = 128)\n"),
    # The file command: a picture written out, copied, deleted, cached, and a folder made.
    ("files", None,
     "global int n = 0\nlabel SYSTEM_START\ncg(name = \"p\", number = 1, file = \"bg.png\")\n"
     "file(path = \"shot\", cg = \"p\", number = 1, png = 1)\n"
     "file(path = \"shot.png\", to = \"copy.png\", copy = 1)\n"
     "file(folder = \"sub/deeper\", make_folders = 1)\nfile(path = \"copy.png\", delete = 1)\n"
     "file(path = \"bg.png\", cache_image = 1)\nfile_query(file = \"shot.png\", exists = 1, out = n)\n"
     "end_program()\n"),
    # A text file loaded into a string array, and its lines counted.
    ("text_array", None,
     "string rows[16] = \"\"\nint lines = 0\nlabel SYSTEM_START\n"
     "text_array(file = \"balls.csv\", load = 1, var = rows[])\n"
     "text_array(file = \"balls.csv\", count = 1, var = lines)\n"),
]

# The text files the scripts load into arrays (the demo's ball layout) and a frame sequence, whole.
DATA_FILES = ["demo/data/balls.csv"]
SEQUENCES = [("flag.qfs", "fuzz/corpus/fuzz_frame_sequence/seed_plain.qfs")]

PICTURES = ["bg.png", "ball_red.png", "ball_green.png", "ball_gold.png", "window.png",
            "text.png", "bg.bmp", "shade.bmp", "sprite.bmp", "msg.bmp"]


def tiny_png():
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    rows = b"".join(b"\0" + bytes([40 * x, 90, 200, 255] * 4)[:16] for x in range(4))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 4, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def tiny_bmp():
    pixels = bytes([30, 120, 220]) * 4
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels) * 2, 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, 4, 2, 1, 24, 0, len(pixels) * 2, 0, 0, 0, 0)
    return header + info + pixels * 2


def pack(files):
    out = bytearray([len(files)])
    for name, data in files:
        encoded = name.encode() + b"\0"
        out += struct.pack("<I", len(encoded)) + encoded + struct.pack("<I", len(data)) + data
    return bytes(out)


def compile_game(qvscript, source, work):
    output = os.path.join(work, "out")
    subprocess.run([qvscript, source, output], check=True, stdout=subprocess.DEVNULL)
    folder = os.path.join(output, "qvbin")
    return [("qvbin\\" + name, open(os.path.join(folder, name), "rb").read())
            for name in sorted(os.listdir(folder))]


def main():
    qvscript, output = sys.argv[1], sys.argv[2]
    os.makedirs(output, exist_ok=True)
    pictures = [(name, tiny_png() if name.endswith(".png") else tiny_bmp()) for name in PICTURES]
    pictures += [(os.path.basename(path), open(os.path.join(REPO, path), "rb").read())
                 for path in DATA_FILES]
    pictures += [(name, open(os.path.join(REPO, path), "rb").read()) for name, path in SEQUENCES]
    for name, folder, text in GAMES:
        for small in (False, True):
            with tempfile.TemporaryDirectory() as work:
                source = os.path.join(work, "src")
                if folder:
                    shutil.copytree(os.path.join(REPO, folder), source)
                else:
                    os.makedirs(source)
                    with open(os.path.join(source, "main.txt"), "w") as script:
                        script.write(text)
                if small:
                    project = os.path.join(source, "project.cfg")
                    kept = b""
                    if os.path.exists(project):
                        kept = b"".join(line for line in open(project, "rb")
                                        if not line.startswith((b"width", b"height")))
                    with open(project, "wb") as out:
                        out.write(kept + b"width = 128\nheight = 32\n")
                files = compile_game(qvscript, source, work) + pictures
            suffix = "_small" if small else ""
            with open(os.path.join(output, "seed_" + name + suffix), "wb") as seed:
                seed.write(pack(files))


if __name__ == "__main__":
    main()

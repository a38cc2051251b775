#!/usr/bin/env python3
"""The variable operation and query commands, case by case, through the headless engine.

Usage: var_commands_cases.py QVSCRIPT QVHEADLESS WORK

Each case is a small game of its own: its declarations, then its commands (lines separated by
"; "), then a marker that the script went on, then the end command. Its expectation lists the
variables' values as the variable dump writes them ("name=1|2|3"), the one error the run reports
("error 108220"; the script then stops, so the marker stays 0) and the message boxes it shows
("box TEXT"; the script goes on). A case expects no error and no box unless it names them.
Prints one "ok:" or "FAILED:" line per case and exits 1 when any case failed.
"""
import os
import re
import subprocess
import sys

CASES = [
    # Conversion between a text and a number: exactly one side is a text.
    ("convert: an integer to its decimal text",
     'int n = -42; string t = ""; var_op(a = n, b = t, convert = 1)', "t=-42"),
    ("convert: a double to six decimals",
     'float f = -0.5; string t = ""; var_op(a = f, b = t, convert = 1)', "t=-0.500000"),
    ("convert: a large double keeps all its digits",
     'float f = 100000000000000000000.0; string t = ""; var_op(a = f, b = t, convert = 1)',
     "t=100000000000000000000.000000"),
    ("convert: a hexadecimal text", 'string s = "0x1F"; int n = 0; var_op(a = s, b = n, convert = 1)',
     "n=31"),
    ("convert: sixteen hexadecimal digits wrap to a negative number",
     'string s = "0xFFFFFFFFFFFFFFFF"; int n = 0; var_op(a = s, b = n, convert = 1)', "n=-1"),
    ("convert: a hexadecimal text ends at its first other character",
     'string s = "0x1G"; int n = 0; var_op(a = s, b = n, convert = 1)', "n=1"),
    ("convert: '0x' without digits ends the command without a message",
     'string s = "0x"; int n = 9; var_op(a = s, b = n, convert = 1)', "n=9"),
    ("convert: seventeen hexadecimal digits end the command without a message",
     'string s = "0x11111111111111111"; int n = 9; var_op(a = s, b = n, convert = 1)', "n=9"),
    ("convert: a fractional text into an integer truncates",
     'string s = "-2.9"; int n = 0; var_op(a = s, b = n, convert = 1)', "n=-2"),
    ("convert: a fractional text into a double",
     'string s = "1.5"; float f = 0; var_op(a = s, b = f, convert = 1)', "f=1.5"),
    ("convert: a whole text into a double",
     'string s = "-12"; float f = 0.5; var_op(a = s, b = f, convert = 1)', "f=-12"),
    ("convert: the empty text is 0", 'string s = ""; int n = 5; var_op(a = s, b = n, convert = 1)',
     "n=0"),
    ("convert: a text that is not a number",
     'string s = "12a"; int n = 5; var_op(a = s, b = n, convert = 1)', "error 108210; n=5"),
    ("convert: a double-byte character is not a number",
     'string s = "1２"; int n = 5; var_op(a = s, b = n, convert = 1)', "error 108210; n=5"),
    ("convert: two numbers", 'int n = 1; float f = 2; var_op(a = n, b = f, convert = 1)',
     "error 108200; f=2"),
    ("convert: two texts", 'string s = "1"; string t = "x"; var_op(a = s, b = t, convert = 1)',
     "error 108200; t=x"),
    ("convert wins over cut", 'string s = "12"; int n = 0; '
     'var_op(a = s, b = n, convert = 1, cut = 1, start = 1, count = 1)', "n=12; s=12"),

    # Cutting a piece out: start s (1 the first character), c characters.
    ("cut: three characters from the second",
     'string s = "abcde"; string t = ""; var_op(a = s, b = t, cut = 1, start = 2, count = 3)',
     "t=bcd; s=abcde"),
    ("cut: without b the piece goes back into a",
     'string s = "abcde"; var_op(a = s, cut = 1, start = 4, count = 2)', "s=de"),
    ("cut: a double-byte character counts as one",
     'string s = "あいう"; string t = ""; var_op(a = s, b = t, cut = 1, start = 2, count = 2)',
     "t=いう"),
    ("cut: a start of 0 or below is the first character",
     'string s = "abc"; string t = ""; string u = ""; '
     'var_op(a = s, b = t, cut = 1, start = 0, count = 1); '
     'var_op(a = s, b = u, cut = 1, start = -5, count = 2)', "t=a; u=ab"),
    ("cut: a count of 0 or below takes nothing",
     'string s = "abc"; string t = "x"; string u = "x"; '
     'var_op(a = s, b = t, cut = 1, start = 2, count = 0); '
     'var_op(a = s, b = u, cut = 1, start = 2, count = -3)', "t=; u="),
    ("cut: the whole text", 'string s = "aあb"; string t = ""; '
     'var_op(a = s, b = t, cut = 1, start = 1, count = 3)', "t=aあb"),
    ("cut: a start beyond the text",
     'string s = "abc"; string t = "x"; var_op(a = s, b = t, cut = 1, start = 5, count = 1)',
     "error 120010; t=x"),
    ("cut: a piece beyond the text",
     'string s = "abc"; string t = "x"; var_op(a = s, b = t, cut = 1, start = 2, count = 3)',
     "error 120020; t=x"),
    ("cut: a number as a", 'int n = 5; string t = "x"; '
     'var_op(a = n, b = t, cut = 1, start = 1, count = 1)', "error 108220; t=x"),
    ("cut: a number as b", 'string s = "abc"; int n = 5; '
     'var_op(a = s, b = n, cut = 1, start = 1, count = 1)', "error 108220; n=5"),
    ("cut wins over remove", 'string s = "abc"; string t = ""; '
     'var_op(a = s, b = t, cut = 1, remove = 1, start = 2, count = 1)', "t=b; s=abc"),

    # Removing a piece: the rest of the text.
    ("remove: two characters from the second",
     'string s = "abcde"; string t = ""; var_op(a = s, b = t, remove = 1, start = 2, count = 2)',
     "t=ade; s=abcde"),
    ("remove: without b the rest goes back into a",
     'string s = "あいうえ"; var_op(a = s, remove = 1, start = 3, count = 2)', "s=あい"),
    ("remove: a count of 0 keeps the text",
     'string s = "abc"; string t = ""; var_op(a = s, b = t, remove = 1, start = 2, count = 0)',
     "t=abc"),
    ("remove: a start beyond the text",
     'string s = "abc"; var_op(a = s, remove = 1, start = 9, count = 1)', "error 120110; s=abc"),
    ("remove: a piece beyond the text",
     'string s = "abc"; var_op(a = s, remove = 1, start = 3, count = 2)', "error 120120; s=abc"),
    ("remove: a number as a", 'float f = 1; var_op(a = f, remove = 1, start = 1, count = 1)',
     "error 108220; f=1"),

    # Width and case.
    ("widen: half-width katakana by the table, ASCII by the runtime",
     'string s = "｡ﾞﾟｦｰﾝ a1"; string t = ""; var_op(a = s, b = t, widen = 1)',
     "t=。゛゜ヲーン　ａ１"),
    ("widen: double-byte characters are kept",
     'string s = "漢ア"; var_op(a = s, widen = 1)', "s=漢ア"),
    ("narrow: full-width letters, digits, space and katakana",
     'string s = "ＡＢ１　ア漢"; string t = ""; var_op(a = s, b = t, narrow = 1)', "t=AB1 ｱ漢"),
    ("upper: ASCII only, a trail byte in a..z is kept",
     'string s = "aツzａ"; string t = ""; var_op(a = s, b = t, upper = 1)', "t=AツZａ"),
    ("upper_wide: full-width letters too",
     'string s = "aツｂ"; string t = ""; var_op(a = s, b = t, upper_wide = 1)', "t=AツＢ"),
    ("lower: ASCII only, a trail byte in A..Z is kept",
     'string s = "AアZＡ"; string t = ""; var_op(a = s, b = t, lower = 1)', "t=aアzＡ"),
    ("lower_wide: full-width letters too",
     'string s = "AアＢ"; var_op(a = s, lower_wide = 1)', "s=aアｂ"),
    ("case: upper runs before lower",
     'string s = "aB"; var_op(a = s, lower = 1, upper = 1)', "s=ab"),
    ("case: widen runs before upper_wide, each from a into b",
     'string s = "ab"; string t = ""; var_op(a = s, b = t, upper_wide = 1, widen = 1)', "t=AB"),
    ("case: a number as a", 'int n = 1; string t = "x"; var_op(a = n, b = t, upper = 1)',
     "error 108220; t=x"),
    ("width: a number as b", 'string s = "a"; int n = 1; var_op(a = s, b = n, widen = 1)',
     "error 108220; n=1"),

    # Resizing one-dimensional arrays.
    ("resize: set grows with zeros",
     'int a[3] = 0; a[0] = 1; a[1] = 2; a[2] = 3; var_op(a = a[0], resize = 5)', "a=1|2|3|0|0"),
    ("resize: add, subtract, multiply, divide",
     'int a[3] = 4; int b[3] = 4; int c[3] = 4; int d[4] = 4; '
     'var_op(a = a[0], resize += 1); var_op(a = b[0], resize -= 2); '
     'var_op(a = c[0], resize *= 2); var_op(a = d[0], resize /= 3)',
     "a=4|4|4|0; b=4; c=4|4|4|0|0|0; d=4"),
    ("resize: dividing by 0 keeps the size",
     'int a[3] = 4; var_op(a = a[0], resize /= 0)', "a=4|4|4"),
    ("resize: texts are kept and new ones are empty",
     'string a[2] = "x"; a[1] = "y"; var_op(a = a[0], resize += 2)', "a=x|y||"),
    ("resize: shrinking drops the last texts",
     'string a[3] = "x"; a[0] = "p"; var_op(a = a[0], resize = 1)', "a=p"),
    ("resize: doubles", 'float a[1] = 1.5; var_op(a = a[0], resize = 3)', "a=1.5|0|0"),
    ("resize: the sizes read back",
     'int a[3] = 0; int r = 0; var_op(a = a[0], resize *= 3); '
     'var_info(var = a[0], size1 = 1, out = r)', "r=9"),
    ("resize: a size below 1",
     'int a[3] = 4; var_op(a = a[0], resize -= 3)', "box 変更後の配列サイズが不正です。; a=4|4|4"),
    ("resize: a two-dimensional array",
     'int g[2][2] = 1; var_op(a = g[0][0], resize = 3)',
     "box 配列サイズを変更しようとしましたが、この変数は１次元配列ではありません。; g=1|1|1|1"),
    ("resize: a scalar", 'int n = 1; var_op(a = n, resize = 3)',
     "box 配列サイズを変更しようとしましたが、この変数は１次元配列ではありません。; n=1"),
    ("resize: more than 4000000 elements", 'int a[2] = 0; var_op(a = a[0], resize = 4000001)',
     "error 101100"),

    # Inserting and deleting elements: the size stays.
    ("insert: at 1, the last element is lost",
     'int a[3] = 0; a[0] = 1; a[1] = 2; a[2] = 3; var_op(a = a[0], insert = 1)', "a=1|0|2"),
    ("insert: at 0", 'int a[3] = 0; a[0] = 1; a[1] = 2; a[2] = 3; var_op(a = a[0], insert = 0)',
     "a=0|1|2"),
    ("insert: at the last element or beyond clears only the last",
     'int a[3] = 7; int b[3] = 7; var_op(a = a[0], insert = 2); var_op(a = b[0], insert = 9)',
     "a=7|7|0; b=7|7|0"),
    ("insert: texts", 'string a[3] = "x"; a[2] = "z"; a[0] = "p"; var_op(a = a[0], insert = 0)',
     "a=|p|x"),
    ("insert: doubles", 'float a[2] = 2.5; var_op(a = a[0], insert = 1)', "a=2.5|0"),
    ("insert: a two-dimensional array", 'int g[2][2] = 1; var_op(a = g[0][0], insert = 0)',
     "box 配列挿入処理をしようとしましたが、この変数は１次元配列ではありません。; g=1|1|1|1"),
    ("delete: element 0", 'int a[3] = 0; a[0] = 1; a[1] = 2; a[2] = 3; var_op(a = a[0], delete = 0)',
     "a=2|3|0"),
    ("delete: the last element is cleared, beyond the size nothing changes",
     'int a[3] = 7; int b[3] = 7; var_op(a = a[0], delete = 2); var_op(a = b[0], delete = 3)',
     "a=7|7|0; b=7|7|7"),
    ("delete: texts", 'string a[3] = "x"; a[0] = "p"; var_op(a = a[0], delete = 0)', "a=x|x|"),
    ("delete: a scalar", 'string s = "x"; var_op(a = s, delete = 0)',
     "box 配列削除処理をしようとしましたが、この変数は１次元配列ではありません。; s=x"),
    ("resize, then insert, then delete in one command",
     'int a[3] = 0; a[0] = 1; a[1] = 2; a[2] = 3; '
     'var_op(a = a[0], delete = 3, insert = 0, resize += 1)', "a=0|1|2|0"),

    # Reset to the initial values, by save group.
    ("reset: integer group 1, and globals without a group",
     'global int g1 = 5 group 1; global int g2 = 6 group 2; global int g0 = 7; '
     'global string t1 = "a" group 1; int l = 3; '
     'g1 = 0; g2 = 0; g0 = 0; t1 = ""; l = 0; var_op(a = g1, reset = 1, reset_int1 = 1)',
     "g1=5; g2=0; g0=7; t1=; l=0"),
    ("reset: text group 1 and double group 3",
     'global int g1 = 5 group 1; global string t1 = "a" group 1; global float f3 = 1.5 group 3; '
     'global float f4 = 2.5 group 4; g1 = 0; t1 = ""; f3 = 0; f4 = 0; '
     'var_op(a = g1, reset = 1, reset_text1 = 1, reset_double3 = 1)', "g1=0; t1=a; f3=1.5; f4=0"),
    ("reset: group arguments without reset do nothing",
     'global int g1 = 5 group 1; g1 = 0; var_op(a = g1, reset_int1 = 1)', "g1=0"),

    # Queries.
    ("type of each kind", 'int n = 0; float f = 0; string s = ""; int r[3] = 0; '
     'var_info(var = n, type = 1, out = r[0]); var_info(var = f, type = 1, out = r[1]); '
     'var_info(var = s, type = 1, out = r[2])', "r=1|2|3"),
    ("char_width: a lead byte, ASCII, half-width katakana",
     'string s = "あa"; string k = "ｱ"; string a = "a"; int r[3] = 0; '
     'var_info(var = s, char_width = 1, out = r[0]); var_info(var = a, char_width = 1, out = r[1]); '
     'var_info(var = k, char_width = 1, out = r[2])', "r=2|1|1"),
    ("char_width into a double", 'string s = "あ"; float f = 0; '
     'var_info(var = s, char_width = 1, out = f)', "f=2"),
    ("char_width into a text", 'string s = "あ"; string t = "x"; '
     'var_info(var = s, char_width = 1, out = t)', "error 101140; t=x"),
    ("char_width of the empty text", 'string s = ""; int r = 5; '
     'var_info(var = s, char_width = 1, out = r)', "error 101450; r=5"),
    ("dimensions and sizes", 'int g[2][3] = 0; int h[1][1][1][1][1][1][1][4] = 0; int n = 0; '
     'int r[6] = 0; var_info(var = g[0][0], dimensions = 1, out = r[0]); '
     'var_info(var = g[0][0], size1 = 1, out = r[1]); var_info(var = g[0][0], size2 = 1, out = r[2]); '
     'var_info(var = g[0][0], size3 = 1, out = r[3]); var_info(var = h[0][0][0][0][0][0][0][0], '
     'size8 = 1, out = r[4]); var_info(var = n, dimensions = 1, out = r[5])', "r=2|2|3|0|4|0"),
    ("length counts characters", 'string s = "aあｱb"; string e = ""; int r[2] = 5; '
     'var_info(var = s, length = 1, out = r[0]); var_info(var = e, length = 1, out = r[1])',
     "r=4|0"),
    ("length of a number", 'int n = 10; int r = 5; var_info(var = n, length = 1, out = r)',
     "error 108220; r=5"),
    ("the first given query is answered", 'int a[3] = 0; int r[2] = 5; '
     'var_info(var = a[0], search = 1, size1 = 1, type = 1, out = r[0]); '
     'var_info(var = a[0], length = 1, size1 = 1, out = r[1])', "r=1|3"),
    ("search: integers from 0, from 2, from the size, beyond it",
     'int a[3] = 7; a[0] = 1; int r[5] = 9; '
     'var_info(var = a[0], search = 1, find_int = 7, out = r[0]); '
     'var_info(var = a[0], search = 1, find_int = 7, from = 2, out = r[1]); '
     'var_info(var = a[0], search = 1, find_int = 7, from = 3, out = r[2]); '
     'var_info(var = a[0], search = 1, find_int = 7, from = 5, out = r[3]); '
     'var_info(var = a[0], search = 1, find_int = 8, out = r[4])', "r=1|2|-1|5|-1"),
    ("search: doubles by the whole number given",
     'float a[3] = 1.5; a[2] = 2; int r[2] = 9; '
     'var_info(var = a[0], search = 1, find_double = 2, out = r[0]); '
     'var_info(var = a[0], search = 1, find_double = 3, out = r[1])', "r=2|-1"),
    ("search: texts match exactly", 'string a[3] = "a"; a[1] = "B"; a[2] = "b"; int r[2] = 9; '
     'var_info(var = a[0], search = 1, find_text = "b", out = r[0]); '
     'var_info(var = a[0], search = 1, find_text = "", out = r[1])', "r=2|-1"),
    ("search: a two-dimensional array searches its first dimension's size of elements",
     'int g[2][3] = 0; g[0][1] = 9; g[1][0] = 8; int r[2] = 5; '
     'var_info(var = g[0][0], search = 1, find_int = 9, out = r[0]); '
     'var_info(var = g[0][0], search = 1, find_int = 8, out = r[1])', "r=1|-1"),

    # Text system variables are read as the engine holds them now.
    ("system text: the message block's length and a cut from it",
     'int r = 0; string t = ""; sys[122] = "あいa"; var_info(var = sys[122], length = 1, out = r); '
     'var_op(a = sys[122], b = t, cut = 1, start = 2, count = 1)', "r=3; t=い"),
    ("system text: the one-byte text converted to a number",
     'int n = 0; var_op(a = sys[127][55], b = n, convert = 1)', "n=7"),
    ("system text: the width of a lead byte, the type",
     'int r[2] = 0; var_info(var = sys[127][130], char_width = 1, out = r[0]); '
     'var_info(var = sys[125], type = 1, out = r[1])', "r=2|3"),
    ("system text: the task's name lower-cased",
     'string t = ""; var_op(a = sys[125], b = t, lower = 1)', "t=system"),
    ("system text: a search among the one-byte texts",
     'int r[2] = 0; var_info(var = sys[127][0], search = 1, find_text = "A", out = r[0]); '
     'var_info(var = sys[127][0], search = 1, find_text = "A", from = 66, out = r[1])', "r=65|-1"),
]

DECLARATION = re.compile(r"(?:global\s+)?(?:int|float|string)\s+(\w+)")


def build(case_dir, script):
    """Writes and compiles the case's game; its variables' names in number order."""
    lines = [part.strip() for part in script.split("; ")]
    declarations = [line for line in lines if DECLARATION.match(line)]
    commands = [line for line in lines if not DECLARATION.match(line)]
    names = [DECLARATION.match(line).group(1) for line in declarations] + ["went_on"]
    source = declarations + ["int went_on = 0", "label SYSTEM_START"] + commands + [
        "went_on = 1", "end_program(restart = 0)"]
    os.makedirs(case_dir + "/src")
    with open(case_dir + "/src/main.txt", "wb") as f:
        f.write(("\n".join(source) + "\n").encode("cp932"))
    with open(case_dir + "/src/project.cfg", "w") as f:
        f.write("title = var\nwidth = 128\nheight = 64\n")
    subprocess.run([QVSCRIPT, case_dir + "/src", case_dir + "/game"], check=True,
                   stdout=subprocess.DEVNULL)
    return names


def run(case_dir):
    """The dump's values by variable number, the error numbers and the box texts of the run."""
    log = case_dir + "/headless.log"
    subprocess.run([QVHEADLESS, "--frames", "20", "--log", log, case_dir + "/game"],
                   stdout=subprocess.DEVNULL)
    values, errors, boxes = {}, [], []
    if not os.path.exists(log):
        return values, errors, boxes
    for line in open(log, "rb").read().decode("cp932", "replace").splitlines():
        fields = dict(f.split("=", 1) for f in line.split("\t")[1:] if "=" in f)
        if line.startswith("var\t"):
            values[int(fields["number"])] = fields["values"]
        elif line.startswith("error\t"):
            errors.append(int(fields["number"]))
        elif line.startswith("msgbox\t"):
            boxes.append(fields["text"])
    return values, errors, boxes


def check(index, name, script, expected):
    case_dir = "%s/case%03d" % (WORK, index)
    names = build(case_dir, script)
    values, errors, boxes = run(case_dir)
    want_errors, want_boxes, want_values = [], [], {}
    for item in expected.split("; "):
        if item.startswith("error "):
            want_errors.append(int(item[6:]))
        elif item.startswith("box "):
            want_boxes.append(item[4:])
        else:
            key, value = item.split("=", 1)
            want_values[key] = value
    # A fatal error stops the script; a box or nothing lets it go on to the marker.
    want_values["went_on"] = "0" if want_errors else "1"
    problems = []
    if errors != want_errors:
        problems.append("errors %s, expected %s" % (errors, want_errors))
    if boxes != want_boxes:
        problems.append("boxes %s, expected %s" % (boxes, want_boxes))
    for key, value in want_values.items():
        got = values.get(1000 + names.index(key))
        if got != value:
            problems.append("%s=%s, expected %s" % (key, got, value))
    if problems:
        print("FAILED: %s: %s" % (name, "; ".join(problems)))
        return False
    print("ok: " + name)
    return True


QVSCRIPT, QVHEADLESS, WORK = sys.argv[1:4]
passed = [check(i, *case) for i, case in enumerate(CASES)]
print("%d of %d cases passed" % (sum(passed), len(passed)))
sys.exit(0 if all(passed) else 1)

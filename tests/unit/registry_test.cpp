// Registry reads: the key paths scripts write, what a variable gets of a value's bytes, and the
// registry read command over the headless twin's in-process registry.
#include <gtest/gtest.h>

#include <string>

#include "script/variables.h"
#include "system/registry.h"
#include "tests/unit/script_engine_fixture.h"

namespace qv {
namespace {

// A path splits at the first separator after the root name. Both slashes are accepted there, and
// later forward slashes in the subkey become backslashes unless they are the second byte of a
// double-byte character.
TEST(RegistryPath, RootAndSubkey) {
  using R = RegistryRoot;
  struct Case {
    std::string text;
    bool parsed;
    R root;
    std::string subkey;
  };
  const Case cases[] = {
      {"HKEY_CLASSES_ROOT\\.txt", true, R::kClassesRoot, ".txt"},
      {"HKEY_CURRENT_USER\\Software\\Game", true, R::kCurrentUser, "Software\\Game"},
      {"HKEY_CURRENT_USER/Software/Game", true, R::kCurrentUser, "Software\\Game"},
      {"HKEY_LOCAL_MACHINE/Software\\A/B", true, R::kLocalMachine, "Software\\A\\B"},
      {"HKEY_USERS/.DEFAULT", true, R::kUsers, ".DEFAULT"},
      {"HKEY_PERFORMANCE_DATA\\x", true, R::kPerformanceData, "x"},
      {"HKEY_CURRENT_CONFIG/System", true, R::kCurrentConfig, "System"},
      {"HKEY_DYN_DATA\\x", true, R::kDynData, "x"},
      {"HKEY_USERS/", true, R::kUsers, ""},
      {"HKEY_USERS//x", true, R::kUsers, "\\x"},  // one separator belongs to the root
      // A trail byte is never a separator: "表" ends in '\', and '/' after a lead byte is its
      // second byte.
      {"HKEY_CURRENT_USER/\x95\\/x", true, R::kCurrentUser, "\x95\\\\x"},
      {"HKEY_CURRENT_USER/\x81/x", true, R::kCurrentUser, "\x81/x"},
      {"HKEY_CURRENT_USER/ab\x81", true, R::kCurrentUser, "ab\x81"},  // a lead byte at the end
      // Roots are compared byte for byte and need their separator.
      {"hkey_current_user/Software", false, R::kClassesRoot, ""},
      {"HKEY_Current_User\\Software", false, R::kClassesRoot, ""},
      {"HKEY_CURRENT_USER", false, R::kClassesRoot, ""},
      {"HKEY_CURRENT_USERS\\x", false, R::kClassesRoot, ""},
      {"HKEY_USERS\x81/x", false, R::kClassesRoot, ""},
      {" HKEY_USERS\\x", false, R::kClassesRoot, ""},
      {"", false, R::kClassesRoot, ""},
  };
  for (const Case& c : cases) {
    RegistryPath path;
    ASSERT_EQ(ParseRegistryPath(c.text, &path), c.parsed) << c.text;
    // A failed parse promises nothing about path, so its members are not compared.
    if (!c.parsed) continue;
    EXPECT_EQ(path.root, c.root) << c.text;
    EXPECT_EQ(path.subkey, c.subkey) << c.text;
  }
}

// Builds a value as a read would deliver it. No NUL is added after the bytes, and they must fit in
// the data buffer, which holds kRegistryValueBytes.
RegistryValue ValueOf(uint32_t type, const std::string& bytes) {
  RegistryValue value;
  value.type = type;
  value.size = static_cast<uint32_t>(bytes.size());
  bytes.copy(value.data.data(), bytes.size());
  return value;
}

TEST(RegistryValue, TextEndsAtTheFirstNulOrTheSize) {
  // The explicit length 5 keeps the bytes behind the NUL; a string built from the bare literal
  // would already end at "ab".
  EXPECT_EQ(RegistryValueText(ValueOf(kRegistryTypeText, std::string("ab\0cd", 5))), "ab");
  EXPECT_EQ(RegistryValueText(ValueOf(kRegistryTypeText, "")), "");
  // A value that fills the buffer without a NUL is taken whole and no further.
  const std::string full(kRegistryValueBytes, 'x');
  EXPECT_EQ(RegistryValueText(ValueOf(kRegistryTypeText, full)), full);
  RegistryValue short_value = ValueOf(kRegistryTypeText, "abc");
  // Index 3 is the first byte after the three that count, so reading on would give "abcz".
  short_value.data[3] = 'z';  // bytes past the size are not the value's
  EXPECT_EQ(RegistryValueText(short_value), "abc");
}

TEST(RegistryValue, NumbersOfNumberTypesOnly) {
  struct Case {
    uint32_t type;
    std::string bytes;
    int64_t number;
  };
  // The type decides byte order and sign: big-endian 00 00 01 02 is 1 * 256 + 2 = 258, four ff
  // bytes stay 4294967295, and only the eight-byte type can come out negative. Other types and
  // values shorter than their type give 0.
  const Case cases[] = {
      {kRegistryTypeDword, std::string("\x07\0\0\0", 4), 7},
      {kRegistryTypeDword, "\xff\xff\xff\xff", 4294967295},  // the system's numbers are unsigned
      {kRegistryTypeDwordBigEndian, std::string("\0\0\x01\x02", 4), 0x102},
      {kRegistryTypeQword, "\xfe\xff\xff\xff\xff\xff\xff\xff", -2},
      {kRegistryTypeDword, "\x07\x00", 0},  // too short for its type
      {kRegistryTypeQword, std::string("\x07\0\0\0", 4), 0},
      {kRegistryTypeText, "12", 0},
      {3, "\x07\0\0\0", 0},  // binary
  };
  for (const Case& c : cases)
    EXPECT_EQ(RegistryValueNumber(ValueOf(c.type, c.bytes)), c.number) << c.type << " " << c.bytes;
}

class RegistryReadTest : public ScriptEngineFixture {};

TEST_F(RegistryReadTest, ValuesIntoVariablesOfEachType) {
  const std::string game = "Software\\Game";
  // Filled before the script runs, since the script reads it as it goes. "Path" carries bytes
  // behind its NUL, "Full" exactly fills the read buffer and "Long" is one byte too big for it.
  gHeadlessRegistry = {
      {RegistryRoot::kCurrentUser, game, "Path", kRegistryTypeText, std::string("C:\\x\0junk", 9)},
      {RegistryRoot::kCurrentUser, game, "", kRegistryTypeText, "default"},
      {RegistryRoot::kCurrentUser, game, "Count", kRegistryTypeDword, std::string("\x07\0\0\0", 4)},
      {RegistryRoot::kCurrentUser, game, "Full", 3, std::string(kRegistryValueBytes, 'f')},
      {RegistryRoot::kCurrentUser, game, "Long", kRegistryTypeText,
       std::string(kRegistryValueBytes + 1, 'l')},
  };
  // The starting values "-", -1 and -1.5 tell an untouched variable from a cleared one. A key
  // whose root does not parse leaves the variable as it was, as s[2] and n[3] show. A missing key
  // argument, an unknown key or name, or a value that is too long clears it to an empty text or 0.
  RunMain(
      "global string s[7] = \"-\"\n"
      "global int n[4] = -1\n"
      "global float f[2] = -1.5\n"
      "label SYSTEM_START\n"
      "registry_read(key = \"HKEY_CURRENT_USER/Software/Game\", name = \"Path\", out = s[0])\n"
      "registry_read(key = \"HKEY_CURRENT_USER\\\\Software\\\\Game\", out = s[1])\n"
      "registry_read(key = \"hkey_current_user/Software/Game\", name = \"Path\", out = s[2])\n"
      "registry_read(key = \"HKEY_CURRENT_USER/Software/Other\", name = \"Path\", out = s[3])\n"
      "registry_read(name = \"Path\", out = s[4])\n"
      "registry_read(key = \"HKEY_CURRENT_USER/Software/Game\", name = \"Full\", out = s[5])\n"
      "registry_read(key = \"HKEY_CURRENT_USER/Software/Game\", name = \"Long\", out = s[6])\n"
      "registry_read(key = \"HKEY_CURRENT_USER/Software/Game\", name = \"Count\", out = n[0])\n"
      "registry_read(key = \"HKEY_CURRENT_USER/Software/Game\", name = \"Path\", out = n[1])\n"
      "registry_read(key = \"HKEY_CURRENT_USER/Software/Game\", name = \"None\", out = n[2])\n"
      "registry_read(key = \"HKEY_Current_User/Software/Game\", name = \"Count\", out = n[3])\n"
      "registry_read(key = \"HKEY_CURRENT_USER/Software/Game\", name = \"Count\", out = f[0])\n"
      "registry_read(key = \"HKEY_CURRENT_USER/Software/Game\", name = \"None\", out = f[1])\n"
      "registry_read(key = \"HKEY_CURRENT_USER/Software/Game\", name = \"Count\")\n");
  // The script's last read names no out variable, and this also checks that such a call does not
  // stop the engine.
  ASSERT_FALSE(StopRequested()) << gErrorReport.last_text;
  const std::string texts[] = {
      "C:\\x", "default", "-", "", "", std::string(kRegistryValueBytes, 'f'), ""};
  // The ids follow the order of declaration in the script: 1000 is s, 1001 is n and 1002 is f.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(VarGetStringElement(1000, i), texts[i]) << i;
  const int64_t numbers[] = {7, 0, 0, -1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(VarGetIntElement(1001, i), numbers[i]) << i;
  // The number 7 is converted for a float variable, and the missing value below replaces the
  // initial -1.5 with 0.
  EXPECT_EQ(VarGetFloatElement(1002, 0), 7.0);
  EXPECT_EQ(VarGetFloatElement(1002, 1), 0.0);
}

}  // namespace
}  // namespace qv

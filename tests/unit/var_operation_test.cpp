// The variable operation and query commands' refusals, one row per error, and the array commands'
// refusals of arrays that are not one-dimensional, which show a box and change nothing.
#include <gtest/gtest.h>

#include <string>

#include "foundation/error_numbers.h"
#include "tests/unit/script_engine_fixture.h"

namespace qv {
namespace {

// Declared in this order the variables take the numbers 1000 to 1004, grid being the last. The
// text ends with the start label, so whatever a test appends becomes the body of the script.
constexpr const char* kDeclarations =
    "int n = 5\nfloat d = 1.5\nstring s = \"abc\"\nstring t = \"\"\nint grid[2][2] = 3\n"
    "label SYSTEM_START\n";

class VarOperationTest : public ScriptEngineFixture {
 protected:
  // Rebuilds the engine for every line, so that neither an error number nor a changed variable
  // carries over into the next row. The tables and system objects must exist again before the
  // script runs. Returns the last error number, 0 if there was none.
  uint32_t Run(const std::string& line) {
    ResetEngineState();
    InitEngineTables();
    EXPECT_EQ(CreateSystemObjects(64, 32), 0);
    RunMain(kDeclarations + line + "\n");
    return gErrorReport.last_number;
  }
};

TEST_F(VarOperationTest, EachRefusalHasItsNumber) {
  // Character positions count from 1. In "abc" a start of 4 is just past the end and 5 is refused;
  // start 3 with count 2 would need a fourth character, as would start 2 with count 3.
  const struct {
    const char* line;
    uint32_t error;
  } cases[] = {
      {"var_op(a = n, b = d, convert = 1)", kErrConvertSameKind},
      {"var_op(a = s, b = t, convert = 1)", kErrConvertSameKind},
      {"s = \"12a\"\nvar_op(a = s, b = n, convert = 1)", kErrNotANumber},
      {"var_op(a = n, b = t, cut = 1, start = 1, count = 1)", kErrTextOpOnNumber},
      {"var_op(a = s, b = n, remove = 1, start = 1, count = 1)", kErrTextOpOnNumber},
      {"var_op(a = s, b = t, cut = 1, start = 5, count = 1)", kErrCutStart},
      {"var_op(a = s, b = t, cut = 1, start = 3, count = 2)", kErrCutCount},
      {"var_op(a = s, b = t, remove = 1, start = 5, count = 0)", kErrRemoveStart},
      {"var_op(a = s, b = t, remove = 1, start = 2, count = 3)", kErrRemoveCount},
      {"var_op(a = n, b = t, widen = 1)", kErrTextOpOnNumber},
      {"var_info(var = n, length = 1, out = n)", kErrTextOpOnNumber},
      {"var_info(var = t, char_width = 1, out = n)", kErrEmptyText},
      {"var_info(var = s, char_width = 1, out = t)", kErrWrongVariableType},
      {"label_exists(label = \"x\", exists = 1, out = s)", kErrWrongVariableType},
      // Starting at the character after the last one takes an empty piece.
      {"var_op(a = s, b = t, cut = 1, start = 4, count = 0)", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.line), c.error) << c.line;
  }
}

TEST_F(VarOperationTest, ArrayCommandsRefuseOtherShapesWithABox) {
  for (const char* line :
       {"var_op(a = grid[0][0], resize = 3)", "var_op(a = grid[0][0], insert = 0)",
        "var_op(a = grid[0][0], delete = 0)"}) {
    // The box is not a reported error: the number stays 0 and the script is not stopped.
    EXPECT_EQ(Run(line), 0u) << line;
    EXPECT_FALSE(StopRequested()) << line;
    const Variable* grid = FindVariable(1004);
    ASSERT_NE(grid, nullptr);
    // Still 2 * 2 elements, so no resize to 3, insertion or deletion took place.
    EXPECT_EQ(grid->element_count, 4) << line;
    EXPECT_EQ(grid->ints[0], 3) << line;
  }
}

}  // namespace
}  // namespace qv

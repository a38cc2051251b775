// A compact form of the expressions that only combine integers: integer literals, plain variables
// (no sigil), elements with one index that is a literal or a plain variable (of script variables,
// or of system variables read through their getters) or is worked out from those (of script
// variables, beside no system element), and the operators that need no text, decoded
// once when a script loads and kept beside its argument records. The commands that run most
// (assignments, conditions) then evaluate them on a few registers instead of walking the records.
//
// The compact form is only a shortcut: it leaves the evaluator's state as running the records
// would (mode, stack entry 0, the last variable, the subscript and buffer counters), and whenever
// it cannot be sure of that, because a variable is not a declared integer, the variable opcodes
// are switched off, a declaration is being evaluated, or a check would fail, it runs the records
// instead, which report whatever error they meet at the same instruction as always. Nothing about
// a variable is cached: its number is looked up on every run, so resizing, re-initialising or
// reloading changes nothing the compact form holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

struct ArgRecord;

// Records an expression may hold to have a compact form.
inline constexpr int kCompiledExprSteps = 7;
// Parts of the text form: each but the first needs a '+' to join it.
inline constexpr int kCompiledTextParts = (kCompiledExprSteps + 1) / 2;

struct CompiledExprStep {
  uint8_t opcode;           // the record's opcode; kExprCloseSubscript for an element, and
                            // kExprVariableRef for one whose index the steps before worked out
  uint16_t index_variable;  // an element: the variable holding its index (0: the literal)
  uint32_t variable;        // kExprVariable, an element: the variable number
  int64_t value;            // the integer literals, an element's literal index: the value
};

// The forms worth a path of their own; any other runs its steps on a register stack.
enum class CompiledExprShape : uint8_t {
  kSteps,
  kOperand,  // one literal or variable
  kBinary,   // two of them and an operator
  kChain,    // a kBinary worked with a third operand: `a op b op c`, left to right
  kNested,   // a third operand worked with a kBinary: `a op (b op c)`
};

struct CompiledExpr {
  uint8_t step_count = 0;  // 0: no compact integer form
  uint8_t text_count = 0;  // 0: no compact text form; else its steps, the integer form's if any
  CompiledExprShape shape = CompiledExprShape::kSteps;
  uint8_t last_opcode = 0;   // of the last record, which the walk leaves in the state
  bool has_element = false;  // elements are checked, all of them, before any is read
  bool computed_index = false;  // an element's index is worked out: each checked as it is read
  // Elements of the call's integer parameters or return values, and no other system element:
  // while their getter is installed, each operand is read as it is checked, as with a worked-out
  // index, since reading them changes nothing.
  bool frame_reads = false;
  // The text form's parts (its operands), found when it is compiled so that a run visits only
  // them: the step each one is, and whether the 's' that makes a number text follows it.
  uint8_t text_parts = 0;
  uint8_t text_made = 0;  // bit k for part k
  uint8_t text_part_steps[kCompiledTextParts] = {};
  CompiledExprStep steps[kCompiledExprSteps];
};

// The compact forms of one expression; step_count and text_count 0 when it has none.
//
// The text form: texts joined left to right, `a + b + c`, of at most kCompiledExprSteps records,
// each part a string literal without escapes, a text script variable, an element of a text
// variable (script or system) with one index as in the integer form, or a number of those kinds
// made text (`str(...)`). Whether each variable holds the kind it was taken for is checked when it
// runs, every part before any is read, so that a getter runs once, as in the walk, or not at all.
CompiledExpr CompileExpr(const uint8_t* expr, size_t length);

// The compact forms of every argument record, in record order (a record whose expression lies
// outside the pool, such as a resolved jump, has none).
std::vector<CompiledExpr> CompileArgExprs(const std::vector<ArgRecord>& args,
                                          const std::vector<uint8_t>& pool);

// For an assignment's target: when the compact form is one plain script variable of any type, or
// one element of a script variable of any type whose index checks, names it as the last variable,
// as evaluating it would, without reading it, and returns true. The state is otherwise left for the
// evaluation of the value that follows, which resets all of it. False, with nothing changed, for
// any other target: it is evaluated as before. A text variable or an element is named only when
// the record's evaluator type is one the walk accepts, so that a damaged type is still reported.
bool ExprNameCompiledVariable(const CompiledExpr* compiled, uint8_t type);

// An assignment "target op= value" to an integer script variable or one element of one, both
// records in compact form: names the target as ExprNameCompiledVariable would, evaluates the value
// as ExprTryCompiledInt would, and combines it into the element as the assignment table does, in
// one step. False, with nothing changed that the general path would not change alike, when any
// part has no compact form, the target is no integer, the stop flag is set or a check fails: the
// general path then runs and reports what it meets.
bool ExprAssignCompiledInt(const CompiledExpr* target, uint8_t target_type,
                           const CompiledExpr* value, uint8_t value_type, uint8_t op);

// Whether an assignment's records are of the commonest kind, fixed for the records (a script's
// handlers are chosen by it when it loads): the target one plain variable, the value in compact
// form without an element, under an evaluator type the table has.
bool IsPlainIntAssignment(const CompiledExpr& target, const CompiledExpr& value,
                          uint8_t value_type);
// ExprAssignCompiledInt for records IsPlainIntAssignment accepts: only what can change from one
// run to the next is checked.
bool ExprAssignPlainInt(const CompiledExpr& target, const CompiledExpr& value, uint8_t value_type,
                        uint8_t op);

// ExprTryCompiledInt for a compact form without an element, on a shorter path: false, with
// nothing changed, for any other form too.
bool ExprTryPlainInt(const CompiledExpr& compiled, uint8_t type, int64_t* value);

// An assignment "target = value" or "target += value" to a text script variable or one element of
// one, named as ExprNameCompiledVariable names it: the value evaluated as
// ExprEvalStringViewCompiled evaluates it (expr and length are its records) and stored, a joined
// text cut to join_limit bytes, as the assignment stores it. *stored receives the store's result
// (0, or -1 after it reported). False, with nothing changed, for any other target or operator,
// a target without a compact form, or with the stop flag set: the general path then runs.
bool ExprAssignCompiledText(const CompiledExpr* target, uint8_t target_type,
                            const CompiledExpr* value, uint8_t value_type, uint8_t op,
                            const uint8_t* expr, size_t length, size_t join_limit, int* stored);

// As ExprEvalIntOfType through the compact form: true with the value, or false, with nothing
// changed, when the compact form does not apply and the records must run.
bool ExprTryCompiledInt(const CompiledExpr* compiled, uint8_t type, int64_t* value);

// As ExprEvalStringViewOfType, through the compact text form when it applies (compiled may be
// null): the same text, and the evaluator's state as the walk leaves it.
size_t ExprEvalStringViewCompiled(const CompiledExpr* compiled, uint8_t type, const uint8_t* expr,
                                  size_t length, const char** text);
// As ExprEvalStringCompiled into a buffer of kExprStringBytes, which holds whole every text the
// evaluator makes, without the copy: *text points at the result (NUL-terminated), valid until
// the next evaluation. Returns its length.
size_t ExprEvalStringWholeCompiled(const CompiledExpr* compiled, const uint8_t* expr,
                                   size_t length, const char** text);
// As ExprEvalString, through the compact text form when it applies (compiled may be null).
int64_t ExprEvalStringCompiled(const CompiledExpr* compiled, char* buffer, size_t capacity,
                               const uint8_t* expr, size_t length);

// As ExprEvalIntOfType, through the compact form when it applies (compiled may be null).
int64_t ExprEvalIntCompiled(const CompiledExpr* compiled, uint8_t type, const uint8_t* expr,
                            size_t length);

}  // namespace qv

// One call that puts every process-wide record of the portable engine back to its defaults, so
// that a test, or a headless run started again in the same process, begins from a clean engine.
//
// It frees what the records own (the object trees, the window records, the frame buffer, the
// variables, the loaded scripts) and stops the worker threads. It leaves what is built once and
// never changes during a run: the function tables, the blend and scale tables, the processor's
// features, the data keys, and the headless log, which belongs to whoever set it. The Windows
// layer's records have their own resets beside them.
#pragma once

namespace qv {

void ResetEngineState();

}  // namespace qv

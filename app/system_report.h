// The system report of start-up. What it gathers about the machine (processor, memory, DirectX,
// screen, rights, display and sound devices) would go only to a debug log that records nothing, so
// nothing is gathered; its one lasting effect is that an old report file is removed.
#pragma once

namespace qv {

// The report file of earlier versions, in the current folder.
inline constexpr const char* kSystemReportFile = ".\\info.txt";

// Start-up calls it only when the layer tree is to be drawn with Direct3D. Returns 0.
int WriteSystemInfo();

}  // namespace qv

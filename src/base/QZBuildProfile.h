// Which deliverable this process is. The deliverables differ in a few places (the x86 add-in
// rules, the web host, the report sender); each entry point sets its profile once at start, and
// code that differs asks here instead of being compiled apart.
#pragma once

namespace qz {

enum class TBuildProfile {
  bpWordAddinX64,   // the classic add-in, x64 build (the default on Linux)
  bpWordAddinX86,   // the classic add-in, x86 build (also loaded by WPS Office)
  bpWebHost,        // the web add-in host for Word
  bpWebHostWPS,     // the web add-in host for WPS Office
  bpExportTool,
  bpReportSender,
  bpMigrateTool,
};

TBuildProfile GetBuildProfile() noexcept;
void SetBuildProfile(TBuildProfile profile) noexcept;
// True for the x86 rules of the classic add-in.
inline bool IsX86Profile() noexcept { return GetBuildProfile() == TBuildProfile::bpWordAddinX86; }

}  // namespace qz

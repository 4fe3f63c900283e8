// The machine lines of an error report: processor, memory and operating system. On Linux they
// come from /proc/cpuinfo, /proc/meminfo, uname and /etc/os-release; the parsers take the texts,
// so any machine's files can be read back.
//
//   "CPU: <name>, <n> LCore, <n> PCore, with|without HT"
//   "Memory: <total>M Total, <available>M Free"   (MiB with two decimals, from 64-bit totals)
//   "<distribution> (<system> <major>.<minor>, Build <patch>: <release> <machine>)"
#pragma once

#include <cstdint>
#include <string_view>

#include "base/QZXBase.h"

namespace qz::tools::exreport {

class ISysInfo {
 public:
  virtual ~ISysInfo() = default;
  virtual WideString CpuLine() = 0;
  virtual WideString MemoryLine() = 0;
  virtual WideString OsLine() = 0;
};

// The lines of the running machine.
class TLinuxSysInfo : public ISysInfo {
 public:
  WideString CpuLine() override;
  WideString MemoryLine() override;
  WideString OsLine() override;
};

// For tests: the lines as set.
class TFixedSysInfo : public ISysInfo {
 public:
  WideString CpuLine() override { return Cpu; }
  WideString MemoryLine() override { return Memory; }
  WideString OsLine() override { return Os; }

  WideString Cpu = u"CPU: Test Processor, 8 LCore, 4 PCore, with HT";
  WideString Memory = u"Memory: 16384.00M Total, 8192.00M Free";
  WideString Os = u"Test Linux (Linux 6.1, Build 0: 6.1.0-test x86_64)";
};

// The processor line of a /proc/cpuinfo text: the first "model name" (else "Hardware", else
// "Unknown") cut to 48 characters and trimmed; the "processor" entries; the distinct
// (physical id, core id) pairs, else "cpu cores" times the distinct physical ids, else the
// logical count; hyper-threading by the "ht" flag.
WideString CpuLineFromCpuInfo(std::string_view cpuInfo);
// The memory line of a /proc/meminfo text: MemTotal and MemAvailable (MemFree on kernels
// without it), in kB.
WideString MemoryLineFromMemInfo(std::string_view memInfo);

struct TOsFacts {
  WideString Distribution;  // PRETTY_NAME of os-release; empty: "Unknown"
  WideString System;        // uname's sysname
  WideString Release;       // uname's release, e.g. "6.1.0-18-amd64"
  WideString Machine;       // uname's machine
};
WideString OsLineFromFacts(const TOsFacts& facts);
// PRETTY_NAME of an os-release text, its quotes and escapes undone; empty when absent.
WideString PrettyNameFromOsRelease(std::string_view osRelease);

}  // namespace qz::tools::exreport

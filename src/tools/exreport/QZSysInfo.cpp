#include "tools/exreport/QZSysInfo.h"

#include <sys/utsname.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>

#include "base/QZXSysPath.h"

namespace qz::tools::exreport {

namespace {

std::string ReadWholeFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// Calls Visit(key, value) for every "key : value" line.
template <class F>
void ForEachField(std::string_view text, F visit) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
      visit(TrimBlanks(line.substr(0, colon)), TrimBlanks(line.substr(colon + 1)));
    }
    start = end + 1;
  }
}

// The leading decimal number of Text; 0 without one (or beyond 64 bits).
uint64_t LeadingNumber(std::string_view text) {
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

bool HasWord(std::string_view words, std::string_view word) {
  size_t start = 0;
  while (start < words.size()) {
    size_t end = words.find(' ', start);
    if (end == std::string_view::npos) end = words.size();
    if (words.substr(start, end - start) == word) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

WideString CpuLineFromCpuInfo(std::string_view cpuInfo) {
  std::string modelName;
  std::string hardware;
  int64_t logical = 0;
  bool hyperThreading = false;
  std::string physicalId;
  std::set<std::pair<std::string, std::string>> cores;
  std::set<std::string> packages;
  uint64_t coresPerPackage = 0;
  ForEachField(cpuInfo, [&](std::string_view key, std::string_view value) {
    if (key == "processor") {
      ++logical;
      physicalId.clear();
    } else if (key == "model name" && modelName.empty()) {
      modelName = value;
    } else if (key == "Hardware" && hardware.empty()) {
      hardware = value;
    } else if (key == "physical id") {
      physicalId = value;
      packages.insert(physicalId);
    } else if (key == "core id") {
      cores.insert({physicalId, std::string(value)});
    } else if (key == "cpu cores" && coresPerPackage == 0) {
      coresPerPackage = LeadingNumber(value);
    } else if (key == "flags" && HasWord(value, "ht")) {
      hyperThreading = true;
    }
  });
  WideString name = SysPathToWide(!modelName.empty()  ? modelName
                                  : !hardware.empty() ? hardware
                                                      : std::string("Unknown"));
  name = Trim(name.substr(0, 48));
  int64_t physical = static_cast<int64_t>(cores.size());
  if (physical == 0 && coresPerPackage > 0) {
    physical = static_cast<int64_t>(coresPerPackage * std::max<size_t>(packages.size(), 1));
  }
  if (physical == 0) physical = logical;
  return Format(u"CPU: %s, %d LCore, %d PCore, %s HT",
                {name, static_cast<long long>(logical), static_cast<long long>(physical),
                 hyperThreading ? u"with" : u"without"});
}

WideString MemoryLineFromMemInfo(std::string_view memInfo) {
  uint64_t totalKb = 0;
  uint64_t availableKb = 0;
  uint64_t freeKb = 0;
  bool available = false;
  ForEachField(memInfo, [&](std::string_view key, std::string_view value) {
    if (key == "MemTotal") {
      totalKb = LeadingNumber(value);
    } else if (key == "MemAvailable") {
      availableKb = LeadingNumber(value);
      available = true;
    } else if (key == "MemFree") {
      freeKb = LeadingNumber(value);
    }
  });
  // kB to MiB: figures of many terabytes keep every digit in 64 bits and in a double.
  const double total = static_cast<double>(totalKb) / 1024.0;
  const double free = static_cast<double>(available ? availableKb : freeKb) / 1024.0;
  return Format(u"Memory: %.2fM Total, %.2fM Free", {total, free});
}

WideString OsLineFromFacts(const TOsFacts& facts) {
  const std::string release = WideToSysPath(facts.Release);
  uint64_t numbers[3] = {0, 0, 0};
  size_t at = 0;
  for (int i = 0; i < 3 && at < release.size(); ++i) {
    if (release[at] < '0' || release[at] > '9') break;
    numbers[i] = LeadingNumber(std::string_view(release).substr(at));
    at = release.find_first_not_of("0123456789", at);
    if (at == std::string::npos || release[at] != '.') break;
    ++at;
  }
  WideString servicePack = facts.Release;
  if (!facts.Machine.empty()) servicePack += (servicePack.empty() ? u"" : u" ") + facts.Machine;
  WideString line = Format(
      u"%s (%s %d.%d, Build %d",
      {facts.Distribution.empty() ? WideString(u"Unknown") : facts.Distribution,
       facts.System.empty() ? WideString(u"Unknown") : facts.System,
       static_cast<unsigned long long>(numbers[0]), static_cast<unsigned long long>(numbers[1]),
       static_cast<unsigned long long>(numbers[2])});
  if (!servicePack.empty()) line += u": " + servicePack;
  return line + u")";
}

WideString PrettyNameFromOsRelease(std::string_view osRelease) {
  size_t start = 0;
  while (start < osRelease.size()) {
    size_t end = osRelease.find('\n', start);
    if (end == std::string_view::npos) end = osRelease.size();
    std::string_view line = osRelease.substr(start, end - start);
    start = end + 1;
    if (!line.starts_with("PRETTY_NAME=")) continue;
    line.remove_prefix(12);
    std::string value;
    if (!line.empty() && (line.front() == '"' || line.front() == '\'')) {
      const char quote = line.front();
      for (size_t i = 1; i < line.size() && line[i] != quote; ++i) {
        if (quote == '"' && line[i] == '\\' && i + 1 < line.size()) ++i;
        value += line[i];
      }
    } else {
      value = TrimBlanks(line);
    }
    return SysPathToWide(value);
  }
  return {};
}

WideString TLinuxSysInfo::CpuLine() { return CpuLineFromCpuInfo(ReadWholeFile("/proc/cpuinfo")); }

WideString TLinuxSysInfo::MemoryLine() {
  return MemoryLineFromMemInfo(ReadWholeFile("/proc/meminfo"));
}

WideString TLinuxSysInfo::OsLine() {
  TOsFacts facts;
  struct utsname names {};
  if (::uname(&names) == 0) {
    facts.System = SysPathToWide(names.sysname);
    facts.Release = SysPathToWide(names.release);
    facts.Machine = SysPathToWide(names.machine);
  }
  std::string osRelease = ReadWholeFile("/etc/os-release");
  if (osRelease.empty()) osRelease = ReadWholeFile("/usr/lib/os-release");
  facts.Distribution = PrettyNameFromOsRelease(osRelease);
  return OsLineFromFacts(facts);
}

}  // namespace qz::tools::exreport

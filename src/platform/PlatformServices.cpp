#include "platform/PlatformServices.h"

namespace platform {

namespace {

template <typename T, typename Slot>
T* Put(Slot& slot) {
  auto made = std::make_unique<T>();
  T* raw = made.get();
  slot = std::move(made);
  return raw;
}

}  // namespace

std::unique_ptr<TPlatformServices> CreateLinuxServices() {
  auto s = std::make_unique<TPlatformServices>();
  s->Application = std::make_unique<THeadlessApplication>();
  s->MessageBoxes = std::make_unique<TConsoleMessageBoxes>();
  s->Cursor = std::make_unique<THeadlessScreenCursor>();
  s->Windows = std::make_unique<THeadlessForegroundWindow>();
  s->Shell = std::make_unique<TLinuxShell>();
  s->Processes = std::make_unique<TLinuxProcesses>();
  s->Clipboard = std::make_unique<TProcessClipboard>();
  s->HelpViewer = std::make_unique<TLinuxHelpViewer>();
  s->Screen = std::make_unique<THeadlessScreenMetrics>();
  s->SystemColors = std::make_unique<TStandardSystemColors>();
  s->Sleep = std::make_unique<TSystemThreadSleep>();
  s->Resources = std::make_unique<TEmbeddedResources>();
  return s;
}

constinit qz::TProcessObject<TPlatformServices> ProcessServices(&CreateLinuxServices);

TMemoryServiceSet MakeMemoryServices() {
  TMemoryServiceSet m;
  m.Services = std::make_unique<TPlatformServices>();
  TPlatformServices& s = *m.Services;
  m.Application = Put<TMemoryApplication>(s.Application);
  m.MessageBoxes = Put<TMemoryMessageBoxes>(s.MessageBoxes);
  m.Cursor = Put<TMemoryScreenCursor>(s.Cursor);
  m.Windows = Put<TMemoryForegroundWindow>(s.Windows);
  m.Shell = Put<TMemoryShell>(s.Shell);
  m.Processes = Put<TMemoryProcesses>(s.Processes);
  m.Clipboard = Put<TMemoryClipboard>(s.Clipboard);
  m.HelpViewer = Put<TMemoryHelpViewer>(s.HelpViewer);
  m.Screen = Put<TMemoryScreenMetrics>(s.Screen);
  m.SystemColors = Put<TMemorySystemColors>(s.SystemColors);
  m.Sleep = Put<TMemoryThreadSleep>(s.Sleep);
  m.Resources = Put<TMemoryModuleResources>(s.Resources);
  return m;
}

TScopedMemoryServices::TScopedMemoryServices(TMemoryServiceSet set)
    : Application(*set.Application),
      MessageBoxes(*set.MessageBoxes),
      Cursor(*set.Cursor),
      Windows(*set.Windows),
      Shell(*set.Shell),
      Processes(*set.Processes),
      Clipboard(*set.Clipboard),
      HelpViewer(*set.HelpViewer),
      Screen(*set.Screen),
      SystemColors(*set.SystemColors),
      Sleep(*set.Sleep),
      Resources(*set.Resources),
      FLent(ProcessServices, std::move(set.Services)) {}

}  // namespace platform

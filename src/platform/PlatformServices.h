// The one place where code finds the platform services it stands on. Production code gets the
// Linux implementations, created on first use; tests install in-memory ones and restore.
#pragma once

#include <memory>

#include "base/QZProcessObject.h"
#include "platform/Application.h"
#include "platform/Clipboard.h"
#include "platform/ForegroundWindow.h"
#include "platform/HelpViewer.h"
#include "platform/MessageBoxes.h"
#include "platform/ModuleResources.h"
#include "platform/Processes.h"
#include "platform/ScreenCursor.h"
#include "platform/ScreenMetrics.h"
#include "platform/Shell.h"
#include "platform/SystemColors.h"
#include "platform/ThreadSleep.h"

namespace platform {

struct TPlatformServices {
  std::unique_ptr<IApplication> Application;
  std::unique_ptr<IMessageBoxes> MessageBoxes;
  std::unique_ptr<IScreenCursor> Cursor;
  std::unique_ptr<IForegroundWindow> Windows;
  std::unique_ptr<IShell> Shell;
  std::unique_ptr<IProcesses> Processes;
  std::unique_ptr<IClipboard> Clipboard;
  std::unique_ptr<IHelpViewer> HelpViewer;
  std::unique_ptr<IScreenMetrics> Screen;
  std::unique_ptr<ISystemColors> SystemColors;
  std::unique_ptr<IThreadSleep> Sleep;
  std::unique_ptr<IModuleResources> Resources;
};

std::unique_ptr<TPlatformServices> CreateLinuxServices();

// The services in force: the Linux set, made on first use. A module may Set its own at start;
// tests lend theirs (TScopedMemoryServices), not while other threads use them.
extern constinit qz::TProcessObject<TPlatformServices> ProcessServices;
inline TPlatformServices& Services() { return ProcessServices.Get(); }

// A set of in-memory services with typed access to each.
struct TMemoryServiceSet {
  std::unique_ptr<TPlatformServices> Services;
  TMemoryApplication* Application;
  TMemoryMessageBoxes* MessageBoxes;
  TMemoryScreenCursor* Cursor;
  TMemoryForegroundWindow* Windows;
  TMemoryShell* Shell;
  TMemoryProcesses* Processes;
  TMemoryClipboard* Clipboard;
  TMemoryHelpViewer* HelpViewer;
  TMemoryScreenMetrics* Screen;
  TMemorySystemColors* SystemColors;
  TMemoryThreadSleep* Sleep;
  TMemoryModuleResources* Resources;
};
TMemoryServiceSet MakeMemoryServices();

// For tests: in-memory services for the life of the object, then the previous set again.
class TScopedMemoryServices {
 public:
  TScopedMemoryServices() : TScopedMemoryServices(MakeMemoryServices()) {}
  TScopedMemoryServices(const TScopedMemoryServices&) = delete;
  TScopedMemoryServices& operator=(const TScopedMemoryServices&) = delete;

  TMemoryApplication& Application;
  TMemoryMessageBoxes& MessageBoxes;
  TMemoryScreenCursor& Cursor;
  TMemoryForegroundWindow& Windows;
  TMemoryShell& Shell;
  TMemoryProcesses& Processes;
  TMemoryClipboard& Clipboard;
  TMemoryHelpViewer& HelpViewer;
  TMemoryScreenMetrics& Screen;
  TMemorySystemColors& SystemColors;
  TMemoryThreadSleep& Sleep;
  TMemoryModuleResources& Resources;

 private:
  explicit TScopedMemoryServices(TMemoryServiceSet set);
  qz::TScopedProcessObject<TPlatformServices> FLent;
};

}  // namespace platform

// The shared library the word processor loads. Its one entry point makes the module a loader
// installs under the library's file name (the stand-in of the in-process server's class-object,
// registration and unload entries, which the module answers).
#include "hosts/ComRuntime.h"
#include "webhost/main/QZW.WA.WordAddinHost.h"

extern "C" __attribute__((visibility("default"))) qz::hosts::IComModule* QZCreateComModule() {
  try {
    return new qzw::wa::TWebAddinHostModule();
  } catch (...) {
    return nullptr;
  }
}

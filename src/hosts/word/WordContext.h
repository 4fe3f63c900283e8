// What the stand-in word processor takes from whoever starts it: the clipboard it pastes from,
// its failure injection, its normal template, version and flavour. The stand-in's own objects
// (WordObjects.h) and its outward face (WordApplication.h) both stand on this header.
#pragma once

#include <cstdint>
#include <memory>

#include "hosts/word/WordFailures.h"
#include "platform/Clipboard.h"

namespace qz::hosts::word {

using namespace ::platform;

// The command bars kept in a normal template; opaque to everyone but the stand-in.
struct TWordTemplateStore;
std::shared_ptr<TWordTemplateStore> NewWordTemplateStore();

// Which word processor the stand-in is: Word, or WPS Office's writer, which answers the same
// object model under its own name, ProgID and class.
enum class TWordFlavour { Word, WPS };
inline constexpr qz::WideStringView kWordApplicationName = u"Microsoft Word";
inline constexpr qz::WideStringView kWPSApplicationName = u"WPS Writer";
inline constexpr qz::WideStringView kWordProgID = u"Word.Application";
inline constexpr qz::WideStringView kWPSProgID = u"kwps.Application";

// What the word processor takes from its host.
struct TWordContext {
  IClipboard& Clipboard;
  std::shared_ptr<TWordFailures> Failures = std::make_shared<TWordFailures>();
  std::shared_ptr<TWordTemplateStore> NormalTemplate = NewWordTemplateStore();
  qz::WideString NormalTemplateFile = u"Normal.dotm";
  qz::WideString Version = u"16.0";
  // The code page of RTF text whose header names none; 0: the system ANSI code page.
  int32_t CodePage = 0;
  // Chosen when it starts: its Name, and the ProgID and class it registers under.
  TWordFlavour Flavour = TWordFlavour::Word;
};

}  // namespace qz::hosts::word

// Failure injection for the stand-in word processor: every member of its object model asks
// here first, by its name ("Range.Paste", "Variables.Item", "Document.SaveAs", ...; the names
// are the constants of WordMembers.h), so a test makes any call fail with a word-processor error
// and reaches the callers' rules for errors that are ignored, that count as empty, or that are
// passed on. Fail and Calls raise EArgumentError for a name that is no member.
#pragma once

#include <map>

#include "base/QZXBase.h"

namespace qz::hosts::word {

class TWordFailures {
 public:
  // The calls of the member after the first skip ones fail, times of them (-1: all from then
  // on), raising EOleException with Word's error number and message.
  void Fail(qz::WideStringView member, int times = 1, int skip = 0,
            qz::WideString message = u"Command failed", int number = 4198);
  void Clear();
  // How often each member was called, while counting is on.
  void SetCounting(bool on) noexcept { FCounting = on; }
  int Calls(qz::WideStringView member) const;
  // At the start of each member: raises when a rule says so.
  void Enter(qz::WideStringView member);

 private:
  struct TRule {
    int Skip = 0;
    int Times = 1;
    qz::WideString Message;
    int Number = 0;
  };
  std::map<qz::WideString, TRule, std::less<>> FRules;
  std::map<qz::WideString, int, std::less<>> FCalls;
  bool FCounting = false;
};

}  // namespace qz::hosts::word

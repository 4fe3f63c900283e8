/*
 * Keeps one failure rule and one call count per member name, and lets Enter raise the error when a
 * rule comes due. Fail and Calls check the name first; Enter looks it up as given.
 */
#include "hosts/word/WordFailures.h"

#include "hosts/word/WordMembers.h"
#include "hosts/word/WordModel.h"

namespace qz::hosts::word {

namespace {

// A test that names no member of the object model would inject a failure nobody meets.
void CheckMember(qz::WideStringView member) {
  if (!wm::IsMember(member)) {
    throw qz::EArgumentError(u"The word processor has no member named " + qz::WideString(member));
  }
}

}  // namespace

void TWordFailures::Fail(qz::WideStringView member, int times, int skip, qz::WideString message,
                         int number) {
  CheckMember(member);
  // A new rule replaces the member's old one, counts included.
  FRules[qz::WideString(member)] = {skip, times, std::move(message), number};
}

void TWordFailures::Clear() {
  FRules.clear();
  FCalls.clear();
}

int TWordFailures::Calls(qz::WideStringView member) const {
  CheckMember(member);
  const auto it = FCalls.find(member);
  return it == FCalls.end() ? 0 : it->second;
}

void TWordFailures::Enter(qz::WideStringView member) {
  if (FCounting) {
    auto it = FCalls.find(member);
    if (it == FCalls.end()) it = FCalls.emplace(qz::WideString(member), 0).first;
    ++it->second;
  }
  if (FRules.empty()) return;
  const auto it = FRules.find(member);
  if (it == FRules.end()) return;
  TRule& rule = it->second;
  // With skip 2 and times 1 the first two calls pass, the third raises and the fourth passes.
  if (rule.Skip > 0) {
    --rule.Skip;
    return;
  }
  if (rule.Times == 0) return;
  // A negative count is left alone, so it never runs out.
  if (rule.Times > 0) --rule.Times;
  RaiseWordError(rule.Number, rule.Message);
}

}  // namespace qz::hosts::word

#include "foundation/text/znRegGroup.h"

#include "base/QZProcessObject.h"

namespace qz {

namespace {

constinit TProcessObject<TZnRegGroup> gRegGroup;

}  // namespace

void RaiseCannotCreateClass(WideStringView className) {
  throw EZnRegGroup(Format(u"Class %s cannot be created", {className}));
}

bool TZnClass::InheritsFrom(const TZnClass* AClass) const noexcept {
  for (const TZnClass* c = this; c != nullptr; c = c->FParent)
    if (c == AClass) return true;
  return false;
}

void TZnRegGroup::RegisterObjClass(TZnClassRef AClass) {
  QZ_CHECK(AClass != nullptr);
  if (GetObjClass(AClass->ClassName()) != nullptr)
    throw EZnRegGroup(Format(Translate(u"A class named %s already exists"), {AClass->ClassName()}));
  FClasses.push_back(AClass);
}

TZnClassRef TZnRegGroup::GetObjClass(WideStringView AClassName) const noexcept {
  for (TZnClassRef c : FClasses)
    if (SameText(c->ClassName(), AClassName)) return c;
  return nullptr;
}

TZnClassRef TZnRegGroup::FindObjClass(WideStringView AClassName) const {
  TZnClassRef c = GetObjClass(AClassName);
  if (c == nullptr)
    throw EZnRegGroup(Format(Translate(u"Class %s not found"), {WideString(AClassName)}));
  return c;
}

void TZnRegGroup::GetSubObjClasses(WideStringView AParentClassName,
                                   std::vector<TZnClassRef>& List) const {
  List.clear();
  TZnClassRef parent = GetObjClass(AParentClassName);
  if (parent == nullptr) return;
  for (TZnClassRef c : FClasses)
    if (c != parent && c->InheritsFrom(parent)) List.push_back(c);
}

TZnRegGroup& ZnRegGroup() { return gRegGroup.Get(); }

void RegisterObjClass(TZnClassRef AClass) { ZnRegGroup().RegisterObjClass(AClass); }

TZnClassRef GetObjClass(WideStringView AClassName) { return ZnRegGroup().GetObjClass(AClassName); }

void GetSubObjClasses(WideStringView AParentClassName, std::vector<TZnClassRef>& List) {
  ZnRegGroup().GetSubObjClasses(AParentClassName, List);
}

}  // namespace qz

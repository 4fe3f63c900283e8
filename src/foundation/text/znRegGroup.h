// The class registry: classes registered under their names, so that an object's class can be
// found from the class name stored in a file, and so that the registered descendants of a class
// can be listed.
//
// A "class" here is a TZnClass descriptor: its name, its parent class and, for a class whose
// objects can be made, a factory. Each class keeps one descriptor for the life of the process
// (a function-local static, say); the registry refers to descriptors and never owns them.
//
//   const TZnClassOf<TCfgTermList, TQZItemType, WideString>& TCfgTermList::Class() {
//     static const TZnClassOf<TCfgTermList, TQZItemType, WideString> cls(
//         u"TCfgTermList", nullptr, MakeZnFactory<TCfgTermList, TCfgTermList, TQZItemType,
//                                                 WideString>());
//     return cls;
//   }
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "base/QZXBase.h"

namespace qz {

QZ_DECLARE_EXCEPTION(EZnRegGroup, Exception);
// Raises EZnRegGroup "Class %s cannot be created".
[[noreturn]] void RaiseCannotCreateClass(WideStringView className);

class TZnClass {
 public:
  // A parent of nullptr makes a root class.
  explicit TZnClass(WideString AClassName, const TZnClass* AParent = nullptr)
      : FClassName(std::move(AClassName)), FParent(AParent) {}
  virtual ~TZnClass() = default;
  TZnClass(const TZnClass&) = delete;
  TZnClass& operator=(const TZnClass&) = delete;

  const WideString& ClassName() const noexcept { return FClassName; }
  const TZnClass* ClassParent() const noexcept { return FParent; }
  // True for this class itself and for every class it derives from.
  bool InheritsFrom(const TZnClass* AClass) const noexcept;

 private:
  WideString FClassName;
  const TZnClass* FParent;
};

using TZnClassRef = const TZnClass*;

// A class whose objects are made as std::unique_ptr<Base> from the arguments Args. A class
// without a factory (an abstract base) can be registered and listed but not created.
template <class Base, class... Args>
class TZnClassOf : public TZnClass {
 public:
  using TFactory = std::function<std::unique_ptr<Base>(Args...)>;

  TZnClassOf(WideString AClassName, const TZnClass* AParent, TFactory AFactory = nullptr)
      : TZnClass(std::move(AClassName), AParent), FFactory(std::move(AFactory)) {}

  bool CanCreate() const noexcept { return static_cast<bool>(FFactory); }
  // Raises EZnRegGroup "Class %s cannot be created" for a class without a factory.
  std::unique_ptr<Base> Create(Args... AArgs) const {
    if (!FFactory) RaiseCannotCreateClass(ClassName());
    return FFactory(std::forward<Args>(AArgs)...);
  }

 private:
  TFactory FFactory;
};

// The factory of a class T that is made from Args and handed out as Base.
template <class T, class Base, class... Args>
std::function<std::unique_ptr<Base>(Args...)> MakeZnFactory() {
  return [](Args... AArgs) -> std::unique_ptr<Base> {
    return std::make_unique<T>(std::forward<Args>(AArgs)...);
  };
}

// A class found by name, as the kind of class a caller creates objects of, for example
// ZnClassAs<TZnClassOf<TCfgTermList, TQZItemType, WideString>>(cls).Create(itRef, name).
// A class of another kind raises EZnRegGroup "Class %s cannot be created".
template <class Kind>
const Kind& ZnClassAs(TZnClassRef AClass) {
  QZ_CHECK(AClass != nullptr);
  const auto* kind = dynamic_cast<const Kind*>(AClass);
  if (kind == nullptr) RaiseCannotCreateClass(AClass->ClassName());
  return *kind;
}

class TZnRegGroup {
 public:
  TZnRegGroup() = default;
  TZnRegGroup(const TZnRegGroup&) = delete;
  TZnRegGroup& operator=(const TZnRegGroup&) = delete;

  // Appends AClass. A class of the same name (case ignored) registered before raises
  // EZnRegGroup "A class named %s already exists" and nothing is registered.
  void RegisterObjClass(TZnClassRef AClass);
  // The first registered class of that name (case ignored), or nullptr.
  TZnClassRef GetObjClass(WideStringView AClassName) const noexcept;
  // The same, but an unknown name raises EZnRegGroup "Class %s not found".
  TZnClassRef FindObjClass(WideStringView AClassName) const;
  // Clears List and, when a class of that name is registered, fills it with every registered
  // class that derives from it (not the class itself), in registration order.
  void GetSubObjClasses(WideStringView AParentClassName, std::vector<TZnClassRef>& List) const;

  const std::vector<TZnClassRef>& Classes() const noexcept { return FClasses; }

 private:
  std::vector<TZnClassRef> FClasses;
};

// The process-wide registry, created on first use (a process object).
TZnRegGroup& ZnRegGroup();

// The process-wide registry's operations. Callers that may register twice ask GetObjClass first.
void RegisterObjClass(TZnClassRef AClass);
TZnClassRef GetObjClass(WideStringView AClassName);
void GetSubObjClasses(WideStringView AParentClassName, std::vector<TZnClassRef>& List);

}  // namespace qz

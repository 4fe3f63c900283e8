/*
 * Answers interface queries, runs the member table of automation objects and makes the caller's
 * side of late binding. A name goes through GetIDsOfNames to an id, then through Invoke to
 * InvokeMember, which lays the arguments out by position and calls the method, getter or setter.
 * Both entry points first see that the members are declared, and turn what is raised into a
 * result; LateBoundCall turns a failed result back into an exception. Rejected calls are repeated
 * as the thread's message filter says.
 */
#include "hosts/ComObjects.h"

#include "hosts/ComMessageFilter.h"

#include <algorithm>

namespace qz::hosts {

using qz::WideString;
using qz::WideStringView;

// ----- TComObject -----------------------------------------------------------------------------

std::shared_ptr<IComObject> TComObject::QueryInterface(const TIID& iid) {
  // IUnknown is answered without being listed. shared_from_this needs the object to be owned by a
  // shared_ptr and raises std::bad_weak_ptr otherwise.
  if (iid == IID_IUnknown ||
      std::find(FInterfaces.begin(), FInterfaces.end(), iid) != FInterfaces.end()) {
    return shared_from_this();
  }
  return nullptr;
}

// ----- TDispArgs ------------------------------------------------------------------------------

bool TDispArgs::Has(int index) const noexcept {
  // A null entry is a gap below a named argument that the caller left out.
  return index >= 0 && index < Count() && FArgs[index] != nullptr;
}

TVariant& TDispArgs::Arg(int index) const {
  if (!Has(index)) {
    throw EOleSysError(qz::Format(u"Parameter %d not found", {index}), DISP_E_PARAMNOTFOUND);
  }
  return *FArgs[index];
}

// ----- TAutoObject ----------------------------------------------------------------------------

TAutoObject::TAutoObject(WideString className) : FClassName(std::move(className)) {
  AddInterface(IID_IDispatch);
}

TAutoObject::TMember& TAutoObject::Member(WideString name, DISPID id) {
  // Creates the entry or reuses the one with this id, so a second declaration under an id renames
  // it and overwrites only the parts it sets.
  TMember& member = FMembers[id];
  member.Name = std::move(name);
  return member;
}

void TAutoObject::AddMethod(WideString name, DISPID id, TMethod method,
                            std::vector<WideString> paramNames) {
  TMember& member = Member(std::move(name), id);
  member.Method = std::move(method);
  member.ParamNames = std::move(paramNames);
}

void TAutoObject::AddProperty(WideString name, DISPID id, TMethod getter, TSetter setter) {
  TMember& member = Member(std::move(name), id);
  member.Getter = std::move(getter);
  member.Setter = std::move(setter);
}

void TAutoObject::EnsureMembers() {
  if (FMembersDeclared) return;
  DeclareMembers();
  // Set only after the declaration succeeded: if DeclareMembers raises, the next call runs it
  // again.
  FMembersDeclared = true;
}

TComResult TAutoObject::GetIDsOfNames(const std::vector<WideString>& names,
                                      std::vector<DISPID>& ids) noexcept {
  return SafeCall([&] {
    ids.assign(names.size(), DISPID_UNKNOWN);
    EnsureMembers();
    if (names.empty()) return;
    const TMember* found = nullptr;
    // The table is ordered by id, so of two members with the same name the one with the lower id
    // is found.
    for (const auto& [id, member] : FMembers) {
      if (qz::SameText(member.Name, names[0])) {
        ids[0] = id;
        found = &member;
        break;
      }
    }
    bool allKnown = found != nullptr;
    for (size_t i = 1; i < names.size(); ++i) {
      if (!found) break;
      const auto& params = found->ParamNames;
      auto it = std::find_if(params.begin(), params.end(),
                             [&](const WideString& p) { return qz::SameText(p, names[i]); });
      if (it == params.end()) {
        allKnown = false;
      } else {
        // A parameter's id is its position in ParamNames, which InvokeMember uses as the argument
        // index.
        ids[i] = static_cast<DISPID>(it - params.begin());
      }
    }
    // Raised last, so that ids is already filled: Add, Times, Nope on a member 2 with parameters
    // Amount and Times gives 2, 1, -1 along with the failure.
    if (!allKnown) throw EOleSysError(u"Unknown name", DISP_E_UNKNOWNNAME);
  });
}

TComResult TAutoObject::Invoke(DISPID member, uint16_t flags, TDispParams& params,
                               TVariant* result) noexcept {
  return SafeCall([&] {
    EnsureMembers();
    auto it = FMembers.find(member);
    if (it == FMembers.end()) throw EOleSysError(u"Member not found", DISP_E_MEMBERNOTFOUND);
    InvokeMember(it->second, flags, params, result);
  });
}

void TAutoObject::InvokeMember(const TMember& member, uint16_t flags, TDispParams& params,
                               TVariant* result) {
  // Positional arguments first, then each named one in the place its id names.
  std::vector<TVariant*> args;
  // The pointers refer into params, so what a member assigns to an argument lands there, or in the
  // caller's variable for a by-reference slot.
  for (auto& arg : params.Args) args.push_back(&arg);
  TVariant* putValue = nullptr;
  for (auto& [id, value] : params.Named) {
    // Must come before the check for negative ids, since DISPID_PROPERTYPUT is -3.
    if (id == DISPID_PROPERTYPUT) {
      putValue = &value;
      continue;
    }
    if (id < 0) throw EOleSysError(u"Parameter not found", DISP_E_PARAMNOTFOUND);
    // With no positional arguments, id 1 grows the list to two and leaves place 0 null; a later id
    // 0 fills it.
    if (static_cast<size_t>(id) >= args.size()) args.resize(id + 1, nullptr);
    if (args[id]) throw EOleSysError(u"Parameter given twice", DISP_E_PARAMNOTFOUND);
    args[id] = &value;
  }
  const TDispArgs dispArgs(std::move(args));
  // A put takes precedence over the other flags and leaves result untouched.
  if (flags & DISPATCH_PROPERTYPUT) {
    if (!member.Setter) throw EOleSysError(u"Member not found", DISP_E_MEMBERNOTFOUND);
    if (!putValue) throw EOleSysError(u"Parameter not found", DISP_E_PARAMNOTFOUND);
    member.Setter(dispArgs, putValue->Value());
    return;
  }
  const TMethod* call = nullptr;
  // The method wins when the flags allow both; the getter is the fallback, which lets OleInvoke
  // read a property.
  if ((flags & DISPATCH_METHOD) && member.Method) call = &member.Method;
  if (!call && (flags & DISPATCH_PROPERTYGET) && member.Getter) call = &member.Getter;
  if (!call) throw EOleSysError(u"Member not found", DISP_E_MEMBERNOTFOUND);
  TVariant answer = (*call)(dispArgs);
  if (result) *result = std::move(answer);
}

// ----- late binding ---------------------------------------------------------------------------

namespace {

TVariant LateBoundCall(IDispatchObject& object, WideStringView name, uint16_t flags,
                       std::vector<TVariant> args, std::vector<TNamedArgument> named,
                       const TVariant* putValue) {
  std::vector<WideString> names{WideString(name)};
  // The member's name sits at index 0, so named[i] has its id at ids[i + 1].
  for (const auto& n : named) names.push_back(n.Name);
  std::vector<DISPID> ids;
  if (object.GetIDsOfNames(names, ids).Failed() || ids.empty() || ids[0] == DISPID_UNKNOWN) {
    throw EOleError(
        qz::Format(u"Method '%s' not supported by automation object", {WideString(name)}));
  }
  TDispParams params;
  params.Args = std::move(args);
  for (size_t i = 0; i < named.size(); ++i) {
    params.Named.emplace_back(ids[i + 1], std::move(named[i].Value));
  }
  if (putValue) params.Named.emplace_back(DISPID_PROPERTYPUT, *putValue);
  TVariant result;
  // A call the callee rejects is made again as the thread's message filter says.
  OleCheck(CallOutOfProcess([&] {
    // Invoke may change its parameters, so each attempt gets a fresh copy and a repeat starts from
    // the original arguments.
    TDispParams attempt = params;
    return object.Invoke(ids[0], flags, attempt, &result);
  }));
  return result;
}

IDispatchObject& ObjectOf(const TVariant& object) {
  // The answer is a plain reference that keeps nothing alive; the variant must go on holding the
  // object during the call.
  auto held = object.AsObject();
  if (!held) throw EOleError(u"Variant does not reference an automation object");
  return *held;
}

}  // namespace

TVariant OleInvoke(IDispatchObject& object, WideStringView name, std::vector<TVariant> args,
                   std::vector<TNamedArgument> named) {
  return LateBoundCall(object, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(args),
                       std::move(named), nullptr);
}

TVariant OleGetProperty(IDispatchObject& object, WideStringView name, std::vector<TVariant> args) {
  return LateBoundCall(object, name, DISPATCH_PROPERTYGET, std::move(args), {}, nullptr);
}

void OleSetProperty(IDispatchObject& object, WideStringView name, const TVariant& value) {
  LateBoundCall(object, name, DISPATCH_PROPERTYPUT, {}, {}, &value);
}

TVariant OleInvoke(const TVariant& object, WideStringView name, std::vector<TVariant> args,
                   std::vector<TNamedArgument> named) {
  return OleInvoke(ObjectOf(object), name, std::move(args), std::move(named));
}

TVariant OleGetProperty(const TVariant& object, WideStringView name, std::vector<TVariant> args) {
  return OleGetProperty(ObjectOf(object), name, std::move(args));
}

}  // namespace qz::hosts

// Objects across the COM seam: interfaces asked for by identifier, and late-bound automation,
// where a caller names a member, gets its dispatch id and invokes it with variants. The
// automation objects of this system publish their members in a table; every call into them
// runs under the safe-call rule.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "hosts/ComTypes.h"
#include "hosts/ComVariant.h"

namespace qz::hosts {

// The root of every object across the seam. Objects are shared: whoever holds a reference keeps
// the object alive.
class IComObject : public std::enable_shared_from_this<IComObject> {
 public:
  virtual ~IComObject() = default;
  // The object as the interface iid, or nullptr when it has no such interface.
  virtual std::shared_ptr<IComObject> QueryInterface(const TIID& iid) = 0;
};

// The interface of an object as the C++ type I; nullptr when the object lacks it.
template <typename I>
std::shared_ptr<I> ComQuery(const std::shared_ptr<IComObject>& object, const TIID& iid) {
  return object ? std::dynamic_pointer_cast<I>(object->QueryInterface(iid)) : nullptr;
}

using DISPID = int32_t;
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;

// What Invoke is asked to do (flags may be combined, as METHOD | PROPERTYGET).
inline constexpr uint16_t DISPATCH_METHOD = 1;
inline constexpr uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr uint16_t DISPATCH_PROPERTYPUT = 4;

// The arguments of one invocation: positional ones in call order (first argument first), and
// named ones by the parameter ids that GetIDsOfNames gave. For a property put the new value is
// the named argument DISPID_PROPERTYPUT.
struct TDispParams {
  std::vector<TVariant> Args;
  std::vector<std::pair<DISPID, TVariant>> Named;
};

// Late-bound automation (the IDispatch contract). Both methods are safe calls: they answer a
// failure, never raise.
class IDispatchObject : public virtual IComObject {
 public:
  // ids[0] := the member's id, ids[1..] := the ids of the member's parameters named after it.
  // Names compare without regard to case. DISP_E_UNKNOWNNAME when a name is unknown; its id is
  // then DISPID_UNKNOWN and the others are still filled.
  virtual TComResult GetIDsOfNames(const std::vector<qz::WideString>& names,
                                   std::vector<DISPID>& ids) noexcept = 0;
  virtual TComResult Invoke(DISPID member, uint16_t flags, TDispParams& params,
                            TVariant* result) noexcept = 0;
};

// An object that answers QueryInterface for IUnknown and for the interfaces it lists.
class TComObject : public virtual IComObject {
 public:
  std::shared_ptr<IComObject> QueryInterface(const TIID& iid) override;

 protected:
  void AddInterface(const TIID& iid) { FInterfaces.push_back(iid); }

 private:
  std::vector<TIID> FInterfaces;
};

// The arguments as a member of an automation object sees them: by position, named arguments
// already put in their places, missing optional ones empty. Arg(i) is the variant itself
// (a by-reference slot when the caller passed one); Value(i) what it holds.
class TDispArgs {
 public:
  explicit TDispArgs(std::vector<TVariant*> args) : FArgs(std::move(args)) {}
  int Count() const noexcept { return static_cast<int>(FArgs.size()); }
  // Raises EOleSysError DISP_E_PARAMNOTFOUND outside 0..Count-1 or for a missing argument.
  TVariant& Arg(int index) const;
  const TVariant& Value(int index) const { return Arg(index).Value(); }
  bool Has(int index) const noexcept;

 private:
  std::vector<TVariant*> FArgs;
};

// An automation object whose members are published in a table. A member is called through
// Invoke under the safe-call rule: what it raises comes back as a failure result carrying the
// message.
class TAutoObject : public TComObject, public IDispatchObject {
 public:
  using TMethod = std::function<TVariant(const TDispArgs& args)>;
  using TSetter = std::function<void(const TDispArgs& args, const TVariant& value)>;

  // className: the automation class's name, for messages and the demo.
  explicit TAutoObject(qz::WideString className);

  const qz::WideString& AutoClassName() const noexcept { return FClassName; }

  TComResult GetIDsOfNames(const std::vector<qz::WideString>& names,
                           std::vector<DISPID>& ids) noexcept override;
  TComResult Invoke(DISPID member, uint16_t flags, TDispParams& params,
                    TVariant* result) noexcept override;

 protected:
  // A method; paramNames name its parameters in order, for named arguments.
  void AddMethod(qz::WideString name, DISPID id, TMethod method,
                 std::vector<qz::WideString> paramNames = {});
  // A property: getter and setter may be empty for a property that cannot be read or written.
  void AddProperty(qz::WideString name, DISPID id, TMethod getter, TSetter setter = {});
  // Publishes members with AddMethod/AddProperty when a late-bound caller first asks for one:
  // an object that is made often and seldom called late-bound declares its members here
  // instead of in its constructor, so that the table is built only for those callers.
  virtual void DeclareMembers() {}

 private:
  struct TMember {
    qz::WideString Name;
    TMethod Method;
    TMethod Getter;
    TSetter Setter;
    std::vector<qz::WideString> ParamNames;
  };
  TMember& Member(qz::WideString name, DISPID id);
  void InvokeMember(const TMember& member, uint16_t flags, TDispParams& params, TVariant* result);
  void EnsureMembers();

  qz::WideString FClassName;
  std::map<DISPID, TMember> FMembers;
  bool FMembersDeclared = false;
};

// ----- the caller's side of late binding ------------------------------------------------------
// Each names the member, asks for its id and invokes it. A name the object does not know
// raises EOleError "Method '%s' not supported by automation object"; a failed call raises
// EOleException with the object's message.

struct TNamedArgument {
  qz::WideString Name;
  TVariant Value;
};

TVariant OleInvoke(IDispatchObject& object, qz::WideStringView name,
                   std::vector<TVariant> args = {}, std::vector<TNamedArgument> named = {});
TVariant OleGetProperty(IDispatchObject& object, qz::WideStringView name,
                        std::vector<TVariant> args = {});
void OleSetProperty(IDispatchObject& object, qz::WideStringView name, const TVariant& value);
// The same on the object a variant holds; raises EOleError for a variant without an object.
TVariant OleInvoke(const TVariant& object, qz::WideStringView name, std::vector<TVariant> args = {},
                   std::vector<TNamedArgument> named = {});
TVariant OleGetProperty(const TVariant& object, qz::WideStringView name,
                        std::vector<TVariant> args = {});

}  // namespace qz::hosts

#include "addin/EventSink.h"

namespace qz::addin {

using namespace qz::hosts;
using namespace qz::hosts::word;

std::vector<TVariant*> DecodeEventArguments(TDispParams& Params, int ParamCount,
                                            TArgOrder Order) {
  std::vector<TVariant*> args(static_cast<size_t>(std::max(ParamCount, 0)), nullptr);
  const int positional = static_cast<int>(Params.Args.size());
  for (int i = 0; i < positional && i < ParamCount; ++i) {
    const int entry = Order == TArgOrder::aoCallOrder ? i : positional - 1 - i;
    args[static_cast<size_t>(i)] = &Params.Args[static_cast<size_t>(entry)];
  }
  for (auto& [id, value] : Params.Named) {
    if (id >= 0 && id < ParamCount) args[static_cast<size_t>(id)] = &value;
  }
  return args;
}

TEventSink::TEventSink(const TIID& SinkedInterface) : FSinkedInterfaceDIID(SinkedInterface) {
  AddInterface(IID_IDispatch);
}

std::shared_ptr<IComObject> TEventSink::QueryInterface(const TIID& iid) {
  if (iid == FSinkedInterfaceDIID) return shared_from_this();
  return TComObject::QueryInterface(iid);
}

bool TEventSink::Connect(const std::shared_ptr<IComObject>& Source) {
  Disconnect(Source);
  auto container = ComQuery<IConnectionPointContainer>(Source, IID_IConnectionPointContainer);
  if (!container) return false;
  TConnectionPoint* point = nullptr;
  if (container->FindConnectionPoint(FSinkedInterfaceDIID, point).Failed() || !point) {
    return false;
  }
  uint32_t cookie = 0;
  if (point->Advise(shared_from_this(), cookie).Failed()) return false;
  FConnection = cookie;
  return FConnection != 0;
}

bool TEventSink::Disconnect(const std::shared_ptr<IComObject>& Source) {
  if (FConnection == 0) return true;
  auto container = ComQuery<IConnectionPointContainer>(Source, IID_IConnectionPointContainer);
  if (!container) return false;
  TConnectionPoint* point = nullptr;
  OleCheck(container->FindConnectionPoint(FSinkedInterfaceDIID, point));
  OleCheck(point->Unadvise(FConnection));
  FConnection = 0;
  return true;
}

TComResult TEventSink::GetIDsOfNames(const std::vector<WideString>&,
                                     std::vector<DISPID>& ids) noexcept {
  ids.clear();
  return TComResult::Fail(E_NOTIMPL, {});
}

TComResult TEventSink::Invoke(DISPID member, uint16_t flags, TDispParams& params,
                              TVariant* result) noexcept {
  TComResult answer;
  const TComResult failure = SafeCall([&] { answer = DoInvoke(member, flags, params, result); });
  return failure.Failed() ? failure : answer;
}

TComResult TEventSink::DoInvoke(DISPID, uint16_t, TDispParams&, TVariant*) {
  return TComResult::Fail(DISP_E_MEMBERNOTFOUND, {});
}

namespace {

template <class I>
std::shared_ptr<I> ArgObject(TVariant* arg, const TIID& iid) {
  if (arg == nullptr) return nullptr;
  return ComQuery<I>(arg->Value().AsObject(), iid);
}

// A by-reference Boolean handed to a handler and written back into the caller's argument.
class TVarBool {
 public:
  explicit TVarBool(TVariant* arg) : FArg(arg), FValue(arg != nullptr && arg->Value().AsBoolean()) {}
  ~TVarBool() {
    if (FArg != nullptr && FArg->IsByRef()) FArg->Assign(TVariant(FValue));
  }
  TVarBool(const TVarBool&) = delete;
  TVarBool& operator=(const TVarBool&) = delete;
  bool& Ref() noexcept { return FValue; }

 private:
  TVariant* FArg;
  bool FValue;
};

}  // namespace

TComResult TWordApplicationEvents2Sink::DoInvoke(DISPID DispID, uint16_t Flags,
                                                 TDispParams& Params, TVariant*) {
  if ((Flags & DISPATCH_METHOD) == 0) return {};
  auto a = DecodeEventArguments(Params, 4);
  auto doc = [&] { return ArgObject<IWordDocument>(a[0], IID_WordDocument); };
  auto sel = [&] { return ArgObject<IWordSelection>(a[0], IID_WordSelection); };
  switch (DispID) {
    case wdeStartup:
      if (Startup) Startup(*this);
      return {};
    case wdeQuit:
      if (Quit) Quit(*this);
      return {};
    case wdeDocumentChange:
      if (DocumentChange) DocumentChange(*this);
      return {};
    case wdeDocumentOpen:
      if (DocumentOpen) DocumentOpen(*this, doc());
      return {};
    case wdeDocumentBeforeClose:
      if (DocumentBeforeClose) {
        TVarBool cancel(a[1]);
        DocumentBeforeClose(*this, doc(), cancel.Ref());
      }
      return {};
    case wdeDocumentBeforePrint:
      if (DocumentBeforePrint) {
        TVarBool cancel(a[1]);
        DocumentBeforePrint(*this, doc(), cancel.Ref());
      }
      return {};
    case wdeDocumentBeforeSave:
      if (DocumentBeforeSave) {
        TVarBool saveAsUI(a[1]);
        TVarBool cancel(a[2]);
        DocumentBeforeSave(*this, doc(), saveAsUI.Ref(), cancel.Ref());
      }
      return {};
    case wdeNewDocument:
      if (NewDocument) NewDocument(*this, doc());
      return {};
    case wdeWindowActivate:
      if (WindowActivate) WindowActivate(*this, doc(), ArgObject<IWordWindow>(a[1], IID_WordWindow));
      return {};
    case wdeWindowDeactivate:
      if (WindowDeactivate) {
        WindowDeactivate(*this, doc(), ArgObject<IWordWindow>(a[1], IID_WordWindow));
      }
      return {};
    case wdeWindowSelectionChange:
      if (WindowSelectionChange) WindowSelectionChange(*this, sel());
      return {};
    case wdeWindowBeforeRightClick:
      if (WindowBeforeRightClick) {
        TVarBool cancel(a[1]);
        WindowBeforeRightClick(*this, sel(), cancel.Ref());
      }
      return {};
    case wdeWindowBeforeDoubleClick:
      if (WindowBeforeDoubleClick) {
        TVarBool cancel(a[1]);
        WindowBeforeDoubleClick(*this, sel(), cancel.Ref());
      }
      return {};
    default:
      return TComResult::Fail(DISP_E_MEMBERNOTFOUND, {});
  }
}

TComResult TCommandBarButtonEventsSink::DoInvoke(DISPID DispID, uint16_t Flags,
                                                 TDispParams& Params, TVariant* VarResult) {
  if (DispID != 1 || Params.Args.size() + Params.Named.size() != 2) {
    return TEventSink::DoInvoke(DispID, Flags, Params, VarResult);
  }
  auto a = DecodeEventArguments(Params, 2);
  if (OnCommandBarButtonClick) {
    TVarBool cancel(a[1]);
    OnCommandBarButtonClick(ArgObject<ICommandBarButton>(a[0], IID_CommandBarButton),
                            cancel.Ref());
  }
  return {};
}

}  // namespace qz::addin

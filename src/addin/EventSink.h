// Sinks of outgoing dispatch interfaces: a sink connects to an object's connection point for
// the interface it serves and receives that interface's events through Invoke, which it decodes
// into typed handlers. TWordApplicationEvents2Sink serves the word processor's application
// events, TCommandBarButtonEventsSink the click of a command-bar button.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "hosts/ComConnectionPoints.h"
#include "hosts/word/WordObjectModel.h"

namespace qz::addin {

using qz::hosts::DISPID;
using qz::hosts::TComResult;
using qz::hosts::TDispParams;
using qz::hosts::TVariant;

// Where an event's positional arguments stand. The COM seam of this system passes them in call
// order (the first parameter is the first argument); the desktop platform's dispatch passes them
// last-first (the first parameter is the last entry).
enum class TArgOrder { aoCallOrder, aoLastFirst };

// The argument decoder of a sink's Invoke: parameter i of the event (from 0) is the entry it
// names, nullptr when the caller gave none. Positional arguments take their places by order;
// a named argument with dispatch id k is parameter k (ids outside 0..ParamCount-1 are ignored).
// ParamCount: how many parameters the event has; the answer has that many entries.
std::vector<TVariant*> DecodeEventArguments(TDispParams& Params, int ParamCount,
                                            TArgOrder Order = TArgOrder::aoCallOrder);

class TEventSink : public qz::hosts::TComObject, public qz::hosts::IDispatchObject {
 public:
  explicit TEventSink(const qz::hosts::TIID& SinkedInterface);

  // First Disconnect; then the source's connection point for the sinked interface advises this
  // sink. True when a cookie was obtained.
  bool Connect(const std::shared_ptr<qz::hosts::IComObject>& Source);
  // Unadvises the held cookie and clears it. True when no cookie is held afterwards.
  bool Disconnect(const std::shared_ptr<qz::hosts::IComObject>& Source);
  uint32_t Connection() const noexcept { return FConnection; }

  std::shared_ptr<qz::hosts::IComObject> QueryInterface(const qz::hosts::TIID& iid) override;
  // E_NOTIMPL: the source calls by dispatch id.
  TComResult GetIDsOfNames(const std::vector<WideString>& names,
                           std::vector<DISPID>& ids) noexcept override;
  // Goes to DoInvoke; what a handler raises comes back as the failure result.
  TComResult Invoke(DISPID member, uint16_t flags, TDispParams& params,
                    TVariant* result) noexcept override;

 protected:
  // Base: DISP_E_MEMBERNOTFOUND.
  virtual TComResult DoInvoke(DISPID DispID, uint16_t Flags, TDispParams& Params,
                              TVariant* VarResult);

 private:
  qz::hosts::TIID FSinkedInterfaceDIID;
  uint32_t FConnection = 0;
};

class TWordApplicationEvents2Sink : public TEventSink {
 public:
  using TSender = TWordApplicationEvents2Sink&;
  template <class I>
  using TRef = std::shared_ptr<I>;
  using TDocument = TRef<qz::hosts::word::IWordDocument>;

  TWordApplicationEvents2Sink() : TEventSink(qz::hosts::word::DIID_ApplicationEvents2) {}

  std::function<void(TSender)> Startup;
  std::function<void(TSender)> Quit;
  std::function<void(TSender)> DocumentChange;
  std::function<void(TSender, const TDocument& Doc)> DocumentOpen;
  std::function<void(TSender, const TDocument& Doc, bool& Cancel)> DocumentBeforeClose;
  std::function<void(TSender, const TDocument& Doc, bool& Cancel)> DocumentBeforePrint;
  std::function<void(TSender, const TDocument& Doc, bool& SaveAsUI, bool& Cancel)>
      DocumentBeforeSave;
  std::function<void(TSender, const TDocument& Doc)> NewDocument;
  std::function<void(TSender, const TDocument& Doc, const TRef<qz::hosts::word::IWordWindow>& Wn)>
      WindowActivate;
  std::function<void(TSender, const TDocument& Doc, const TRef<qz::hosts::word::IWordWindow>& Wn)>
      WindowDeactivate;
  std::function<void(TSender, const TRef<qz::hosts::word::IWordSelection>& Sel)>
      WindowSelectionChange;
  std::function<void(TSender, const TRef<qz::hosts::word::IWordSelection>& Sel, bool& Cancel)>
      WindowBeforeRightClick;
  std::function<void(TSender, const TRef<qz::hosts::word::IWordSelection>& Sel, bool& Cancel)>
      WindowBeforeDoubleClick;

 protected:
  // Method invocations only (others: S_OK without effect); an id not among the events:
  // DISP_E_MEMBERNOTFOUND.
  TComResult DoInvoke(DISPID DispID, uint16_t Flags, TDispParams& Params,
                      TVariant* VarResult) override;
};

class TCommandBarButtonEventsSink : public TEventSink {
 public:
  TCommandBarButtonEventsSink() : TEventSink(qz::hosts::word::DIID_CommandBarButtonEvents) {}

  std::function<void(const std::shared_ptr<qz::hosts::word::ICommandBarButton>& Ctrl,
                     bool& CancelDefault)>
      OnCommandBarButtonClick;

 protected:
  // Dispatch id 1 with exactly two arguments: the button and CancelDefault, written back after
  // the handler; anything else as the base.
  TComResult DoInvoke(DISPID DispID, uint16_t Flags, TDispParams& Params,
                      TVariant* VarResult) override;
};

}  // namespace qz::addin

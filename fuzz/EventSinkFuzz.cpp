// The add-in's event sinks receive Invoke calls from the word processor: dispatch ids, kinds and
// arguments as the caller chose them. The input describes one call: byte 0 the dispatch id
// (0 to 15), byte 1 the flags, then arguments of three bytes each: a kind (empty, Boolean,
// integer, text, by-reference Boolean, object of none, named by the next byte's id) and two value
// bytes. Every sink answers a result without raising; the decoder answers only the caller's
// arguments; a by-reference Boolean stays a Boolean.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "FuzzSupport.h"
#include "addin/EventSink.h"

namespace {

using namespace qz;
using namespace qz::hosts;
using fuzz::Check;

struct TCall {
  std::deque<TVariant> Slots;  // by-reference targets, stable while the call runs
  TDispParams Params;
  DISPID Member = 0;
  uint16_t Flags = 0;
};

TCall Read(const uint8_t* data, size_t size) {
  TCall call;
  if (size < 2) return call;
  call.Member = data[0] % 16;
  call.Flags = data[1] % 8;
  for (size_t at = 2; at + 2 < size && call.Params.Args.size() + call.Params.Named.size() < 8;
       at += 3) {
    const uint8_t value = data[at + 1];
    TVariant arg;
    switch (data[at] % 7) {
      case 0:
        break;
      case 1:
        arg = TVariant((value & 1) != 0);
        break;
      case 2:
        arg = TVariant(static_cast<int32_t>(value) - 128);
        break;
      case 3:
        arg = TVariant(WideString(value % 5, u'x'));
        break;
      case 4:
        call.Slots.emplace_back((value & 1) != 0);
        arg = TVariant::ByRef(call.Slots.back());
        break;
      case 5:
        arg = TVariant(TVariant::TObject());
        break;
      case 6:
        call.Params.Named.emplace_back(static_cast<DISPID>(data[at + 2] % 6) - 1,
                                       TVariant((value & 1) != 0));
        continue;
    }
    call.Params.Args.push_back(std::move(arg));
  }
  return call;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TCall call = Read(data, size);
  for (TVariant* arg : addin::DecodeEventArguments(call.Params, 4, addin::TArgOrder::aoLastFirst)) {
    bool ours = arg == nullptr;
    for (TVariant& a : call.Params.Args) ours = ours || arg == &a;
    for (auto& [id, a] : call.Params.Named) ours = ours || arg == &a;
    Check(ours);
  }
  auto events = std::make_shared<addin::TWordApplicationEvents2Sink>();
  int seen = 0;
  events->DocumentChange = [&](auto&) { ++seen; };
  events->DocumentOpen = [&](auto&, const auto&) { ++seen; };
  events->DocumentBeforeClose = [&](auto&, const auto&, bool& cancel) { cancel = !cancel; };
  events->DocumentBeforeSave = [&](auto&, const auto&, bool& ui, bool& cancel) {
    ui = !ui;
    cancel = true;
  };
  events->WindowSelectionChange = [&](auto&, const auto&) { ++seen; };
  events->WindowBeforeRightClick = [&](auto&, const auto&, bool& cancel) { cancel = true; };
  auto buttons = std::make_shared<addin::TCommandBarButtonEventsSink>();
  buttons->OnCommandBarButtonClick = [&](const auto&, bool& cancel) { cancel = !cancel; };
  TVariant result;
  TDispParams copy = call.Params;
  events->Invoke(call.Member, call.Flags, call.Params, &result);
  buttons->Invoke(call.Member % 3, call.Flags, copy, &result);
  for (const TVariant& slot : call.Slots) Check(slot.VarType() == varBoolean);
  return 0;
}

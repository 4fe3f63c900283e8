#include "hosts/ComConnectionPoints.h"

namespace qz::hosts {

TComResult TConnectionPoint::Advise(const std::shared_ptr<IComObject>& sink, uint32_t& cookie) {
  cookie = 0;
  if (!sink || !(sink->QueryInterface(FIID) || sink->QueryInterface(IID_IDispatch))) {
    return TComResult::Fail(CONNECT_E_CANNOTCONNECT, u"The sink cannot connect");
  }
  std::lock_guard<std::mutex> guard(FLock);
  if (FSingleConnection && !FSinks.empty()) {
    return TComResult::Fail(CONNECT_E_ADVISELIMIT, u"The point takes no further sink");
  }
  cookie = FNextCookie++;
  FSinks.emplace(cookie, sink);
  return {};
}

TComResult TConnectionPoint::Unadvise(uint32_t cookie) {
  std::lock_guard<std::mutex> guard(FLock);
  if (FSinks.erase(cookie) == 0) {
    return TComResult::Fail(CONNECT_E_NOCONNECTION, u"No connection for this cookie");
  }
  return {};
}

std::vector<std::shared_ptr<IComObject>> TConnectionPoint::Sinks() const {
  std::lock_guard<std::mutex> guard(FLock);
  std::vector<std::shared_ptr<IComObject>> sinks;
  for (const auto& [cookie, sink] : FSinks) sinks.push_back(sink);
  return sinks;
}

int TConnectionPoint::Count() const {
  std::lock_guard<std::mutex> guard(FLock);
  return static_cast<int>(FSinks.size());
}

std::vector<TComResult> TConnectionPoint::Fire(DISPID member, const TDispParams& params) {
  std::vector<TComResult> results;
  for (const auto& sink : Sinks()) {
    auto dispatch = ComQuery<IDispatchObject>(sink, IID_IDispatch);
    if (!dispatch) {
      results.push_back(TComResult::Fail(E_NOINTERFACE, u"The sink has no dispatch interface"));
      continue;
    }
    TDispParams copy = params;  // a sink may write through its arguments
    results.push_back(dispatch->Invoke(member, DISPATCH_METHOD, copy, nullptr));
  }
  return results;
}

TConnectionPoint& TConnectionPointContainer::AddConnectionPoint(const TIID& iid) {
  TConnectionPoint* found = nullptr;
  if (FindConnectionPoint(iid, found).Succeeded()) return *found;
  FPoints.push_back(std::make_unique<TConnectionPoint>(iid));
  return *FPoints.back();
}

TComResult TConnectionPointContainer::FindConnectionPoint(const TIID& iid,
                                                          TConnectionPoint*& point) {
  point = nullptr;
  for (const auto& p : FPoints) {
    if (p->IID() == iid) {
      point = p.get();
      return {};
    }
  }
  return TComResult::Fail(CONNECT_E_NOCONNECTION, u"The object has no such connection point");
}

}  // namespace qz::hosts

// Connection points: an object's outgoing interface, to which sinks connect (advise) and from
// which they disconnect by the cookie they were given (unadvise). The word processor fires its
// application events through them into the add-in's sinks.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "hosts/ComObjects.h"

namespace qz::hosts {

class TConnectionPoint {
 public:
  explicit TConnectionPoint(const TIID& iid) : FIID(iid) {}
  TConnectionPoint(const TConnectionPoint&) = delete;
  TConnectionPoint& operator=(const TConnectionPoint&) = delete;

  // The outgoing interface.
  const TIID& IID() const noexcept { return FIID; }
  // Connects a sink and answers its cookie, above 0 and never given twice by this point;
  // CONNECT_E_CANNOTCONNECT for a sink that lacks the outgoing interface (dispatch sinks are
  // taken for any dispatch interface).
  TComResult Advise(const std::shared_ptr<IComObject>& sink, uint32_t& cookie);
  // A point in single-connection mode refuses a second sink (CONNECT_E_ADVISELIMIT) while one
  // is connected.
  void SetSingleConnection(bool value) noexcept { FSingleConnection = value; }
  bool SingleConnection() const noexcept { return FSingleConnection; }
  // CONNECT_E_NOCONNECTION for a cookie that is not connected.
  TComResult Unadvise(uint32_t cookie);
  // The connected sinks in the order they connected.
  std::vector<std::shared_ptr<IComObject>> Sinks() const;
  int Count() const;
  // Invokes an event member on every dispatch sink that was connected when the firing began;
  // a sink that fails does not stop the others. Answers each sink's result in order.
  std::vector<TComResult> Fire(DISPID member, const TDispParams& params);

 private:
  const TIID FIID;
  mutable std::mutex FLock;
  std::map<uint32_t, std::shared_ptr<IComObject>> FSinks;
  uint32_t FNextCookie = 1;
  bool FSingleConnection = false;
};

// The connection points of one object (the IConnectionPointContainer contract).
class TConnectionPointContainer {
 public:
  // Adds the point for iid (the same point when it exists).
  TConnectionPoint& AddConnectionPoint(const TIID& iid);
  // The point for iid; nullptr with CONNECT_E_NOCONNECTION when the object has none.
  TComResult FindConnectionPoint(const TIID& iid, TConnectionPoint*& point);

 private:
  std::vector<std::unique_ptr<TConnectionPoint>> FPoints;
};

// An object's connection points as a sink's owner asks for them (the IConnectionPointContainer
// contract); a safe call.
inline constexpr TIID IID_IConnectionPointContainer =
    GUIDOf(u"{B196B284-BAB4-101A-B69C-00AA00341D07}");
class IConnectionPointContainer : public virtual IComObject {
 public:
  virtual TComResult FindConnectionPoint(const TIID& iid, TConnectionPoint*& point) noexcept = 0;
};

}  // namespace qz::hosts

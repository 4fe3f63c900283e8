/*
 * Answers COM's message-filter questions with fixed values and ties the filter's place on the
 * thread to the life of a session object, which swaps it in when made and out when destroyed.
 */
#include "webhost/oleaddin/win/OleMessageFilter.h"

namespace qzw::wa::oleaddin {

using namespace ::qz::hosts;

uint32_t TMessageFilter::HandleInComingCall(uint32_t, uintptr_t, uint32_t, const void*) {
  return SERVERCALL_ISHANDLED;
}

int32_t TMessageFilter::RetryRejectedCall(uintptr_t, uint32_t, uint32_t rejectType) {
  return rejectType == SERVERCALL_RETRYLATER ? 99 : -1;
}

uint32_t TMessageFilter::MessagePending(uintptr_t, uint32_t, uint32_t) {
  return PENDINGMSG_WAITDEFPROCESS;
}

TOleMessageFilter::TOleMessageFilter() : FFilter(std::make_shared<TMessageFilter>()) {
  CoRegisterMessageFilter(FFilter, &FPrevious);
}

TOleMessageFilter::~TOleMessageFilter() {
  // When another filter has been registered since, it stays; putting FPrevious back here would
  // push it out.
  if (ThreadMessageFilter() == FFilter) CoRegisterMessageFilter(FPrevious);
  FFilter.reset();
}

std::shared_ptr<IOleMessageFilter> NewOleMessageFilter() {
  return std::make_shared<TOleMessageFilter>();
}

}  // namespace qzw::wa::oleaddin

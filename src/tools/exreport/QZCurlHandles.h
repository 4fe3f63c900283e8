// Ownership of the transfer library's handles, shared by the upload and the mail.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

namespace qz::tools::exreport {

struct TCurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct TCurlListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using TCurlEasy = std::unique_ptr<CURL, TCurlDeleter>;
using TCurlList = std::unique_ptr<curl_slist, TCurlListDeleter>;

// Appends Text to List; false, with List as it was, when there is no memory for it.
inline bool AppendToList(TCurlList& list, const std::string& text) {
  curl_slist* extended = curl_slist_append(list.get(), text.c_str());
  if (extended == nullptr) return false;
  static_cast<void>(list.release());
  list.reset(extended);
  return true;
}

}  // namespace qz::tools::exreport

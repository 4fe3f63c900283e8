#include "tools/exreport/QZCGIUtils.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "base/QZScopeGuard.h"
#include "base/QZXSysPath.h"
#include "foundation/text/QZXUtils.h"
#include "tools/exreport/QZCurlHandles.h"

namespace qz::tools::exreport {

namespace {

size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

void EnsureCurlStarted() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string ToWireUtf8(WideStringView text) { return WideToSysPath(text); }

TMultipartForm BuildMultipartForm(const std::vector<TFormField>& fields,
                                  const std::string& boundary) {
  TMultipartForm form;
  form.Boundary = boundary;
  form.ContentType = "multipart/form-data; boundary=" + boundary;
  for (const TFormField& field : fields) {
    form.Body += "--" + boundary + "\r\n";
    form.Body += "Content-Disposition: form-data; name=\"" + ToWireUtf8(field.Name) + "\"\r\n";
    form.Body += "\r\n";
    form.Body += ToWireUtf8(field.Value) + "\r\n";
  }
  form.Body += "--" + boundary + "--\r\n";
  return form;
}

TMultipartForm BuildMultipartForm(const std::vector<TFormField>& fields) {
  for (;;) {
    const std::string boundary = "----------" + ToWireUtf8(CreateGUIDString());
    bool held = false;
    for (const TFormField& field : fields) {
      held = held || ToWireUtf8(field.Value).find(boundary) != std::string::npos;
    }
    if (!held) return BuildMultipartForm(fields, boundary);
  }
}

bool PostReportForm(const WideString& url, const std::vector<TFormField>& fields,
                    const TTransferOptions& options, WideString* failure) {
  EnsureCurlStarted();
  auto fail = [failure](WideString reason) {
    if (failure != nullptr) *failure = std::move(reason);
    return false;
  };
  TCurlEasy curl(curl_easy_init());
  if (!curl) return fail(Translate(u"The transfer library cannot start"));
  const TMultipartForm form = BuildMultipartForm(fields);
  TCurlList headers;
  if (!AppendToList(headers, "Content-Type: " + form.ContentType) ||
      !AppendToList(headers, "Expect:")) {
    return fail(Translate(u"Out of memory"));
  }
  char error[CURL_ERROR_SIZE] = {};
  const std::string address = ToWireUtf8(url);
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, address.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, form.Body.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form.Body.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &DiscardBody);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, options.TimeoutMs);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, options.TimeoutMs);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, options.TimeoutMs / 1000));
  if (!options.CAFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.CAFile.c_str());

  const CURLcode code = curl_easy_perform(c);
  if (code != CURLE_OK) {
    return fail(SysPathToWide(error[0] != '\0' ? error : curl_easy_strerror(code)));
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200) return fail(Format(Translate(u"The server answered %d"), {status}));
  return true;
}

}  // namespace qz::tools::exreport

// The HTTP upload of an error report: a multipart form posted to the upload address.
//
// Body: boundary "----------" + a new braced GUID; for each field in order "--" boundary CR LF
// "Content-Disposition: form-data; name=\"<name>\"" CR LF CR LF <value> CR LF; then "--"
// boundary "--" CR LF; the whole in UTF-8. Content type "multipart/form-data; boundary=" +
// boundary. A boundary that some value holds is drawn again.
#pragma once

#include <string>
#include <vector>

#include "base/QZXBase.h"

namespace qz::tools::exreport {

struct TFormField {
  WideString Name;
  WideString Value;
};

struct TMultipartForm {
  std::string Boundary;
  std::string ContentType;
  std::string Body;
};

// The form with the given boundary.
TMultipartForm BuildMultipartForm(const std::vector<TFormField>& fields,
                                  const std::string& boundary);
// The form with a fresh boundary that no value holds.
TMultipartForm BuildMultipartForm(const std::vector<TFormField>& fields);

// Standard UTF-8 (a surrogate pair is one four-byte sequence): the form in which texts leave
// for peers. Bytes of the command line that were not UTF-8 go out as they came.
std::string ToWireUtf8(WideStringView text);

// Time limits and trust of a transfer; tests trust their own certificate.
struct TTransferOptions {
  // Connecting, a stalled transfer and the whole request each end after this.
  long TimeoutMs = 10000;
  // A PEM file of certificates to trust instead of the system's; empty: the system's.
  std::string CAFile{};
};

// Posts the form to Url (http or https). True only when the request completed and the server
// answered 200; otherwise Failure, when given, says why (never a secret).
bool PostReportForm(const WideString& url, const std::vector<TFormField>& fields,
                    const TTransferOptions& options = {}, WideString* failure = nullptr);

// The library's start, made once per process before the first transfer.
void EnsureCurlStarted();

}  // namespace qz::tools::exreport

// The mail of an error report: one MIME message with the packed report as its only part, sent
// through SMTP.
//
// Headers: From (the sender address), To (the recipients as set), Subject
// "Bibrix2 Exception Report (<version>) - [<message>]", Date (now), X-Mailer "Bibrix2". Header
// texts never break the header: CR and LF become blanks, and a text that is not plain printable
// ASCII is written as RFC 2047 encoded words (UTF-8, base64), so the message arrives intact.
//
// Transport: the server setting is "host" or "host:port". Port 465 speaks TLS from the start;
// on any other port the connection must be switched to TLS (STARTTLS) before the login, and a
// server that cannot is not sent the password. The server's certificate is verified.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/QZXBase.h"

namespace qz::tools::exreport {

struct TSmtpServer {
  std::string Host;
  std::optional<int> Port;  // nothing: the mail library's default port
};
// The setting split at its first ":" (both parts trimmed). False for an empty host, a host that
// cannot be one (blanks, "/", "@", ...) or a port that is not a number from 1 to 65535.
bool ParseSmtpServer(WideStringView setting, TSmtpServer& server);

// The entries of a comma-separated list, commas inside double quotes kept; entries trimmed,
// empty ones dropped.
std::vector<WideString> SplitRecipients(WideStringView list);
// The bare address of an entry: the text inside its last "<...>", else the trimmed entry.
std::string MailAddressOf(WideStringView entry);

// A header value that cannot break the header (see the top of this file). Long values are
// folded; every line stays within 78 characters where it has room to break.
std::string EncodeHeaderText(WideStringView text);
// "Bibrix2 Exception Report (%s) - [%s]" with version and message.
WideString ReportMailSubject(WideStringView version, WideStringView message);
// The date-time header value of a moment (seconds since 1970 UTC) in the local time zone, as
// RFC 5322 writes it: "Tue, 17 Dec 2024 05:29:00 +0100".
std::string MailDate(int64_t unixSeconds);

struct TReportMail {
  WideString From;
  WideString To;
  WideString Subject;
  int64_t Date = 0;  // seconds since 1970 UTC
  WideString AttachmentName;
  RawByteString Attachment;
};
// The message: headers, and a multipart/mixed body with the attachment in base64.
std::string BuildReportMessage(const TReportMail& mail, const std::string& boundary);

struct TMailSettings {
  WideString Server;      // ExRptSenderSmtp
  WideString User;        // ExRptSenderUser; empty: no login
  WideString Password;    // ExRptSenderPass: sent only over TLS, never written anywhere
  WideString Sender;      // ExRptSenderAddr
  WideString Recipients;  // ExRptReciever
};

struct TMailOptions {
  long TimeoutMs = 30000;
  std::string CAFile{};  // certificates to trust instead of the system's; empty: the system's
  int ImplicitTlsPort = 465;
};

// Sends Message: login, the envelope sender, one recipient command per address (the first
// refused ends the send), the data. True when all were accepted; otherwise Failure, when given,
// says why, never with the password. A sender or recipient address holding a line break or
// another control character (inside it; around it they are trimmed) is refused before anything
// is sent.
bool SendReportMail(const TMailSettings& settings, const std::string& message,
                    const TMailOptions& options = {}, WideString* failure = nullptr);

}  // namespace qz::tools::exreport

#include "tools/exreport/QZReportMail.h"

#include <curl/curl.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include "base/QZXSysPath.h"
#include "tools/exreport/QZCGIUtils.h"
#include "tools/exreport/QZCurlHandles.h"

namespace qz::tools::exreport {

namespace {

constexpr size_t kLineLimit = 78;
// UTF-8 bytes per encoded word: 56 base64 characters, 68 with the word's frame.
constexpr size_t kEncodedWordBytes = 42;

std::string Base64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

// CR and LF become blanks: a header value holds one line.
WideString OneLine(WideStringView text) {
  WideString line(text);
  for (WideChar& c : line) {
    if (c == u'\r' || c == u'\n') c = u' ';
  }
  return line;
}

bool IsPlainHeaderText(std::string_view bytes) {
  if (bytes.find("=?") != std::string_view::npos) return false;
  size_t word = 0;
  for (char c : bytes) {
    if (c < 0x20 || c > 0x7E) return false;
    word = c == ' ' ? 0 : word + 1;
    if (word > 900) return false;
  }
  return true;
}

// Folds plain text before blanks so that lines keep within the limit where they can.
std::string FoldPlain(std::string_view text, size_t used) {
  std::string out;
  size_t line = used;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find(' ', i + 1);
    if (j == std::string_view::npos) j = text.size();
    if (text[i] == ' ' && line + (j - i) > kLineLimit && line > 0) {
      out += "\r\n";
      line = 0;
    }
    out.append(text.substr(i, j - i));
    line += j - i;
    i = j;
  }
  return out;
}

std::string EncodedWords(std::string_view bytes) {
  std::string out;
  size_t i = 0;
  while (i < bytes.size()) {
    size_t end = std::min(bytes.size(), i + kEncodedWordBytes);
    // A word ends between characters: never before a continuation byte.
    size_t cut = end;
    while (cut > i && cut < bytes.size() && (static_cast<uint8_t>(bytes[cut]) & 0xC0) == 0x80) {
      --cut;
    }
    if (cut > i) end = cut;
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + Base64(bytes.substr(i, end - i)) + "?=";
    i = end;
  }
  return out;
}

// The attachment's name as the two parameters that carry it.
std::string AttachmentParameter(const char* name, const std::string& utf8) {
  bool plain = true;
  for (char c : utf8) plain = plain && c >= 0x20 && c <= 0x7E && c != '"' && c != '\\';
  if (plain) return std::string(name) + "=\"" + utf8 + "\"";
  // RFC 2231: the name percent-encoded in UTF-8.
  std::string encoded;
  char hex[4];
  for (char c : utf8) {
    const auto b = static_cast<uint8_t>(c);
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
        std::string_view("!#$&+-.^_`|~").find(c) != std::string_view::npos) {
      encoded += c;
    } else {
      std::snprintf(hex, sizeof hex, "%%%02X", b);
      encoded += hex;
    }
  }
  return std::string(name) + "*=UTF-8''" + encoded;
}

bool IsHostName(std::string_view host) {
  if (host.empty()) return false;
  for (char c : host) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

// A unit below U+0020, or DEL: in an envelope address such a unit would end the command it
// stands in and begin another.
bool HoldsControlCharacter(WideStringView text) {
  return std::any_of(text.begin(), text.end(), [](WideChar c) { return c < 0x20 || c == 0x7F; });
}

// The address with its control characters made visible, for a message about it.
WideString Shown(WideStringView text) {
  WideString shown;
  for (WideChar c : text) {
    if (c == u'\r') {
      shown += u"\\r";
    } else if (c == u'\n') {
      shown += u"\\n";
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c));
      for (const char* p = hex; *p != '\0'; ++p) shown += static_cast<WideChar>(*p);
    } else {
      shown += c;
    }
  }
  return shown;
}

struct TReadState {
  std::string_view Rest;
};

size_t ReadMessage(char* buffer, size_t size, size_t count, void* data) {
  auto* state = static_cast<TReadState*>(data);
  const size_t n = std::min(size * count, state->Rest.size());
  std::copy_n(state->Rest.data(), n, buffer);
  state->Rest.remove_prefix(n);
  return n;
}

}  // namespace

bool ParseSmtpServer(WideStringView setting, TSmtpServer& server) {
  const size_t colon = setting.find(u':');
  const std::string host = ToWireUtf8(Trim(setting.substr(0, colon)));
  if (!IsHostName(host)) return false;
  TSmtpServer parsed{host, std::nullopt};
  if (colon != WideStringView::npos) {
    const WideString port = Trim(setting.substr(colon + 1));
    if (!port.empty()) {
      int32_t value = 0;
      if (!TryStrToInt(port, value) || value < 1 || value > 65535) return false;
      parsed.Port = value;
    }
  }
  server = std::move(parsed);
  return true;
}

std::vector<WideString> SplitRecipients(WideStringView list) {
  std::vector<WideString> entries;
  WideString entry;
  bool quoted = false;
  auto flush = [&] {
    WideString trimmed = Trim(entry);
    if (!trimmed.empty()) entries.push_back(std::move(trimmed));
    entry.clear();
  };
  for (WideChar c : list) {
    if (c == u'"') quoted = !quoted;
    if (c == u',' && !quoted) {
      flush();
    } else {
      entry += c;
    }
  }
  flush();
  return entries;
}

std::string MailAddressOf(WideStringView entry) {
  const size_t open = entry.rfind(u'<');
  if (open != WideStringView::npos) {
    const size_t close = entry.find(u'>', open);
    if (close != WideStringView::npos) {
      return ToWireUtf8(Trim(entry.substr(open + 1, close - open - 1)));
    }
  }
  return ToWireUtf8(Trim(entry));
}

std::string EncodeHeaderText(WideStringView text) {
  const std::string bytes = ToWireUtf8(OneLine(text));
  // Written after "Subject: ", the longest header name that carries such a text.
  if (IsPlainHeaderText(bytes)) return FoldPlain(bytes, 9);
  return EncodedWords(bytes);
}

WideString ReportMailSubject(WideStringView version, WideStringView message) {
  return Format(u"%s Exception Report (%s) - [%s]", {u"Bibrix2", version, message});
}

std::string MailDate(int64_t unixSeconds) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto t = static_cast<time_t>(unixSeconds);
  struct tm local {};
  localtime_r(&t, &local);
  const long offset = local.tm_gmtoff / 60;
  const long magnitude = offset < 0 ? -offset : offset;
  char text[64];
  std::snprintf(text, sizeof text, "%s, %d %s %d %02d:%02d:%02d %c%02ld%02ld",
                kDays[local.tm_wday % 7], local.tm_mday, kMonths[local.tm_mon % 12],
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return text;
}

std::string BuildReportMessage(const TReportMail& mail, const std::string& boundary) {
  const std::string name = ToWireUtf8(mail.AttachmentName);
  std::string m;
  m += "From: " + ToWireUtf8(OneLine(mail.From)) + "\r\n";
  m += "To: " + ToWireUtf8(OneLine(mail.To)) + "\r\n";
  m += "Subject: " + EncodeHeaderText(mail.Subject) + "\r\n";
  m += "Date: " + MailDate(mail.Date) + "\r\n";
  m += "X-Mailer: Bibrix2\r\n";
  m += "MIME-Version: 1.0\r\n";
  m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
  m += "\r\n";
  m += "--" + boundary + "\r\n";
  m += "Content-Type: application/octet-stream; " + AttachmentParameter("name", name) + "\r\n";
  m += "Content-Transfer-Encoding: base64\r\n";
  m += "Content-Disposition: attachment; " + AttachmentParameter("filename", name) + "\r\n";
  m += "\r\n";
  const std::string encoded = Base64(mail.Attachment);
  for (size_t i = 0; i < encoded.size(); i += 76) m += encoded.substr(i, 76) + "\r\n";
  m += "--" + boundary + "--\r\n";
  return m;
}

bool SendReportMail(const TMailSettings& settings, const std::string& message,
                    const TMailOptions& options, WideString* failure) {
  EnsureCurlStarted();
  auto fail = [&](WideString reason) {
    // The server's words may come back in the reason; the password never does.
    if (!settings.Password.empty()) {
      reason = StringReplaceAll(reason, settings.Password, u"***");
    }
    if (failure != nullptr) *failure = std::move(reason);
    return false;
  };
  TSmtpServer server;
  if (Trim(settings.Server).empty()) return fail(Translate(u"No mail server is set"));
  if (!ParseSmtpServer(settings.Server, server)) {
    return fail(
        Format(Translate(u"The mail server \"%s\" is not a host name with an optional port"),
               {settings.Server}));
  }
  const std::vector<WideString> recipients = SplitRecipients(settings.Recipients);
  if (recipients.empty()) return fail(Translate(u"No recipient is set"));
  // Blanks and line breaks around an address are trimmed; one inside it is refused, so that
  // nothing of an address reaches the server as a command of its own.
  const WideString sender = Trim(settings.Sender);
  if (HoldsControlCharacter(sender)) {
    return fail(Format(
        Translate(u"The sender address \"%s\" holds a line break or another control character"),
        {Shown(sender)}));
  }
  for (const WideString& recipient : recipients) {
    if (HoldsControlCharacter(recipient)) {
      return fail(Format(Translate(u"The recipient address \"%s\" holds a line break or another "
                                   u"control character"),
                         {Shown(recipient)}));
    }
  }

  TCurlEasy curl(curl_easy_init());
  if (!curl) return fail(Translate(u"The transfer library cannot start"));
  TCurlList rcpt;
  for (const WideString& recipient : recipients) {
    if (!AppendToList(rcpt, "<" + MailAddressOf(recipient) + ">")) {
      return fail(Translate(u"Out of memory"));
    }
  }
  const bool implicitTls = server.Port && *server.Port == options.ImplicitTlsPort;
  std::string url = (implicitTls ? "smtps://" : "smtp://") + server.Host;
  if (server.Port) url += ":" + std::to_string(*server.Port);
  const std::string from = "<" + MailAddressOf(settings.Sender) + ">";
  const std::string user = ToWireUtf8(settings.User);
  std::string password = ToWireUtf8(settings.Password);
  TReadState state{message};
  char error[CURL_ERROR_SIZE] = {};

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // The login goes only over TLS: STARTTLS is required where TLS does not start at once.
  if (!implicitTls) curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
  if (!user.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
  }
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadMessage);
  curl_easy_setopt(c, CURLOPT_READDATA, &state);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, options.TimeoutMs);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, options.TimeoutMs);
  if (!options.CAFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.CAFile.c_str());

  const CURLcode code = curl_easy_perform(c);
  std::fill(password.begin(), password.end(), '\0');
  if (code != CURLE_OK) {
    return fail(SysPathToWide(error[0] != '\0' ? error : curl_easy_strerror(code)));
  }
  return true;
}

}  // namespace qz::tools::exreport

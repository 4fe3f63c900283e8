#include "tools/exreport/ReportPeers_test.h"

#include <archive.h>
#include <archive_entry.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "tools/exreport/QZReportArchive.h"

namespace qz::tools::exreport::test {

namespace {

using namespace std::chrono_literals;

void Require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

void AddExtension(X509* certificate, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  Require(extension != nullptr, "certificate extension");
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

// A socket on 127.0.0.1 bound to a port the system chooses.
int BindLocal(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  Require(fd >= 0, "socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  Require(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
  socklen_t length = sizeof address;
  Require(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0, "getsockname");
  port = ntohs(address.sin_port);
  return fd;
}

// One connection of a peer, read line by line, plain or over TLS; reads and writes give up
// after five seconds.
class TPeerConnection {
 public:
  explicit TPeerConnection(int fd) : FFd(fd) {
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  }
  ~TPeerConnection() {
    if (FSsl != nullptr) {
      SSL_shutdown(FSsl);
      SSL_free(FSsl);
    }
    ::close(FFd);
  }
  TPeerConnection(const TPeerConnection&) = delete;
  TPeerConnection& operator=(const TPeerConnection&) = delete;

  bool StartTls(SSL_CTX* context) {
    // What came before the switch must not be read as if it came over TLS.
    FBuffer.clear();
    FSsl = SSL_new(context);
    SSL_set_fd(FSsl, FFd);
    return SSL_accept(FSsl) == 1;
  }
  bool Tls() const { return FSsl != nullptr; }

  bool ReadLine(std::string& line) {
    for (;;) {
      const size_t end = FBuffer.find("\r\n");
      if (end != std::string::npos) {
        line = FBuffer.substr(0, end);
        FBuffer.erase(0, end + 2);
        return true;
      }
      if (!Fill()) return false;
    }
  }
  bool ReadExact(size_t count, std::string& bytes) {
    while (FBuffer.size() < count) {
      if (!Fill()) return false;
    }
    bytes = FBuffer.substr(0, count);
    FBuffer.erase(0, count);
    return true;
  }
  bool Write(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
      const int n =
          FSsl != nullptr
              ? SSL_write(FSsl, text.data() + done, static_cast<int>(text.size() - done))
              : static_cast<int>(::send(FFd, text.data() + done, text.size() - done, MSG_NOSIGNAL));
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  bool Fill() {
    char chunk[4096];
    const int n = FSsl != nullptr ? SSL_read(FSsl, chunk, sizeof chunk)
                                  : static_cast<int>(::recv(FFd, chunk, sizeof chunk, 0));
    if (n <= 0) return false;
    FBuffer.append(chunk, static_cast<size_t>(n));
    return true;
  }

  int FFd;
  SSL* FSsl = nullptr;
  std::string FBuffer;
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The text inside "<...>" of an envelope command.
std::string PathOf(const std::string& command) {
  const size_t open = command.find('<');
  const size_t close = command.rfind('>');
  if (open == std::string::npos || close == std::string::npos || close < open) return command;
  return command.substr(open + 1, close - open - 1);
}

template <class T, class Ready>
std::optional<T> WaitFor(std::mutex& lock, Ready ready) {
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < end) {
    {
      std::lock_guard<std::mutex> guard(lock);
      if (std::optional<T> value = ready()) return value;
    }
    std::this_thread::sleep_for(10ms);
  }
  return std::nullopt;
}

}  // namespace

std::string Base64Decode(const std::string& text) {
  std::string out(text.size() / 4 * 3 + 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0) return {};
  size_t size = static_cast<size_t>(n);
  if (!text.empty() && text.back() == '=') --size;
  if (text.size() > 1 && text[text.size() - 2] == '=') --size;
  out.resize(size);
  return out;
}

std::vector<TArchiveItem> ReadArchive(const std::string& bytes) {
  std::vector<TArchiveItem> items;
  const TScopedUtf8Locale utf8;
  archive* a = archive_read_new();
  archive_read_support_format_7zip(a);
  if (archive_read_open_memory(a, bytes.data(), bytes.size()) != ARCHIVE_OK) {
    archive_read_free(a);
    throw std::runtime_error("not an archive");
  }
  archive_entry* entry = nullptr;
  int code;
  // A warning tells that a name does not fit the locale's character set; its UTF-8 form is read.
  while ((code = archive_read_next_header(a, &entry)) == ARCHIVE_OK || code == ARCHIVE_WARN) {
    TArchiveItem item;
    const char* name = archive_entry_pathname_utf8(entry);
    item.Name = name != nullptr ? name : "";
    item.ModificationTime = archive_entry_mtime(entry);
    char buffer[4096];
    la_ssize_t n;
    while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0) {
      item.Content.append(buffer, static_cast<size_t>(n));
    }
    Require(n == 0, "archive data");
    items.push_back(std::move(item));
  }
  const std::string error = archive_error_string(a) ? archive_error_string(a) : "";
  archive_read_free(a);
  Require(code == ARCHIVE_EOF, ("archive end: " + std::to_string(code) + " " + error).c_str());
  return items;
}

namespace {

// Encoded words decoded; blanks between two encoded words dropped.
std::string DecodeEncodedWords(const std::string& text) {
  std::string out;
  size_t pos = 0;
  bool afterWord = false;
  for (;;) {
    const size_t start = text.find("=?", pos);
    const std::string before =
        text.substr(pos, start == std::string::npos ? std::string::npos : start - pos);
    if (!(afterWord && start != std::string::npos &&
          before.find_first_not_of(" \t") == std::string::npos)) {
      out += before;
    }
    if (start == std::string::npos) return out;
    const size_t charsetEnd = text.find('?', start + 2);
    const size_t end = text.find("?=", charsetEnd + 3);
    Require(charsetEnd != std::string::npos && end != std::string::npos, "encoded word");
    Require(Upper(text.substr(start + 2, charsetEnd - start - 2)) == "UTF-8", "charset");
    Require(Upper(text.substr(charsetEnd + 1, 1)) == "B", "encoding");
    out += Base64Decode(text.substr(charsetEnd + 3, end - charsetEnd - 3));
    afterWord = true;
    pos = end + 2;
  }
}

// Header lines up to the first empty line: unfolded into the map, as they stood into Lines.
size_t ReadHeaders(const std::string& data, size_t pos, std::map<std::string, std::string>& map,
                   std::vector<std::string>* lines) {
  std::string last;
  for (;;) {
    const size_t end = data.find("\r\n", pos);
    Require(end != std::string::npos, "header end");
    const std::string line = data.substr(pos, end - pos);
    pos = end + 2;
    if (lines != nullptr && !line.empty()) lines->push_back(line);
    if (line.empty()) return pos;
    if (line[0] == ' ' || line[0] == '\t') {
      map[last] += line;
      continue;
    }
    const size_t colon = line.find(':');
    Require(colon != std::string::npos, "header line");
    last = Lower(line.substr(0, colon));
    size_t value = colon + 1;
    while (value < line.size() && line[value] == ' ') ++value;
    map[last] = line.substr(value);
  }
}

}  // namespace

TMailMessage ParseMail(const std::string& data) {
  TMailMessage mail;
  size_t pos = ReadHeaders(data, 0, mail.Headers, &mail.HeaderLines);
  mail.Subject = DecodeEncodedWords(mail.Headers["subject"]);
  const std::string& type = mail.Headers["content-type"];
  const size_t at = type.find("boundary=\"");
  Require(at != std::string::npos, "boundary");
  const std::string boundary = "--" + type.substr(at + 10, type.find('"', at + 10) - at - 10);
  pos = data.find(boundary + "\r\n", pos);
  while (pos != std::string::npos) {
    pos += boundary.size() + 2;
    TMailPart part;
    pos = ReadHeaders(data, pos, part.Headers, nullptr);
    const size_t next = data.find("\r\n" + boundary, pos);
    Require(next != std::string::npos, "part end");
    std::string body = data.substr(pos, next - pos);
    if (Lower(part.Headers["content-transfer-encoding"]) == "base64") {
      std::string compact;
      for (char c : body) {
        if (c != '\r' && c != '\n') compact += c;
      }
      body = Base64Decode(compact);
    }
    part.Body = body;
    mail.Parts.push_back(std::move(part));
    pos = next + 2;
    if (data.compare(pos + boundary.size(), 2, "--") == 0) break;
  }
  return mail;
}

// ----- TTestCertificate ------------------------------------------------------------------------

TTestCertificate::TTestCertificate() {
  FKey = EVP_EC_gen("P-256");
  Require(FKey != nullptr, "key");
  FCertificate = X509_new();
  X509_set_version(FCertificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(FCertificate),
                   static_cast<long>(std::rand() & 0x7FFF) + 1);
  X509_gmtime_adj(X509_getm_notBefore(FCertificate), -3600);
  X509_gmtime_adj(X509_getm_notAfter(FCertificate), 24 * 3600);
  X509_set_pubkey(FCertificate, FKey);
  X509_NAME* name = X509_get_subject_name(FCertificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(FCertificate, name);
  AddExtension(FCertificate, NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(FCertificate, NID_key_usage, "critical,digitalSignature,keyCertSign");
  AddExtension(FCertificate, NID_ext_key_usage, "serverAuth");
  AddExtension(FCertificate, NID_subject_key_identifier, "hash");
  AddExtension(FCertificate, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  Require(X509_sign(FCertificate, FKey, EVP_sha256()) > 0, "sign");
  FILE* file = std::fopen(CAFile().c_str(), "w");
  Require(file != nullptr, "CA file");
  PEM_write_X509(file, FCertificate);
  std::fclose(file);
}

TTestCertificate::~TTestCertificate() {
  X509_free(FCertificate);
  EVP_PKEY_free(FKey);
}

int UnusedPort() {
  int port = 0;
  ::close(BindLocal(port));
  return port;
}

// ----- TPeerBase -------------------------------------------------------------------------------

TPeerBase::TPeerBase() {
  FListen = BindLocal(FPort);
  Require(::listen(FListen, 8) == 0, "listen");
}

TPeerBase::~TPeerBase() {
  Stop();
  ::close(FListen);
}

void TPeerBase::Start() {
  FThread = std::thread([this] { AcceptLoop(); });
}

void TPeerBase::Stop() {
  FStop = true;
  if (FThread.joinable()) FThread.join();
}

void TPeerBase::AcceptLoop() {
  while (!FStop) {
    pollfd wait{FListen, POLLIN, 0};
    if (::poll(&wait, 1, 50) <= 0) continue;
    const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) Serve(fd);
  }
}

// ----- THttpPeer -------------------------------------------------------------------------------

THttpPeer::THttpPeer(int status, bool stall) : FStatus(status), FStall(stall) { Start(); }

THttpPeer::~THttpPeer() { Stop(); }

std::string THttpPeer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(Port()) + path;
}

std::optional<THttpPeer::TRequest> THttpPeer::WaitRequest() {
  return WaitFor<TRequest>(FLock, [this]() -> std::optional<TRequest> {
    if (FRequests.empty()) return std::nullopt;
    return FRequests.front();
  });
}

void THttpPeer::Serve(int fd) {
  TPeerConnection connection(fd);
  TRequest request;
  std::string line;
  if (!connection.ReadLine(line)) return;
  const size_t space = line.find(' ');
  request.Method = line.substr(0, space);
  request.Target = line.substr(space + 1, line.rfind(' ') - space - 1);
  while (connection.ReadLine(line) && !line.empty()) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    size_t value = colon + 1;
    while (value < line.size() && line[value] == ' ') ++value;
    request.Headers[Lower(line.substr(0, colon))] = line.substr(value);
  }
  const size_t length = std::strtoul(request.Headers["content-length"].c_str(), nullptr, 10);
  connection.ReadExact(length, request.Body);
  {
    std::lock_guard<std::mutex> guard(FLock);
    FRequests.push_back(request);
  }
  if (FStall) {
    while (!Stopping()) std::this_thread::sleep_for(20ms);
    return;
  }
  connection.Write("HTTP/1.1 " + std::to_string(FStatus) + " Answer\r\nContent-Length: 2\r\n" +
                   "Connection: close\r\n\r\nok");
}

// ----- TSmtpPeer -------------------------------------------------------------------------------

TSmtpPeer::TSmtpPeer(const TTestCertificate& certificate, TConfig config)
    : FConfig(std::move(config)) {
  FContext = SSL_CTX_new(TLS_server_method());
  Require(FContext != nullptr, "TLS context");
  Require(SSL_CTX_use_certificate(FContext, certificate.Certificate()) == 1, "certificate");
  Require(SSL_CTX_use_PrivateKey(FContext, certificate.Key()) == 1, "key");
  Start();
}

TSmtpPeer::~TSmtpPeer() {
  Stop();
  SSL_CTX_free(FContext);
}

std::optional<TSmtpPeer::TSession> TSmtpPeer::WaitSession() {
  return WaitFor<TSession>(FLock, [this]() -> std::optional<TSession> {
    if (FSessions.empty()) return std::nullopt;
    return FSessions.front();
  });
}

size_t TSmtpPeer::SessionCount() {
  std::lock_guard<std::mutex> guard(FLock);
  return FSessions.size();
}

void TSmtpPeer::Serve(int fd) {
  TPeerConnection connection(fd);
  TSession session;
  // The session is recorded however it ends; Ended tells whether it ended with QUIT.
  struct TRecord {
    TSmtpPeer& Peer;
    TSession& Session;
    ~TRecord() {
      std::lock_guard<std::mutex> guard(Peer.FLock);
      Peer.FSessions.push_back(Session);
    }
  } record{*this, session};

  if (FConfig.Tls == TTls::Implicit && !connection.StartTls(FContext)) return;
  if (!connection.Write("220 peer.test ESMTP ready\r\n")) return;
  auto check = [&](const std::string& user, const std::string& password) {
    session.AuthUser = user;
    session.AuthPassword = password;
    session.LoggedIn = user == FConfig.User && password == FConfig.Password;
    return connection.Write(session.LoggedIn ? "235 Authenticated\r\n"
                                             : "535 Authentication failed\r\n");
  };
  std::string line;
  while (connection.ReadLine(line)) {
    const std::string verb = Upper(line.substr(0, line.find(' ')));
    if (verb != "AUTH") session.Commands.push_back(line);
    if (verb == "EHLO" || verb == "HELO") {
      std::string answer = "250-peer.test\r\n";
      if (FConfig.Tls == TTls::StartTls && !connection.Tls()) answer += "250-STARTTLS\r\n";
      if (FConfig.Tls != TTls::StartTls || connection.Tls()) answer += "250-AUTH PLAIN LOGIN\r\n";
      answer += "250 SIZE 10000000\r\n";
      if (!connection.Write(answer)) return;
    } else if (verb == "STARTTLS") {
      if (FConfig.Tls != TTls::StartTls || connection.Tls()) {
        if (!connection.Write("454 TLS not available\r\n")) return;
        continue;
      }
      if (!connection.Write("220 Go ahead\r\n") || !connection.StartTls(FContext)) return;
    } else if (verb == "AUTH") {
      session.AuthSeen = true;
      session.AuthOverTls = connection.Tls();
      const std::string rest = line.size() > 5 ? line.substr(5) : std::string();
      const std::string mechanism = Upper(rest.substr(0, rest.find(' ')));
      if (mechanism == "PLAIN") {
        std::string response =
            rest.find(' ') != std::string::npos ? rest.substr(rest.find(' ') + 1) : std::string();
        if (response.empty() && (!connection.Write("334 \r\n") || !connection.ReadLine(response))) {
          return;
        }
        const std::string plain = Base64Decode(response);
        const size_t first = plain.find('\0');
        const size_t second = plain.find('\0', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
          if (!connection.Write("501 Bad response\r\n")) return;
          continue;
        }
        if (!check(plain.substr(first + 1, second - first - 1), plain.substr(second + 1))) return;
      } else if (mechanism == "LOGIN") {
        std::string user;
        std::string password;
        if (!connection.Write("334 VXNlcm5hbWU6\r\n") || !connection.ReadLine(user) ||
            !connection.Write("334 UGFzc3dvcmQ6\r\n") || !connection.ReadLine(password)) {
          return;
        }
        if (!check(Base64Decode(user), Base64Decode(password))) return;
      } else if (!connection.Write("504 Unknown mechanism\r\n")) {
        return;
      }
    } else if (verb == "MAIL") {
      if (!FConfig.User.empty() && !session.LoggedIn) {
        if (!connection.Write("530 Authentication required\r\n")) return;
        continue;
      }
      session.MailFrom = PathOf(line);
      if (!connection.Write("250 OK\r\n")) return;
    } else if (verb == "RCPT") {
      const std::string recipient = PathOf(line);
      if (FConfig.Refused.count(recipient) != 0) {
        if (!connection.Write("550 No such user\r\n")) return;
        continue;
      }
      session.Recipients.push_back(recipient);
      if (!connection.Write("250 OK\r\n")) return;
    } else if (verb == "DATA") {
      if (session.Recipients.empty()) {
        if (!connection.Write("554 No valid recipients\r\n")) return;
        continue;
      }
      if (!connection.Write("354 End data with <CR><LF>.<CR><LF>\r\n")) return;
      std::string data;
      while (connection.ReadLine(line) && line != ".") {
        data += (line.starts_with("..") ? line.substr(1) : line) + "\r\n";
      }
      session.Data = data;
      if (!connection.Write("250 OK queued\r\n")) return;
    } else if (verb == "QUIT") {
      session.Ended = true;
      connection.Write("221 Bye\r\n");
      return;
    } else if (verb == "RSET" || verb == "NOOP") {
      if (!connection.Write("250 OK\r\n")) return;
    } else if (!connection.Write("502 Command not implemented\r\n")) {
      return;
    }
  }
}

}  // namespace qz::tools::exreport::test

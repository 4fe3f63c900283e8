// The peers the report tests send to, all on 127.0.0.1 and started by the tests: an HTTP
// receiver that records one request and answers with a chosen status (or never answers), an
// SMTP receiver that speaks TLS (after STARTTLS or from the start) with a certificate made at
// run time, checks the login and records the envelope and the data, and a port where nobody
// listens. Every wait of the peers is bounded, so a test that goes wrong fails instead of
// hanging.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/TestSupport.h"

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;
typedef struct ssl_ctx_st SSL_CTX;

namespace qz::tools::exreport::test {

// A throwaway self-signed certificate for 127.0.0.1 and localhost and its key; the certificate
// is also written as a PEM file for the client to trust.
class TTestCertificate {
 public:
  TTestCertificate();
  ~TTestCertificate();
  TTestCertificate(const TTestCertificate&) = delete;
  TTestCertificate& operator=(const TTestCertificate&) = delete;

  std::string CAFile() const { return (FDir.Path() / "test-ca.pem").string(); }
  X509* Certificate() const { return FCertificate; }
  EVP_PKEY* Key() const { return FKey; }

 private:
  qz::test::TempDir FDir;
  X509* FCertificate = nullptr;
  EVP_PKEY* FKey = nullptr;
};

// A port on 127.0.0.1 where nobody listens (it was free a moment ago).
int UnusedPort();

std::string Base64Decode(const std::string& text);

// The items of an archive (name and content) as libarchive reads them; a damaged archive fails
// the test.
struct TArchiveItem {
  std::string Name;
  std::string Content;
  int64_t ModificationTime = 0;
};
std::vector<TArchiveItem> ReadArchive(const std::string& bytes);

// A received mail message: its headers unfolded (names in lower case), the subject with its
// encoded words decoded, and its parts with their headers and decoded bodies.
struct TMailPart {
  std::map<std::string, std::string> Headers;
  std::string Body;  // base64 undone
};
struct TMailMessage {
  std::map<std::string, std::string> Headers;
  std::string Subject;
  std::vector<std::string> HeaderLines;  // as they stood, folded lines separate
  std::vector<TMailPart> Parts;
};
TMailMessage ParseMail(const std::string& data);

class TPeerBase {
 public:
  virtual ~TPeerBase();
  int Port() const { return FPort; }

 protected:
  TPeerBase();
  // Starts the accepting thread; Serve runs once per connection, one at a time.
  void Start();
  void Stop();
  virtual void Serve(int fd) = 0;
  bool Stopping() const { return FStop.load(); }

 private:
  void AcceptLoop();
  int FListen = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

class THttpPeer : public TPeerBase {
 public:
  struct TRequest {
    std::string Method;
    std::string Target;
    std::map<std::string, std::string> Headers;  // names in lower case
    std::string Body;
  };
  // Status: the answer; Stall: read the request and never answer.
  explicit THttpPeer(int status = 200, bool stall = false);
  ~THttpPeer() override;

  std::string Url(const std::string& path = "/report.cgi") const;
  // The first request, once it has come (within ten seconds).
  std::optional<TRequest> WaitRequest();

 protected:
  void Serve(int fd) override;

 private:
  int FStatus;
  bool FStall;
  std::mutex FLock;
  std::vector<TRequest> FRequests;
};

class TSmtpPeer : public TPeerBase {
 public:
  enum class TTls { StartTls, Implicit, None };
  struct TConfig {
    TTls Tls = TTls::StartTls;
    std::string User = "reporter";
    std::string Password = "s3cret \"pass\"";
    std::set<std::string> Refused{};  // recipients answered 550
  };
  struct TSession {
    std::vector<std::string> Commands;  // as received, AUTH lines left out
    bool AuthSeen = false;
    bool AuthOverTls = false;
    std::string AuthUser;
    std::string AuthPassword;
    bool LoggedIn = false;
    std::string MailFrom;
    std::vector<std::string> Recipients;
    std::string Data;    // the message, dot-stuffing undone
    bool Ended = false;  // QUIT came
  };

  TSmtpPeer(const TTestCertificate& certificate, TConfig config);
  ~TSmtpPeer() override;

  // The first session, once it has ended, by QUIT or not (within ten seconds).
  std::optional<TSession> WaitSession();
  // The sessions ended so far, without waiting.
  size_t SessionCount();

 protected:
  void Serve(int fd) override;

 private:
  TConfig FConfig;
  SSL_CTX* FContext = nullptr;
  std::mutex FLock;
  std::vector<TSession> FSessions;
};

}  // namespace qz::tools::exreport::test

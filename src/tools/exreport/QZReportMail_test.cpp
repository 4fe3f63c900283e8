#include "tools/exreport/QZReportMail.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "base/QZXSysPath.h"
#include "tools/exreport/ReportPeers_test.h"

namespace qz::tools::exreport {
namespace {

using test::TSmtpPeer;

TEST(ReportMailTest, TheServerSettingSplitsAtItsFirstColon) {
  struct Case {
    WideString Setting;
    bool Valid;
    std::string Host;
    std::optional<int> Port;
  };
  const std::vector<Case> cases = {
      {u"mail.example.org", true, "mail.example.org", std::nullopt},
      {u" mail.example.org : 587 ", true, "mail.example.org", 587},
      {u"127.0.0.1:465", true, "127.0.0.1", 465},
      {u"mail.example.org:", true, "mail.example.org", std::nullopt},
      {u"", false, "", std::nullopt},
      {u":25", false, "", std::nullopt},
      {u"mail.example.org:smtp", false, "", std::nullopt},
      {u"mail.example.org:0", false, "", std::nullopt},
      {u"mail.example.org:65536", false, "", std::nullopt},
      {u"mail.example.org:25:26", false, "", std::nullopt},
      {u"evil.org/path", false, "", std::nullopt},
      {u"user@evil.org", false, "", std::nullopt},
      {u"two words", false, "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToSysPath(c.Setting));
    TSmtpServer server;
    ASSERT_EQ(ParseSmtpServer(c.Setting, server), c.Valid);
    if (c.Valid) {
      EXPECT_EQ(server.Host, c.Host);
      EXPECT_EQ(server.Port, c.Port);
    }
  }
}

TEST(ReportMailTest, RecipientsSplitAtCommasOutsideQuotes) {
  struct Case {
    WideString List;
    std::vector<std::string> Addresses;
  };
  const std::vector<Case> cases = {
      {u"a@x.org", {"a@x.org"}},
      {u"a@x.org, b@y.org", {"a@x.org", "b@y.org"}},
      {u"\"Doe, John\" <john@x.org>,b@y.org", {"john@x.org", "b@y.org"}},
      {u" , a@x.org,, ", {"a@x.org"}},
      {u"Support Team <support@x.org>", {"support@x.org"}},
      {u"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToSysPath(c.List));
    std::vector<std::string> addresses;
    for (const WideString& entry : SplitRecipients(c.List)) {
      addresses.push_back(MailAddressOf(entry));
    }
    EXPECT_EQ(addresses, c.Addresses);
  }
}

TEST(ReportMailTest, HeaderTextsCannotBreakTheHeaderAndComeBackIntact) {
  struct Case {
    const char* Name;
    WideString Text;
    bool Encoded;
    WideString Decoded;  // what a reader gets back
  };
  const std::vector<Case> cases = {
      {"plain", u"Bibrix2 Exception Report (3.1) - [Access violation]", false,
       u"Bibrix2 Exception Report (3.1) - [Access violation]"},
      {"line breaks", u"one\r\ntwo\rthree\nfour", false, u"one  two three four"},
      {"quotes and shell words", u"say \"hi\"; $(rm -rf ~) `x` 'y'", false,
       u"say \"hi\"; $(rm -rf ~) `x` 'y'"},
      {"Chinese", u"\x8BBF\x95EE\x51B2\x7A81", true, u"\x8BBF\x95EE\x51B2\x7A81"},
      {"mixed with a line break", u"Zugriffsverletzung \x00E4\r\n\x00F6", true,
       u"Zugriffsverletzung \x00E4  \x00F6"},
      {"an encoded word's look", u"=?UTF-8?B?QQ==?=", true, u"=?UTF-8?B?QQ==?="},
      {"a control character", u"bell\x0007", true, u"bell\x0007"},
      {"outside the BMP", u"\xD83D\xDE00 smile", true, u"\xD83D\xDE00 smile"},
      {"long plain",
       WideString(40, u'a') + u" " + WideString(40, u'b') + u" " + WideString(40, u'c'), false,
       WideString(40, u'a') + u" " + WideString(40, u'b') + u" " + WideString(40, u'c')},
      {"long Chinese", WideString(100, u'\x4E2D'), true, WideString(100, u'\x4E2D')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string header = "Subject: " + EncodeHeaderText(c.Text) + "\r\n";
    EXPECT_EQ(header.compare(9, 10, "=?UTF-8?B?") == 0, c.Encoded) << header;
    // Every line is a header line or a folded one; none is longer than 78 characters.
    size_t start = 0;
    for (size_t end; (end = header.find("\r\n", start)) != std::string::npos; start = end + 2) {
      const std::string line = header.substr(start, end - start);
      EXPECT_LE(line.size(), 78u) << line;
      if (start > 0) {
        EXPECT_EQ(line[0], ' ') << line;
      }
      EXPECT_EQ(line.find('\r'), std::string::npos);
      EXPECT_EQ(line.find('\n'), std::string::npos);
    }
    const test::TMailMessage mail = test::ParseMail(
        header + "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n\r\nx\r\n--b--\r\n");
    EXPECT_EQ(mail.Subject, WideToSysPath(c.Decoded));
  }
}

TEST(ReportMailTest, TheDateIsWrittenAsMailDatesAre) {
  const std::string date = MailDate(1718000000);
  EXPECT_TRUE(std::regex_match(
      date, std::regex(R"((Sun|Mon|Tue|Wed|Thu|Fri|Sat), \d{1,2} (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|)"
                       R"(Sep|Oct|Nov|Dec) \d{4} \d{2}:\d{2}:\d{2} [+-]\d{4})")))
      << date;
}

TEST(ReportMailTest, TheMessageCarriesTheArchiveAsItsOnlyPart) {
  TReportMail mail{u"Reporter <reporter@x.org>",
                   u"a@x.org, b@y.org",
                   ReportMailSubject(u"3.1 Pro", u"Access \"violation\"\r\nat 0"),
                   1718000000,
                   u"QZ ExReport (3_1 Pro) 20240610061320.exrpt",
                   std::string("7z\xBC\xAF\x27\x1C", 6) + std::string(200, '\x01')};
  const test::TMailMessage message = test::ParseMail(BuildReportMessage(mail, "=_b_1"));
  EXPECT_EQ(message.Headers.at("from"), "Reporter <reporter@x.org>");
  EXPECT_EQ(message.Headers.at("to"), "a@x.org, b@y.org");
  EXPECT_EQ(message.Subject, "Bibrix2 Exception Report (3.1 Pro) - [Access \"violation\"  at 0]");
  EXPECT_EQ(message.Headers.at("x-mailer"), "Bibrix2");
  EXPECT_EQ(message.Headers.at("date"), MailDate(1718000000));
  EXPECT_EQ(message.Headers.at("mime-version"), "1.0");
  ASSERT_EQ(message.Parts.size(), 1u);
  const test::TMailPart& part = message.Parts[0];
  EXPECT_EQ(part.Headers.at("content-disposition"),
            "attachment; filename=\"QZ ExReport (3_1 Pro) 20240610061320.exrpt\"");
  EXPECT_EQ(part.Body, mail.Attachment);

  // A name beyond ASCII goes as RFC 2231 parameters.
  mail.AttachmentName = u"QZ ExReport (\x7248\x672C) 1.exrpt";
  const test::TMailMessage named = test::ParseMail(BuildReportMessage(mail, "=_b_1"));
  EXPECT_EQ(named.Parts.at(0).Headers.at("content-disposition"),
            "attachment; filename*=UTF-8''QZ%20ExReport%20%28%E7%89%88%E6%9C%AC%29%201.exrpt");
}

// A mail peer with its certificate; Settings send to it.
class SmtpSendTest : public ::testing::Test {
 protected:
  void StartPeer(TSmtpPeer::TConfig config = {}) {
    Peer = std::make_unique<TSmtpPeer>(Certificate, std::move(config));
    Settings.Server = u"127.0.0.1:" + IntToStr(Peer->Port());
    Options.CAFile = Certificate.CAFile();
    Options.TimeoutMs = 5000;
  }
  bool Send(WideString* failure = nullptr) {
    return SendReportMail(Settings, Message, Options, failure);
  }

  test::TTestCertificate Certificate;
  std::unique_ptr<TSmtpPeer> Peer;
  TMailSettings Settings{u"", u"reporter", u"s3cret \"pass\"", u"Reporter <reporter@x.org>",
                         u"\"Doe, John\" <john@x.org>, support@x.org"};
  TMailOptions Options;
  std::string Message = "Subject: test\r\n\r\nline one\r\n.starts with a dot\r\n";
};

TEST_F(SmtpSendTest, StartTlsComesBeforeTheLoginAndTheEnvelopeNamesEveryRecipient) {
  StartPeer();
  WideString failure;
  ASSERT_TRUE(Send(&failure)) << WideToSysPath(failure);
  const auto session = Peer->WaitSession();
  ASSERT_TRUE(session);
  EXPECT_TRUE(session->AuthSeen);
  EXPECT_TRUE(session->AuthOverTls);
  EXPECT_EQ(session->AuthUser, "reporter");
  EXPECT_EQ(session->AuthPassword, "s3cret \"pass\"");
  EXPECT_EQ(session->MailFrom, "reporter@x.org");
  EXPECT_EQ(session->Recipients, (std::vector<std::string>{"john@x.org", "support@x.org"}));
  EXPECT_EQ(session->Data, Message);
  EXPECT_EQ(session->Commands.at(1), "STARTTLS");
}

TEST_F(SmtpSendTest, Port465SpeaksTlsFromTheStart) {
  StartPeer({.Tls = TSmtpPeer::TTls::Implicit});
  Options.ImplicitTlsPort = Peer->Port();
  WideString failure;
  ASSERT_TRUE(Send(&failure)) << WideToSysPath(failure);
  const auto session = Peer->WaitSession();
  ASSERT_TRUE(session);
  EXPECT_TRUE(session->AuthOverTls);
  EXPECT_EQ(session->Data, Message);
}

TEST_F(SmtpSendTest, FailuresSayWhyAndNeverShowThePassword) {
  struct Case {
    const char* Name;
    TSmtpPeer::TConfig Config;
    bool PeerDown;
    bool PasswordSent;
  };
  const std::vector<Case> cases = {
      {"a server without TLS", {.Tls = TSmtpPeer::TTls::None}, false, false},
      {"a wrong password", {.Password = "other"}, false, true},
      {"a refused recipient", {.Refused = {"support@x.org"}}, false, true},
      {"a peer that is down", {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    StartPeer(c.Config);
    if (c.PeerDown) Settings.Server = u"127.0.0.1:" + IntToStr(test::UnusedPort());
    WideString failure;
    EXPECT_FALSE(Send(&failure));
    EXPECT_FALSE(failure.empty());
    EXPECT_EQ(failure.find(u"s3cret"), WideString::npos) << WideToSysPath(failure);
    if (c.PeerDown) continue;
    const auto session = Peer->WaitSession();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->AuthSeen, c.PasswordSent);
    if (session->AuthSeen) {
      EXPECT_TRUE(session->AuthOverTls);
    }
    EXPECT_TRUE(session->Data.empty()) << "no message without every recipient";
  }
}

TEST_F(SmtpSendTest, AddressesWithControlCharactersAreRefusedBeforeAnythingIsSent) {
  StartPeer();
  const TMailSettings good = Settings;
  struct Case {
    const char* Name;
    WideString Sender;
    WideString Recipients;
    WideString Failure;
  };
  const std::vector<Case> cases = {
      {"a sender that adds a recipient", u"r@x.org>\r\nRCPT TO:<evil@x.org", good.Recipients,
       u"The sender address \"r@x.org>\\r\\nRCPT TO:<evil@x.org\" holds a line break or another "
       u"control character"},
      {"a recipient that starts another mail", good.Sender,
       u"a@x.org>\r\nRSET\r\nMAIL FROM:<evil@x.org, b@y.org",
       u"The recipient address \"a@x.org>\\r\\nRSET\\r\\nMAIL FROM:<evil@x.org\" holds a line "
       u"break or another control character"},
      {"a bare line feed", good.Sender, u"support@x.org, Doe <doe@x.org\nRSET>",
       u"The recipient address \"Doe <doe@x.org\\nRSET>\" holds a line break or another control "
       u"character"},
      {"a bare carriage return", u"Reporter <reporter@x.org\rNOOP>", good.Recipients,
       u"The sender address \"Reporter <reporter@x.org\\rNOOP>\" holds a line break or another "
       u"control character"},
      {"a NUL", good.Sender, WideString(u"a@x.org\0b@y.org", 15),
       u"The recipient address \"a@x.org\\x00b@y.org\" holds a line break or another control "
       u"character"},
      {"a tab", u"re\tporter@x.org", good.Recipients,
       u"The sender address \"re\\x09porter@x.org\" holds a line break or another control "
       u"character"},
      {"a DEL", good.Sender, u"a@x.org\x007F",
       u"The recipient address \"a@x.org\\x7F\" holds a line break or another control character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Settings.Sender = c.Sender;
    Settings.Recipients = c.Recipients;
    WideString failure;
    EXPECT_FALSE(Send(&failure));
    EXPECT_EQ(failure, c.Failure);
    // Refused before the connection: the server heard nothing at all.
    EXPECT_EQ(Peer->SessionCount(), 0u);
  }

  // Line breaks around an address are trimmed, as a pasted setting has them; the envelope then
  // holds exactly one sender and the two recipients.
  Settings = good;
  Settings.Server = u"127.0.0.1:" + IntToStr(Peer->Port());
  Settings.Sender = u"Reporter <reporter@x.org>\r\n";
  Settings.Recipients = u"\r\n\"Doe, John\" <john@x.org>\r\n,\tsupport@x.org\n";
  WideString failure;
  ASSERT_TRUE(Send(&failure)) << WideToSysPath(failure);
  const auto session = Peer->WaitSession();
  ASSERT_TRUE(session);
  std::map<std::string, int> verbs;
  for (const std::string& command : session->Commands) ++verbs[command.substr(0, 4)];
  EXPECT_EQ(verbs["MAIL"], 1);
  EXPECT_EQ(verbs["RCPT"], 2);
  EXPECT_EQ(verbs["RSET"], 0);
  EXPECT_EQ(session->MailFrom, "reporter@x.org");
  EXPECT_EQ(session->Recipients, (std::vector<std::string>{"john@x.org", "support@x.org"}));
}

TEST_F(SmtpSendTest, AMissingServerOrRecipientFailsAtOnce) {
  WideString failure;
  Settings.Server = u"";
  EXPECT_FALSE(Send(&failure));
  EXPECT_EQ(failure, u"No mail server is set");
  Settings.Server = u"127.0.0.1:25";
  Settings.Recipients = u" , ";
  EXPECT_FALSE(Send(&failure));
  EXPECT_EQ(failure, u"No recipient is set");
}

}  // namespace
}  // namespace qz::tools::exreport

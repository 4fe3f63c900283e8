#include "foundation/encoding/AES.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/QZBuildProfile.h"
#include "foundation/files/QZExceptionLog.h"
#include "platform/SystemFolders.h"
#include "testsupport/TestSupport.h"

namespace qz {
namespace {

using namespace std::string_literals;

const uint8_t kKey256[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                             16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
const uint8_t* const kKey128 = kKey256;  // the first 16 bytes: 000102...0F

std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Runs the whole buffer through AES-128-ECB twice with OpenSSL directly: the oracle against
// which the layout of the scheme is checked.
std::string RawTwice(const uint8_t* key, std::string bytes, bool encrypt) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr, encrypt ? 1 : 0);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  for (int pass = 0; pass < 2; ++pass) {
    int n = 0;
    auto* p = reinterpret_cast<unsigned char*>(bytes.data());
    EVP_CipherUpdate(ctx, p, &n, p, static_cast<int>(bytes.size()));
  }
  EVP_CIPHER_CTX_free(ctx);
  return bytes;
}

TEST(AESTest, TwentyBytePlaintextByteForByte) {
  // 20 bytes of plaintext, 8 zero bytes of gap, the length 14 00 00 00; each block enciphered
  // twice. The expected file was computed independently with the openssl command line.
  const std::string plain = "<a>twenty bytes</a>!";
  const std::string file = AESEncryptBytes(kKey128, plain, 128);
  EXPECT_EQ(Hex(file), "ee2c48c91bf579c6f51f068271b0cf2778907145b18abd1b7a1f9d8c41ff9a95");
  EXPECT_EQ(RawTwice(kKey128, file, false), plain + std::string(8, '\0') + "\x14\0\0\0"s);
  EXPECT_EQ(AESDecryptBytes(kKey128, file, 128), plain);
}

TEST(AESTest, LayoutAndSizeOfEachPlaintextLength) {
  const std::vector<std::pair<size_t, size_t>> cases = {{1, 16},  {11, 16}, {12, 16}, {13, 32},
                                                        {16, 32}, {20, 32}, {28, 32}, {29, 48}};
  for (const auto& [length, size] : cases) {
    std::string plain(length, '\0');
    for (size_t i = 0; i < length; ++i) plain[i] = static_cast<char>('a' + i % 26);
    const std::string file = AESEncryptBytes(kKey128, plain, 128);
    ASSERT_EQ(file.size(), size) << length;
    std::string laidOut = plain + std::string(size - 4 - length, '\0');
    laidOut += std::string{static_cast<char>(length), 0, 0, 0};
    EXPECT_EQ(RawTwice(kKey128, file, false), laidOut) << length;
    EXPECT_EQ(AESDecryptBytes(kKey128, file, 128), plain) << length;
  }
}

TEST(AESTest, BlocksAreNotChained) {
  const std::string block = "0123456789abcdef";
  const std::string file = AESEncryptBytes(kKey128, block + block, 128);
  ASSERT_EQ(file.size(), 48u);
  EXPECT_EQ(file.substr(0, 16), file.substr(16, 16));
}

TEST(AESTest, OtherKeyLengths) {
  // Expected values from the openssl command line, as above.
  EXPECT_EQ(Hex(AESEncryptBytes(kKey256, "twelve bytes", 256)), "278cfb5320c51e7838cfc747699445b7");
  EXPECT_EQ(Hex(AESEncryptBytes(kKey256, "twelve bytes", 192)), "5e5fe4760a98bbdfc2d5d085acaa0c5c");
  for (int bits : {192, 256}) {
    const std::string file = AESEncryptBytes(kKey256, "some plaintext of 27 bytes.", bits);
    EXPECT_EQ(AESDecryptBytes(kKey256, file, bits), "some plaintext of 27 bytes.");
  }
  const std::string file = AESEncryptBytes(kKey128, "x", 128);
  for (int bits : {0, 64, 129, 512}) {
    EXPECT_EQ(AESEncryptBytes(kKey256, "x", bits), "");
    EXPECT_EQ(AESEncryptWide(kKey256, u"x", bits), u"");
    EXPECT_EQ(AESDecryptBytes(kKey256, file, bits), "");
    EXPECT_EQ(AESDecryptWideBuffer(kKey256, file.data(), file.size(), bits), u"");
  }
}

TEST(AESTest, EmptyInEmptyOut) {
  EXPECT_EQ(AESEncryptBytes(kKey128, "", 128), "");
  EXPECT_EQ(AESEncryptWide(kKey128, u"", 128), u"");
  EXPECT_EQ(AESDecryptBytes(kKey128, "", 128), "");
  EXPECT_EQ(AESDecryptWideBuffer(kKey128, nullptr, 16, 128), u"");
  EXPECT_EQ(AESDecryptWideBuffer(kKey128, "x", 0, 128), u"");
}

TEST(AESTest, WideTextTravelsAsItsLittleEndianUnits) {
  const WideString text = u"Z\xE9\x4F60\xD83D\xDE00";  // 5 units, 10 bytes
  const WideString cipher = AESEncryptWide(kKey128, text, 128);
  ASSERT_EQ(cipher.size(), 8u);
  const std::string asBytes(reinterpret_cast<const char*>(cipher.data()), 16);
  EXPECT_EQ(RawTwice(kKey128, asBytes, false), "Z\0\xE9\0\x60\x4F\x3D\xD8\x00\xDE\0\0\x0A\0\0\0"s);
  EXPECT_EQ(AESDecryptWideBuffer(kKey128, cipher.data(), 16, 128), text);
  // The byte variant reads the same file as the bytes of the units.
  EXPECT_EQ(AESDecryptBytes(kKey128, asBytes, 128), "Z\0\xE9\0\x60\x4F\x3D\xD8\x00\xDE"s);
}

TEST(AESTest, FilesThatDoNotDecryptRaiseAssertionErrors) {
  const std::string good = AESEncryptBytes(kKey128, "hello", 128);
  auto withTrailer = [](uint32_t stored) {
    std::string laidOut(28, 'p');
    laidOut += std::string(reinterpret_cast<const char*>(&stored), 4);
    return RawTwice(kKey128, laidOut, true);
  };
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"17 bytes", good + "x"},
      {"15 bytes", good.substr(0, 15)},
      {"stored length 0", withTrailer(0)},
      {"stored length equal to the size", withTrailer(32)},
      {"stored length beyond the size", withTrailer(0xFFFFFFFF)},
  };
  for (const auto& [what, file] : cases) {
    try {
      AESDecryptBytes(kKey128, file, 128);
      ADD_FAILURE() << what;
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(e.Message(), u"Internal error, please contact us: Assertion failure") << what;
    }
    EXPECT_THROW(AESDecryptWideBuffer(kKey128, file.data(), file.size(), 128), EAssertionFailed)
        << what;
  }
  // A stored length below the size is taken even where it reaches into the trailer.
  EXPECT_EQ(AESDecryptBytes(kKey128, withTrailer(31), 128).size(), 31u);
}

TEST(AESTest, TooLargeStoredLengthIsTracedInTheExceptionLog) {
  test::TempDir dir;
  auto folders = std::make_unique<platform::TFixedSystemFolders>();
  folders->FModuleFileName = dir.Dir() + "libAddin.so";
  folders->FModuleIsLibrary = true;
  folders->FTemp = dir.Dir();
  TScopedProcessObject<platform::ISystemFolders> lent(platform::ProcessSystemFolders,
                                                      std::move(folders));
  ExceptionLogStart();
  auto logText = [&] {
    const auto path = dir.Path() / "libAddin_ExLog.log";
    return std::filesystem::exists(path) ? test::ReadFileBytes(path) : std::string();
  };
  std::string laidOut(28, 'p');
  laidOut += "\x28\0\0\0"s;  // 40, beyond the 32 bytes
  const std::string file = RawTwice(kKey128, laidOut, true);

  EXPECT_THROW(AESDecryptBytes(kKey128, file, 128), EAssertionFailed);
  const std::string log = logText();
  const size_t at = log.find("\r\nException: ResLen:40, DatLen:32\r\n");
  EXPECT_NE(at, std::string::npos) << log;
  // The failed check that follows is logged after it.
  EXPECT_NE(log.find("EAssertionFailed: Internal error", at), std::string::npos) << log;
  // The buffer reader and the builds that never traced it write no such entry.
  EXPECT_THROW(AESDecryptWideBuffer(kKey128, file.data(), file.size(), 128), EAssertionFailed);
  SetBuildProfile(TBuildProfile::bpWebHost);
  EXPECT_THROW(AESDecryptBytes(kKey128, file, 128), EAssertionFailed);
  SetBuildProfile(TBuildProfile::bpWordAddinX64);
  const std::string after = logText();
  EXPECT_EQ(after.find("ResLen", at + 20), std::string::npos) << after;

  ExceptionLogStop();
}

}  // namespace
}  // namespace qz

#include "foundation/encoding/QZXCrypters.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <string>

#include "foundation/encoding/AES.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/encoding/QZXIconv.h"
#include "testsupport/TestSupport.h"

namespace qz {
namespace {

// The key this build was configured with, read independently of the library's own reading.
std::array<uint8_t, 16> BuildKey() {
  const std::string hex = QZ_TEST_DATA_KEY_HEX;
  std::array<uint8_t, 16> key{};
  for (size_t i = 0; i < key.size(); ++i) {
    key[i] = static_cast<uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
  }
  return key;
}

TEST(QZXCryptersTest, UseTheBuildKeyWithAes128) {
  const auto key = BuildKey();
  const std::string plain = "<a>twenty bytes</a>!";
  const std::string file = EncryptBytes(plain);
  EXPECT_EQ(file, AESEncryptBytes(key.data(), plain, 128));
  EXPECT_EQ(DecryptBytes(file), plain);

  const WideString text = u"\x4F60\x597D, world";
  const WideString wide = EncryptWide(text);
  EXPECT_EQ(wide, AESEncryptWide(key.data(), text, 128));
  EXPECT_EQ(DecryptWideBuffer(wide.data(), wide.size()), text);
  EXPECT_EQ(DecryptWideBuffer(nullptr, 8), u"");
}

TEST(QZXCryptersTest, WideFileWhoseCipherBeginsWithZeroBytesStillDecrypts) {
  // Choose the first plaintext block so that its double encipherment begins with two zero
  // bytes: decipher such a block twice.
  const auto key = BuildKey();
  unsigned char block[16] = {0,   0,   'c', 'i', 'p', 'h', 'e', 'r',
                             ' ', 'b', 'l', 'o', 'c', 'k', 1,   2};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key.data(), nullptr);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  int n = 0;
  EVP_DecryptUpdate(ctx, block, &n, block, 16);
  EVP_DecryptUpdate(ctx, block, &n, block, 16);
  EVP_CIPHER_CTX_free(ctx);
  const WideString text(reinterpret_cast<const WideChar*>(block), 8);

  test::TempDir dir;
  const WideString name = UTF8ToWide((dir.Path() / "zero.dat").string());
  ASSERT_TRUE(SaveWideFile(name, text, true));
  const std::string file = test::ReadFileBytes(dir.Path() / "zero.dat");
  ASSERT_EQ(file.substr(0, 2), std::string(2, '\0'));
  WideString back;
  ASSERT_TRUE(LoadWideFile(name, back, true));
  EXPECT_EQ(back, text);
}

}  // namespace
}  // namespace qz

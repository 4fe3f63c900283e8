// Small pieces that several benchmark programs share.
#pragma once

#include <openssl/evp.h>

#include <string>

#include "foundation/files/QZXFileUtils.h"
#include "testsupport/TestSupport.h"

namespace qz::bench {

// A scratch folder for the files of a benchmark, removed with them at the end.
class ScratchDir : public test::TempDir {
 public:
  WideString File(const char* name) const { return SysPathToWide((Path() / name).string()); }
};

// OpenSSL's AES-128-ECB deciphering every block of a buffer twice in place, as the data-file
// scheme requires: the raw cost of the cipher, beside which our layers are measured. The key's
// value does not change the cost.
class RawDoubleEcb {
 public:
  RawDoubleEcb() : FCtx(EVP_CIPHER_CTX_new()) {}
  ~RawDoubleEcb() { EVP_CIPHER_CTX_free(FCtx); }
  RawDoubleEcb(const RawDoubleEcb&) = delete;
  RawDoubleEcb& operator=(const RawDoubleEcb&) = delete;

  void Decrypt(std::string& buffer) {
    static const unsigned char key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    auto* p = reinterpret_cast<unsigned char*>(buffer.data());
    const int n = static_cast<int>(buffer.size());
    for (int pass = 0; pass < 2; ++pass) {
      int out = 0;
      EVP_DecryptInit_ex(FCtx, EVP_aes_128_ecb(), nullptr, key, nullptr);
      EVP_CIPHER_CTX_set_padding(FCtx, 0);
      EVP_DecryptUpdate(FCtx, p, &out, p, n);
    }
  }

 private:
  EVP_CIPHER_CTX* FCtx;
};

}  // namespace qz::bench

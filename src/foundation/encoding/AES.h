// The block scheme of the encrypted data files around AES (FIPS-197, from OpenSSL's libcrypto).
//
// A plaintext P of L bytes (L > 0) is laid out in a buffer of S bytes, S being the smallest
// multiple of 16 that is at least L + 4: P at offset 0, zero bytes up to S - 4, and L as a 32-bit
// little-endian integer in the last four bytes. Each 16-byte block is enciphered on its own (no
// chaining, no initialisation vector) and then enciphered again with the same key. An empty
// plaintext is an empty ciphertext. The main application reads and writes the same scheme.
//
// KeyBits is 128, 192 or 256; any other length leaves every result empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/QZXBase.h"

namespace qz {

RawByteString AESEncryptBytes(const uint8_t* key, std::string_view source, int keyBits);
// The enciphered bytes of the text's UTF-16LE units, carried as S / 2 UTF-16 units.
WideString AESEncryptWide(const uint8_t* key, WideStringView source, int keyBits);

// Deciphering raises EAssertionFailed when the size is not a multiple of 16, or when the stored
// length is 0 or not below the size. A stored length that is too large is also written to the
// exception log (its "ResLen" entry), except in the builds that never did so.
RawByteString AESDecryptBytes(const uint8_t* key, std::string_view source, int keyBits);
// Deciphers Size bytes and answers the plaintext as L / 2 UTF-16 units. A nil Source or a Size of
// 0 gives empty text.
WideString AESDecryptWideBuffer(const uint8_t* key, const void* source, size_t size, int keyBits);

}  // namespace qz

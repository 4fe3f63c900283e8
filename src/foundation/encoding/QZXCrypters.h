// The four entry points through which the system encrypts and decrypts its data files: AES-128
// in the data-file scheme (see AES.h) under the data-file key that the build supplies.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/QZXBase.h"

namespace qz {

RawByteString EncryptBytes(std::string_view plain);
// The enciphered bytes of the text's UTF-16LE units, carried as UTF-16 units.
WideString EncryptWide(WideStringView plain);
// Raise EAssertionFailed when the cipher text is not a data file (see AESDecryptBytes).
RawByteString DecryptBytes(std::string_view cipher);
// Count UTF-16 units, that is Count x 2 bytes, of cipher text at Cipher.
WideString DecryptWideBuffer(const void* cipher, size_t count);

}  // namespace qz

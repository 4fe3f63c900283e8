// Loading and saving a 10 MB encrypted data file, beside the raw cost of the cipher over the same
// bytes, so that the overhead of the file and text layers shows as a ratio.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchSupport.h"
#include "foundation/encoding/QZXCrypters.h"
#include "foundation/encoding/QZXIOUtils.h"
#include "foundation/encoding/QZXIconv.h"

namespace {

constexpr size_t kSize = 10 * 1024 * 1024;

// An XML-like text with some non-ASCII content, of about kSize bytes in UTF-8.
qz::WideString SampleText() {
  qz::WideString text = u"<References>";
  for (int i = 0; qz::WideToUTF8(text).size() < kSize; ++i) {
    for (int k = 0; k < 256; ++k) {
      text += u"<Item Id=\"" + qz::IntToStr(i * 256 + k) +
              u"\"><Title>A study of caf\xE9 culture \x7814\x7A76</Title></Item>";
    }
  }
  return text + u"</References>";
}

struct Fixture {
  qz::bench::ScratchDir dir;
  qz::WideString text = SampleText();
  qz::RawByteString utf8 = qz::WideToUTF8(text);
  qz::WideString name = dir.File("data.dat");
  qz::WideString textName = dir.File("text.txt");
  Fixture() {
    qz::SaveUTF8File(name, text, true);
    qz::SaveUTF8File(textName, text, false);
  }
};

Fixture& Data() {
  static Fixture fixture;
  return fixture;
}

void BM_RawDoubleEcb(benchmark::State& state) {
  const std::string cipher = qz::EncryptBytes(Data().utf8);
  qz::bench::RawDoubleEcb ecb;
  std::string buffer = cipher;
  for (auto _ : state) {
    buffer = cipher;
    ecb.Decrypt(buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * cipher.size()));
}

void BM_DecryptBytes(benchmark::State& state) {
  const std::string cipher = qz::EncryptBytes(Data().utf8);
  for (auto _ : state) benchmark::DoNotOptimize(qz::DecryptBytes(cipher));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * cipher.size()));
}

void BM_UTF8ToWide(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(qz::UTF8ToWide(Data().utf8));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().utf8.size()));
}

void BM_LoadUTF8File(benchmark::State& state) {
  qz::WideString text;
  for (auto _ : state) qz::LoadUTF8File(Data().name, text, true);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().utf8.size()));
}

void BM_SaveUTF8File(benchmark::State& state) {
  for (auto _ : state) qz::SaveUTF8File(Data().name, Data().text, true);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().utf8.size()));
}

void BM_LoadTextFile(benchmark::State& state) {
  qz::WideString text;
  for (auto _ : state) qz::LoadTextFile(Data().textName, text);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().utf8.size()));
}

BENCHMARK(BM_RawDoubleEcb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecryptBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UTF8ToWide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadUTF8File)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveUTF8File)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTextFile)->Unit(benchmark::kMillisecond);

}  // namespace

// Reading a fuzzer's bytes as the choices of a test: small numbers, picks from a list,
// texts. Past the end every read gives zero, so each input decodes to one run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace gp::fuzz {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : p_(data), n_(size) {}

  bool empty() const { return i_ >= n_; }
  uint8_t byte() { return i_ < n_ ? p_[i_++] : 0; }
  uint16_t u16() { return uint16_t(byte() | byte() << 8); }
  uint32_t u32() { return uint32_t(u16()) | uint32_t(u16()) << 16; }
  uint64_t u64() { return uint64_t(u32()) | uint64_t(u32()) << 32; }
  // 0 .. n-1 (0 when n is 0).
  size_t below(size_t n) { return n ? u32() % n : 0; }
  bool chance(unsigned percent) { return byte() % 100 < percent; }
  double real() {
    uint64_t bits = u64();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  template <class T>
  const T& pick(const std::vector<T>& from) { return from[below(from.size())]; }

  // Up to `max` UTF-16 units taken two bytes at a time (lone surrogates included).
  std::u16string units(size_t max) {
    std::u16string s;
    for (size_t k = below(max + 1); k > 0 && !empty(); --k) s += char16_t(u16());
    return s;
  }
  // The rest of the input as bytes.
  std::string_view rest() {
    std::string_view r(reinterpret_cast<const char*>(p_ + i_), n_ - i_);
    i_ = n_;
    return r;
  }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t i_ = 0;
};

// A folder of our own for the run's files, removed at exit.
const std::string& scratchFolder();

}  // namespace gp::fuzz

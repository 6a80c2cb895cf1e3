// PNG writing (png_file.h): signature, IHDR, one IDAT of stored deflate blocks, IEND.
#include "png_file.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <string>

namespace gp::cli {

namespace {

// Table-driven CRC-32, low bit first. Because the value is inverted on entry and exit, passing an
// earlier result as `crc` continues that checksum over further bytes.
uint32_t crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

// Appends one chunk: length, four-character type, data, CRC. The length counts the data alone,
// while the CRC covers type and data, so `start` is taken after the length is written.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  be32(out, uint32_t(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  be32(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace

bool writePng(const std::filesystem::path& path, int width, int height, const std::vector<uint32_t>& pixels) {
  // Checked before the file is opened, so a bad size leaves an existing file untouched. Surplus
  // pixels are ignored.
  if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height)) return false;
  // The raw image: each row a filter byte (0, none) and its RGB triples.
  std::vector<uint8_t> raw;
  raw.reserve(size_t(height) * (size_t(width) * 3 + 1));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
      raw.push_back(uint8_t(p >> 16));
      raw.push_back(uint8_t(p >> 8));
      raw.push_back(uint8_t(p));
    }
  }
  // zlib: header, stored blocks of at most 65535 bytes, Adler-32 of the raw data.
  std::vector<uint8_t> z{0x78, 0x01};
  // A 200 by 200 image has 200 * 601 = 120200 raw bytes, giving blocks of 65535 and 54665.
  for (size_t at = 0; at < raw.size() || at == 0;) {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    const bool last = at + n == raw.size();
    // Bit 0 marks the final block; the zero bits above it select a stored block and pad to the
    // byte boundary.
    z.push_back(last ? 1 : 0);
    // The length goes low byte first, then its complement: 65535 is written FF FF 00 00.
    z.push_back(uint8_t(n));
    z.push_back(uint8_t(n >> 8));
    z.push_back(uint8_t(~n));
    z.push_back(uint8_t(~n >> 8));
    z.insert(z.end(), raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + n));
    at += n;
    if (last) break;
  }
  // Reducing at each step keeps both sums below 65521, so each fits its 16-bit half of the
  // big-endian checksum.
  uint32_t a = 1, b = 0;
  for (uint8_t c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  be32(z, (b << 16) | a);

  std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  be32(ihdr, uint32_t(width));
  be32(ihdr, uint32_t(height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter choice, no interlace
  chunk(out, "IHDR", ihdr);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  return bool(f);
}

}  // namespace gp::cli

// A PNG file of our own making: 8-bit RGB rows in zlib's stored (uncompressed) deflate
// blocks, so no compression library is needed. Large, but exact and simple; the reader
// in the tests is any PNG decoder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

namespace gp::cli {

// `pixels` are 0x00RRGGBB, row by row from the top. False when the file cannot be written.
bool writePng(const std::filesystem::path& path, int width, int height, const std::vector<uint32_t>& pixels);

}  // namespace gp::cli

#pragma once
// Whole files as bytes, for tests that look at what was written.
#include <filesystem>
#include <string>
#include <string_view>

namespace testing_support {

// The bytes of a file ("" when it cannot be read).
std::string file_bytes(const std::filesystem::path& path);
// Writes `bytes` as the whole file.
void write_bytes(const std::filesystem::path& path, std::string_view bytes);

}  // namespace testing_support

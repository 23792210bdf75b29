#pragma once
// Content types of the static files, by file-name extension.
#include <filesystem>
#include <string_view>

namespace server {

// The type for a file name; unknown extensions are sent as raw bytes.
std::string_view content_type_for(const std::filesystem::path& file);

}  // namespace server

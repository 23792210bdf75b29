/*
 * Reads and writes whole files in binary mode, so GBK bytes and CRLF endings pass through
 * unchanged; a file that cannot be opened reads as "".
 */
#include "support/file_bytes.h"

#include <fstream>
#include <sstream>

namespace testing_support {

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace testing_support

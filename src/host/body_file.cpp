/*
 * Owns a file holding a posted body. It deletes the file on destruction and reads its size and
 * byte ranges on demand, reporting failures as empty results.
 */
#include "host/body_file.h"

#include <fstream>

namespace host {

BodyFile::~BodyFile() {
    std::error_code ec;
    // The error_code overload keeps a missing file from throwing out of the destructor.
    std::filesystem::remove(path_, ec);
}

std::uint64_t BodyFile::size() const {
    std::error_code ec;
    const auto n = std::filesystem::file_size(path_, ec);
    return ec ? 0 : n;
}

std::string BodyFile::read(std::uint64_t offset, std::size_t n) const {
    std::ifstream in(path_, std::ios::binary);
    if (!in || !in.seekg(static_cast<std::streamoff>(offset))) return {};
    std::string out(n, '\0');
    in.read(out.data(), static_cast<std::streamsize>(n));
    // Trimmed to what was actually read, so a read running past the end returns the shorter tail.
    out.resize(static_cast<std::size_t>(in.gcount()));
    return out;
}

}  // namespace host

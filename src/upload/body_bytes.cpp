/*
 * Builds a BodyBytes that presents a request body as one string_view. from_request maps the
 * server's spooled body file read-only when the request has one, and otherwise reads the whole
 * body into text_. The object owns the mapping and holds file_ beside it. Moves hand both over and
 * null the source, and release unmaps and drops file_ on destruction and before a move-assign
 * overwrites them.
 */
#include "upload/body_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace orvane::upload {

namespace {
// Maps the whole file read-only; false when it cannot be opened or mapped.
bool map_file(const std::filesystem::path& path, const char*& data, std::size_t& size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // An empty file is never mapped (mmap refuses a zero length), so ok stays false and the view
    // stays empty.
    bool ok = ::fstat(fd, &st) == 0 && st.st_size > 0;
    if (ok) {
        void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        ok = p != MAP_FAILED;
        if (ok) {
            data = static_cast<const char*>(p);
            size = static_cast<std::size_t>(st.st_size);
        }
    }
    ::close(fd);
    return ok;
}
}  // namespace

BodyBytes BodyBytes::from_request(host::Request& request) {
    BodyBytes body;
    if (const auto& file = request.raw().body_file) {
        // When mapping fails the body stays empty: there is no fallback to BinaryRead, and file_
        // is set only together with a mapping.
        if (map_file(file->path(), body.map_, body.map_size_)) body.file_ = file;
        return body;
    }
    const long total = request.TotalBytes();
    if (total > 0) body.text_ = std::move(request.BinaryRead(total).data);
    return body;
}

BodyBytes BodyBytes::from_text(std::string text) {
    BodyBytes body;
    body.text_ = std::move(text);
    return body;
}

BodyBytes::~BodyBytes() { release(); }

BodyBytes::BodyBytes(BodyBytes&& other) noexcept { *this = std::move(other); }

BodyBytes& BodyBytes::operator=(BodyBytes&& other) noexcept {
    if (this == &other) return *this;
    release();
    text_ = std::move(other.text_);
    file_ = std::move(other.file_);
    map_ = std::exchange(other.map_, nullptr);
    map_size_ = std::exchange(other.map_size_, 0);
    return *this;
}

std::string_view BodyBytes::view() const {
    if (map_) return {map_, map_size_};
    return text_;
}

void BodyBytes::release() noexcept {
    if (map_) ::munmap(const_cast<char*>(map_), map_size_);
    map_ = nullptr;
    map_size_ = 0;
    file_.reset();
}

}  // namespace orvane::upload

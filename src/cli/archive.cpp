/*
 * Writes and reads gzip-compressed tar archives through zlib, hashing each member with libsodium's
 * SHA-256. ArchiveWriter streams each header, the member's bytes and zero padding to 512 bytes
 * into a hidden temporary file in the target's folder. finish() adds the end blocks, syncs the
 * file to disk and renames it into place. ArchiveReader is driven by next() and read(). next()
 * skips what was left unread of the previous member, folds pax records into the header after them,
 * and checks each header. read() streams the current member. left_ and padding_ carry the position
 * between the two calls.
 */
#include "cli/archive.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>

#include "host/crypto.h"

namespace orvane::cli {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBlock = 512;
constexpr std::size_t kChunk = 1 << 20;
constexpr std::uintmax_t kLargestOctalSize = 077777777777ull;  // 11 octal digits

gzFile as_gz(void* gz) { return static_cast<gzFile>(gz); }

// "NN key=value\n", NN counting the whole record.
std::string pax_record(std::string_view key, std::string_view value) {
    // The decimal length counts its own digits, so lengths are tried until they agree. Example:
    // key "path" with a 10-byte value gives rest 17. A length of 18 needs two digits, making 19,
    // and 19 is stable, so the record is "19 path=...\n".
    const std::size_t rest = 1 + key.size() + 1 + value.size() + 1;
    std::size_t length = rest + 1;
    while (std::to_string(length).size() + rest != length) ++length;
    return std::to_string(length) + " " + std::string(key) + "=" + std::string(value) + "\n";
}

void octal(char* field, std::size_t width, std::uintmax_t value) {
    // width - 1 digits and a NUL
    for (std::size_t i = width - 1; i-- > 0; value >>= 3) field[i] = static_cast<char>('0' + (value & 7));
    field[width - 1] = '\0';
}

std::optional<std::uintmax_t> parse_octal(const char* field, std::size_t width) {
    std::size_t i = 0;
    while (i < width && field[i] == ' ') ++i;
    // Leading spaces are skipped and at least one digit is required. Trailing spaces or NULs end
    // the field, and any other byte rejects it. A value that would overflow on the next shift
    // yields nothing.
    if (i == width || field[i] < '0' || field[i] > '7') return std::nullopt;
    std::uintmax_t value = 0;
    for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) {
        if (value > (UINTMAX_MAX >> 3)) return std::nullopt;
        value = value << 3 | static_cast<std::uintmax_t>(field[i] - '0');
    }
    for (; i < width; ++i)
        if (field[i] != ' ' && field[i] != '\0') return std::nullopt;
    return value;
}

unsigned header_sum(const std::array<char, kBlock>& block) {
    unsigned sum = 0;
    // The 8-byte checksum field is counted as eight spaces, as tar requires. So the sum can be
    // computed before that field is filled and checked after it is.
    for (std::size_t i = 0; i < kBlock; ++i) sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(block[i]);
    return sum;
}

std::string field_text(const char* field, std::size_t width) { return std::string(field, strnlen(field, width)); }

}  // namespace

bool safe_member_name(std::string_view name) {
    // Example: "a/b" passes. "a//b", "./a" and "a/../b" are refused for an empty, "." or ".."
    // part, and "a/" is refused by the end check.
    if (name.empty() || name.size() > 4096 || name.front() == '/' || name.back() == '/') return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '\\') return false;
    std::size_t start = 0;
    for (;;) {
        const auto slash = name.find('/', start);
        const auto part = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

Sha256::Sha256() { crypto_hash_sha256_init(&state_); }

void Sha256::add(std::string_view bytes) {
    crypto_hash_sha256_update(&state_, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string Sha256::hex() {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state_, digest);
    char text[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(text, sizeof text, digest, sizeof digest);
    return text;
}

// --- writing ---------------------------------------------------------------

ArchiveWriter::ArchiveWriter(fs::path file) : file_(std::move(file)) {
    // The random suffix and O_EXCL create a new file and never take over an existing one. The
    // leading dot hides the file from plain listings, and the shared folder lets finish() rename
    // it.
    const std::string stem = "." + file_.filename().string() + ".part-" + host::random_hex(4);
    temporary_ = file_.parent_path() / stem;
    const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw ArchiveError("cannot create " + temporary_.string() + ": " + std::strerror(errno));
    // The "wb6" mode asks for compression level 6. On success, zlib owns the descriptor and
    // gzclose closes it, so it is closed by hand only on failure.
    gz_ = gzdopen(fd, "wb6");
    if (!gz_) {
        ::close(fd);
        fs::remove(temporary_);
        throw ArchiveError("cannot start compressing " + temporary_.string());
    }
    gzbuffer(as_gz(gz_), 256 << 10);
}

ArchiveWriter::~ArchiveWriter() {
    if (gz_) gzclose(as_gz(gz_));
    // If finish() did not run to the end, the partial file is removed, and any error is ignored so
    // the destructor does not throw.
    if (!finished_) {
        std::error_code ignored;
        fs::remove(temporary_, ignored);
    }
}

void ArchiveWriter::write(std::string_view bytes) {
    while (!bytes.empty()) {
        // gzwrite takes an unsigned length and returns an int, so bytes are fed in pieces of at
        // most 1 MiB.
        const auto piece = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), kChunk));
        if (gzwrite(as_gz(gz_), bytes.data(), piece) != static_cast<int>(piece)) {
            int code = 0;
            const char* message = gzerror(as_gz(gz_), &code);
            throw ArchiveError("cannot write " + temporary_.string() + ": " +
                               (code == Z_ERRNO ? std::strerror(errno) : message));
        }
        bytes.remove_prefix(piece);
    }
}

void ArchiveWriter::pad(std::uintmax_t size) {
    static const char zeros[kBlock] = {};
    // Example: a 1000-byte member ends 488 bytes into its last block, so 24 zeros follow. A size
    // that is a multiple of 512 gets no padding.
    if (const auto rest = size % kBlock) write({zeros, kBlock - rest});
}

void ArchiveWriter::header(const std::string& name, char type, std::uintmax_t size, std::time_t modified,
                           unsigned mode) {
    std::array<char, kBlock> block{};
    std::string short_name = name, prefix;
    if (name.size() > 100) {
        // ustar splits a longer name at a "/" into prefix and name.
        short_name.clear();
        // The first "/" that leaves a prefix of at most 155 bytes and a non-empty remainder of at
        // most 100 bytes is used.
        for (auto slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
            if (slash <= 155 && name.size() - slash - 1 <= 100 && slash + 1 < name.size()) {
                prefix = name.substr(0, slash);
                short_name = name.substr(slash + 1);
                break;
            }
    }
    std::string pax;
    // No split fits, so the full name goes into a pax path record. The ustar field keeps only the
    // first 100 bytes.
    if (short_name.empty()) {
        pax += pax_record("path", name);
        short_name = name.substr(0, 100);
        prefix.clear();
    }
    if (size > kLargestOctalSize) pax += pax_record("size", std::to_string(size));
    if (!pax.empty()) {
        // The pax member comes first under its own header. Its name is short and its size fits the
        // field, so this recursive call adds no further pax member.
        header("././@PaxHeader", 'x', pax.size(), modified, 0644);
        write(pax);
        pad(pax.size());
    }
    std::memcpy(block.data(), short_name.data(), std::min<std::size_t>(short_name.size(), 100));
    octal(&block[100], 8, mode);
    octal(&block[108], 8, 0);
    octal(&block[116], 8, 0);
    // A size too large for the field is stored as 0, and the real size travels in the pax record.
    // Negative times are clamped to 0.
    octal(&block[124], 12, size > kLargestOctalSize ? 0 : size);
    octal(&block[136], 12, static_cast<std::uintmax_t>(std::max<std::time_t>(modified, 0)));
    block[156] = type;
    std::memcpy(&block[257], "ustar", 6);
    std::memcpy(&block[263], "00", 2);
    std::memcpy(&block[345], prefix.data(), std::min<std::size_t>(prefix.size(), 155));
    // Six digits, a NUL and the space set next fill the 8-byte field. header_sum already counts
    // that field as spaces, so writing it leaves the sum unchanged.
    octal(&block[148], 7, header_sum(block));
    block[155] = ' ';
    write({block.data(), block.size()});
}

void ArchiveWriter::add_folder(const std::string& name, std::time_t modified) {
    if (!safe_member_name(name)) throw ArchiveError("not a member name: " + name);
    header(name + "/", '5', 0, modified, 0755);
}

std::string ArchiveWriter::add_file(const std::string& name, const fs::path& from,
                                    const std::function<void(std::uintmax_t)>& progress) {
    if (!safe_member_name(name)) throw ArchiveError("not a member name: " + name);
    std::ifstream in(from, std::ios::binary);
    if (!in) throw ArchiveError("cannot read " + from.string());
    std::error_code error;
    const auto size = fs::file_size(from, error);
    if (error) throw ArchiveError("cannot read " + from.string() + ": " + error.message());
    const auto modified = fs::last_write_time(from, error);
    const auto seconds =
        error ? std::time(nullptr) : std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(modified));
    header(name, '0', size, seconds, 0644);
    Sha256 sum;
    std::string buffer(kChunk, '\0');
    std::uintmax_t done = 0;
    // Exactly the size the header promised is copied, so a short read is an error rather than a
    // shorter member. `progress` receives each piece's byte count, not a running total.
    while (done < size) {
        const auto want = static_cast<std::streamsize>(std::min<std::uintmax_t>(kChunk, size - done));
        in.read(buffer.data(), want);
        if (in.gcount() != want) throw ArchiveError(from.string() + " changed while it was read; try again");
        const std::string_view piece(buffer.data(), static_cast<std::size_t>(want));
        sum.add(piece);
        write(piece);
        done += static_cast<std::uintmax_t>(want);
        if (progress) progress(static_cast<std::uintmax_t>(want));
    }
    pad(size);
    return sum.hex();
}

std::string ArchiveWriter::add_bytes(const std::string& name, std::string_view bytes, std::time_t modified) {
    if (!safe_member_name(name)) throw ArchiveError("not a member name: " + name);
    header(name, '0', bytes.size(), modified, 0644);
    write(bytes);
    pad(bytes.size());
    Sha256 sum;
    sum.add(bytes);
    return sum.hex();
}

void ArchiveWriter::finish() {
    static const char zeros[kBlock * 2] = {};
    write({zeros, sizeof zeros});
    // gzclose flushes and closes the file. gz_ is cleared before any throw so the destructor does
    // not close it again. A failure leaves finished_ false, so the destructor removes the
    // temporary file.
    const int closed = gzclose(as_gz(gz_));
    gz_ = nullptr;
    if (closed != Z_OK) throw ArchiveError("cannot finish " + temporary_.string());
    // On disk before it takes the final name.
    const int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!synced) throw ArchiveError("cannot write " + temporary_.string() + " to disk");
    std::error_code error;
    // The temporary file sits in the target's folder, so the rename stays on one file system and
    // replaces any older archive of that name.
    fs::rename(temporary_, file_, error);
    if (error) throw ArchiveError("cannot rename the archive to " + file_.string() + ": " + error.message());
    finished_ = true;
}

// --- reading ---------------------------------------------------------------

ArchiveReader::ArchiveReader(const fs::path& file) : file_(file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw ArchiveError("cannot open " + file.string() + ": " + std::strerror(errno));
    gz_ = gzdopen(fd, "rb");
    if (!gz_) {
        ::close(fd);
        throw ArchiveError("cannot read " + file.string());
    }
    gzbuffer(as_gz(gz_), 256 << 10);
    // gzdirect is true when the data has no gzip header and zlib would pass the bytes through
    // unchanged.
    if (gzdirect(as_gz(gz_))) {
        gzclose(as_gz(gz_));
        gz_ = nullptr;
        throw ArchiveError(file.string() + " is not a backup archive (not gzip-compressed)");
    }
}

ArchiveReader::~ArchiveReader() {
    if (gz_) gzclose(as_gz(gz_));
}

std::size_t ArchiveReader::raw_read(char* to, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const auto piece = static_cast<unsigned>(std::min<std::size_t>(size - got, kChunk));
        const int n = gzread(as_gz(gz_), to + got, piece);
        int code = Z_OK;
        const char* message = gzerror(as_gz(gz_), &code);
        // zlib reports a cut-off stream as Z_BUF_ERROR; any other error keeps zlib's own message.
        // A clean end returns fewer bytes than asked, and read_exactly treats that as damage.
        if (n < 0 || code != Z_OK)
            throw ArchiveError(file_.string() + " is damaged: " +
                               (code == Z_BUF_ERROR ? std::string("it ends too early") : std::string(message)));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

void ArchiveReader::read_exactly(char* to, std::size_t size) {
    if (raw_read(to, size) != size) throw ArchiveError(file_.string() + " is damaged: it ends too early");
}

void ArchiveReader::skip_rest() {
    std::string buffer(kChunk, '\0');
    // Discards what read() left of the current member, plus its padding, so the stream stands at
    // the next header.
    for (std::uintmax_t rest = left_ + padding_; rest > 0;) {
        const auto piece = static_cast<std::size_t>(std::min<std::uintmax_t>(rest, kChunk));
        read_exactly(buffer.data(), piece);
        rest -= piece;
    }
    left_ = padding_ = 0;
}

std::optional<ArchiveReader::Member> ArchiveReader::next() {
    if (ended_) return std::nullopt;
    skip_rest();
    std::optional<std::string> long_name;
    std::optional<std::uintmax_t> long_size;
    for (;;) {
        std::array<char, kBlock> block{};
        read_exactly(block.data(), kBlock);
        // One zero block is enough to end. The loop below reads to the end of the stream, which
        // also makes zlib verify the gzip trailer.
        if (std::all_of(block.begin(), block.end(), [](char c) { return c == 0; })) {
            // The end: whatever follows must be zeros, and the stream whole.
            ended_ = true;
            std::string rest(kChunk, '\0');
            for (std::size_t n; (n = raw_read(rest.data(), rest.size())) > 0;)
                if (std::any_of(rest.begin(), rest.begin() + static_cast<long>(n), [](char c) { return c != 0; }))
                    throw ArchiveError(file_.string() + " is damaged: data after the end of the archive");
            if (long_name || long_size) throw ArchiveError(file_.string() + " is damaged: it ends in a header");
            return std::nullopt;
        }
        const auto sum = parse_octal(&block[148], 8);
        // Only the five letters of "ustar" are compared, so both the NUL-ended and the space-ended
        // magic pass.
        if (!sum || *sum != header_sum(block) || std::memcmp(&block[257], "ustar", 5) != 0)
            throw ArchiveError(file_.string() + " is damaged: a member header does not check out");
        const auto size = parse_octal(&block[124], 12);
        if (!size) throw ArchiveError(file_.string() + " is damaged: a member size is unreadable");
        const char type = block[156];
        if (type == 'x') {
            // Records are read whole, so their size is capped at 1 MiB. Their padding is skipped
            // here because left_ is not set for this member.
            if (*size > (1 << 20)) throw ArchiveError(file_.string() + ": an extended header is too large");
            std::string records(static_cast<std::size_t>(*size), '\0');
            read_exactly(records.data(), records.size());
            if (const auto rest = *size % kBlock) {
                std::array<char, kBlock> skip{};
                read_exactly(skip.data(), kBlock - rest);
            }
            for (std::size_t at = 0; at < records.size();) {
                const auto space = records.find(' ', at);
                std::size_t length = 0;
                try {
                    // A length that is not a number leaves length at 0, which the check below
                    // rejects.
                    length = std::stoul(records.substr(at, space - at));
                } catch (...) {
                }
                if (space == std::string::npos || length == 0 || at + length > records.size() ||
                    records[at + length - 1] != '\n')
                    throw ArchiveError(file_.string() + " is damaged: an extended header is unreadable");
                // Example: for "19 path=abcdefghij\n", the space is at 2 and the length is 19. The
                // record is the 15 bytes from 3, "path=abcdefghij", without the newline.
                const std::string record = records.substr(space + 1, at + length - space - 2);
                const auto eq = record.find('=');
                const std::string key = record.substr(0, eq),
                                  value = eq == std::string::npos ? "" : record.substr(eq + 1);
                if (key == "path") long_name = value;
                if (key == "size") {
                    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos ||
                        value.size() > 19)
                        throw ArchiveError(file_.string() + " is damaged: an extended size is unreadable");
                    long_size = std::stoull(value);
                }
                at += length;
            }
            // The records apply to the next ordinary header. A later record for the same key
            // replaces an earlier one.
            continue;
        }
        std::string name = long_name ? *long_name : [&] {
            const std::string prefix = field_text(&block[345], 155), base = field_text(&block[0], 100);
            return prefix.empty() ? base : prefix + "/" + base;
        }();
        Member member;
        // A pax size overrides the header's size, which is 0 when the writer found the size too
        // large for the field.
        member.size = long_size.value_or(*size);
        if (type == '5') {
            member.folder = true;
            while (!name.empty() && name.back() == '/') name.pop_back();
            member.size = 0;
        } else if (type != '0' && type != '\0') {
            throw ArchiveError(file_.string() + ": member " + name +
                               " is a link or a special file; a backup holds only files and folders");
        }
        if (!safe_member_name(name))
            throw ArchiveError(file_.string() + ": member name \"" + name + "\" would leave the site folder");
        member.name = std::move(name);
        // These values let read() stream the contents and let skip_rest() skip what remains,
        // including the padding.
        left_ = member.size;
        padding_ = member.size % kBlock ? kBlock - member.size % kBlock : 0;
        return member;
    }
}

std::string ArchiveReader::read(const std::function<void(std::string_view)>& sink) {
    Sha256 sum;
    std::string buffer(static_cast<std::size_t>(std::min<std::uintmax_t>(kChunk, std::max<std::uintmax_t>(left_, 1))),
                       '\0');
    while (left_ > 0) {
        const auto piece = static_cast<std::size_t>(std::min<std::uintmax_t>(left_, buffer.size()));
        read_exactly(buffer.data(), piece);
        left_ -= piece;
        const std::string_view bytes(buffer.data(), piece);
        sum.add(bytes);
        if (sink) sink(bytes);
    }
    // If the contents were already read, or the member is a folder, the result is the hash of no
    // bytes.
    return sum.hex();
}

}  // namespace orvane::cli

// Parsing a large upload: MB/s of Upload_Cls over a body of 5, 20 and 80 MB
// (one file among a few fields), from a spooled body file as the server
// keeps large uploads and from memory, checked only and checked and stored.
// Time and memory should grow with the size and no faster: the peak resident
// size after each run is reported as a counter.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "host/memory_host.h"
#include "site/site_registry.h"
#include "upload/upload_cls.h"

namespace {

namespace fs = std::filesystem;
const std::string kBoundary = "----WebKitFormBoundaryq1Tb9XwLz3RcA0pE";

// A form with a few fields and one file of `size` bytes of noise in which
// line breaks and boundary-like dashes occur as they do in real files.
std::string body_of(std::size_t size) {
    std::mt19937 rng(7);
    std::string data(size, '\0');
    for (auto& c : data) c = static_cast<char>(rng());
    for (std::size_t at = 1000; at + 40 < size; at += 4093) data.replace(at, 8, "\r\n--\r\n--");
    std::string body;
    for (const char* name : {"title", "upcount"})
        body += "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n1\r\n";
    body += "--" + kBoundary +
            "\r\nContent-Disposition: form-data; name=\"upfile1\"; filename=\"big.zip\"\r\nContent-Type: "
            "application/zip\r\n\r\n";
    body += data;
    body += "\r\n--" + kBoundary + "--\r\n";
    return body;
}

long peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

struct Bench {
    fs::path dir = fs::temp_directory_path() / ("orvane-upload-bench-" + std::to_string(::getpid()));
    host::MemoryHost host{(fs::create_directories(dir / "www/UploadFile"), dir / "www"), site::full_registry()};
    ~Bench() { fs::remove_all(dir); }
};

void run(benchmark::State& state, bool from_file, bool store) {
    Bench bench;
    bench.host.limits.max_body = 1u << 30;
    const std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
    const std::string body = body_of(size);
    std::shared_ptr<host::BodyFile> file;
    if (from_file) {
        const fs::path path = bench.dir / "body";
        std::ofstream(path, std::ios::binary) << body;
        file = std::make_shared<host::BodyFile>(path);
    }
    for (auto _ : state) {
        host::RawRequest raw;
        raw.method = "POST";
        raw.path = "/admin/upfile.asp";
        raw.headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + kBoundary);
        if (from_file) raw.body_file = file;
        else raw.body = body;
        orvane::Upload_Cls upload(bench.host.context(std::move(raw)));
        upload.FileType("zip");
        upload.FileSize(host::Variant(0));
        upload.SavePath("/UploadFile/");
        upload.AutoSave(host::Variant(store ? 0 : 2));
        upload.UploadOpen();
        if (upload.Form("upfile1_Size").to_double() != double(size)) state.SkipWithError("file not found whole");
        if (store && upload.Form("upfile1").text().empty()) state.SkipWithError("file not stored");
        state.PauseTiming();
        if (store) fs::remove(bench.dir / "www/UploadFile" / upload.Form("upfile1").text());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(body.size()));
    state.counters["peak_rss_MB"] = static_cast<double>(peak_rss_mb());
}

void BM_ParseSpooled(benchmark::State& s) { run(s, true, false); }
void BM_ParseInMemory(benchmark::State& s) { run(s, false, false); }
void BM_ParseAndStoreSpooled(benchmark::State& s) { run(s, true, true); }

}  // namespace

// Each size in its own process run order: smaller first, so the peak counter
// of a size is not the peak of a larger one before it.
BENCHMARK(BM_ParseSpooled)->Arg(5)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseInMemory)->Arg(5)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndStoreSpooled)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

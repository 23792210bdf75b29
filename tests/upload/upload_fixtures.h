#pragma once
// Shared pieces of the upload tests: multipart bodies written the way
// Chromium posts them, small real images made with libgd, and a test host
// that runs an Upload_Cls over one posted body.
#include <gd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/context.h"
#include "support/test_host.h"
#include "upload/upload_cls.h"

namespace upload_test {

inline const std::string kBoundary = "----WebKitFormBoundaryq1Tb9XwLz3RcA0pE";

// A multipart body, part by part, byte for byte as Chromium writes it.
class Body {
public:
    explicit Body(std::string boundary = kBoundary) : boundary_(std::move(boundary)) {}
    Body& field(const std::string& name, const std::string& value) {
        text_ += "--" + boundary_ + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
        return *this;
    }
    Body& file(const std::string& name, const std::string& filename, const std::string& type, const std::string& bytes) {
        text_ += "--" + boundary_ + "\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" + filename +
                 "\"\r\nContent-Type: " + type + "\r\n\r\n" + bytes + "\r\n";
        return *this;
    }
    // What Chromium sends for a file input left empty.
    Body& empty_file(const std::string& name) { return file(name, "", "application/octet-stream", ""); }
    std::string done() const { return text_ + "--" + boundary_ + "--\r\n"; }
    const std::string& boundary() const { return boundary_; }

private:
    std::string boundary_;
    std::string text_;
};

inline std::string content_type(const std::string& boundary = kBoundary) {
    return "multipart/form-data; boundary=" + boundary;
}

// Real images from libgd: a w x h true-colour picture in each format.
enum class Format { Jpeg, Png, Gif, Bmp };
inline std::string image(Format format, int w, int h) {
    gdImagePtr im = gdImageCreateTrueColor(w, h);
    gdImageFilledRectangle(im, 0, 0, w - 1, h - 1, gdTrueColor(200, 30, 90));
    int size = 0;
    void* data = nullptr;
    switch (format) {
        case Format::Jpeg: data = gdImageJpegPtr(im, &size, 80); break;
        case Format::Png: data = gdImagePngPtr(im, &size); break;
        case Format::Gif: data = gdImageGifPtr(im, &size); break;
        case Format::Bmp: data = gdImageBmpPtr(im, &size, 0); break;
    }
    std::string bytes(static_cast<const char*>(data), static_cast<std::size_t>(size));
    gdFree(data);
    gdImageDestroy(im);
    return bytes;
}

// The JPEG with its JFIF header replaced by an EXIF one (APP1 first), as
// cameras and phones write them.
inline std::string exif_jpeg(int w, int h) {
    const std::string jfif = image(Format::Jpeg, w, h);
    const std::size_t app0_length = (static_cast<unsigned char>(jfif[4]) << 8) | static_cast<unsigned char>(jfif[5]);
    const std::string exif_payload = std::string("Exif\0\0", 6) + "II*\0\x08\0\0\0\0\0";
    const std::size_t length = exif_payload.size() + 2;
    std::string app1 = "\xFF\xE1";
    app1 += static_cast<char>(length >> 8);
    app1 += static_cast<char>(length & 0xFF);
    app1 += exif_payload;
    return jfif.substr(0, 2) + app1 + jfif.substr(4 + app0_length);
}

// A test site and one Upload_Cls over one posted body.
struct Post {
    testing_support::TestHost site;
    std::shared_ptr<host::Context> context;
    std::shared_ptr<orvane::Upload_Cls> upload;

    explicit Post(std::string body, std::string type = content_type()) {
        host::RawRequest raw;
        raw.method = "POST";
        raw.path = "/admin/upfile.asp";
        raw.headers.emplace_back("Content-Type", std::move(type));
        raw.body = std::move(body);
        context = site.host().context(raw);
        upload = std::make_shared<orvane::Upload_Cls>(context);
        std::filesystem::create_directories(site.www() / "UploadFile");
        upload->SavePath("/UploadFile/");
    }
    orvane::Upload_Cls& operator*() { return *upload; }
    orvane::Upload_Cls* operator->() { return upload.get(); }
    std::filesystem::path folder() const { return site.www() / "UploadFile"; }
    std::vector<std::string> saved_files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(site.www()))
            if (e.is_regular_file()) names.push_back(std::filesystem::relative(e.path(), site.www()).string());
        return names;
    }
};

inline std::string text(const host::Variant& v) { return v.text(); }

}  // namespace upload_test

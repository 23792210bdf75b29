/*
 * Gathers page output in a string buffer and passes it to a sink. Write and BinaryWrite append to
 * the buffer, and flush at once when Buffer is off. The first Flush makes the head final, so a
 * later Redirect can only be recorded as lost. Redirect and End mark the page ended and throw
 * PageEnd, and finish hands over whatever is left.
 */
#include "host/response.h"

#include <ctime>

#include "host/com_error.h"

namespace host {

namespace {
// Expiry as an HTTP date; the stored Date is local time.
std::string http_date(const Date& d) {
    const auto p = d.parts();
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    tm.tm_isdst = -1;
    // mktime reads the fields as local time, and tm_isdst -1 lets it decide daylight saving.
    // gmtime_r then gives UTC, so 12:00 local at UTC+8 prints as 04:00 GMT.
    const std::time_t t = std::mktime(&tm);
    std::tm gmt{};
    gmtime_r(&t, &gmt);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &gmt);
    return buf;
}
}  // namespace

std::string ResponseCookie::header() const {
    std::string h = url_encode(name) + "=";
    // When keys exist the plain value is ignored: keys a=1 and b=2 give name=a=1&b=2, with each
    // part URL-encoded.
    if (keys.empty()) {
        h += url_encode(value);
    } else {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i) h += '&';
            h += url_encode(keys[i].first) + "=" + url_encode(keys[i].second);
        }
    }
    if (expires) h += "; expires=" + http_date(*expires);
    if (!domain.empty()) h += "; domain=" + domain;
    if (!path.empty()) h += "; path=" + path;
    if (http_only) h += "; HttpOnly";
    if (secure) h += "; Secure";
    if (!same_site.empty()) h += "; SameSite=" + same_site;
    return h;
}

Response::Response(std::shared_ptr<ResponseSink> sink) : sink_(std::move(sink)) {}

void Response::Write(std::string_view text) {
    buffer_.append(text);
    if (!Buffer) Flush();
}

void Response::BinaryWrite(std::string_view bytes) {
    binary_ = true;
    buffer_.append(bytes);
    if (!Buffer) Flush();
}

void Response::Redirect(std::string_view url) {
    // Set before the head check, so a lost redirect still leaves the page marked as ended.
    ended_ = true;
    if (head_sent_) {
        // The head is gone: the browser cannot be sent elsewhere any more.
        redirect_lost_ = true;
        throw PageEnd{};
    }
    buffer_.clear();
    status = 302;
    redirect_ = std::string(url);
    headers.emplace_back("Location", redirect_);
    throw PageEnd{};
}

void Response::End() {
    ended_ = true;
    throw PageEnd{};
}

void Response::Flush() {
    if (!sink_) return;
    // Set before sending, even when the buffer is empty, so the head counts as final from here on.
    head_sent_ = true;
    std::string chunk;
    chunk.swap(buffer_);
    sink_->send(*this, chunk);
}

ResponseCookie& Response::Cookies(std::string_view name) {
    for (auto& c : cookies_)
        if (iequals(c.name, name)) return c;
    // Appending to a deque keeps references to earlier cookies valid.
    cookies_.push_back(ResponseCookie{});
    cookies_.back().name = std::string(name);
    return cookies_.back();
}

void Response::finish() {
    ended_ = true;
    if (!sink_) return;
    std::string chunk;
    chunk.swap(buffer_);
    sink_->finish(*this, chunk);
    head_sent_ = true;
}

}  // namespace host

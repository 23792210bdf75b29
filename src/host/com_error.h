#pragma once
// The host's error: what a failing platform call raises (number, source,
// description). Library steps that carry on after an error catch it where the
// behaviour says so, with `ignore_errors`.
#include <stdexcept>
#include <string>

namespace host {

class ComError : public std::runtime_error {
public:
    ComError(long number, std::string source, std::string description);

    long number() const { return number_; }
    const std::string& source() const { return source_; }
    const std::string& description() const { return description_; }

private:
    long number_;
    std::string source_;
    std::string description_;
};

// The runtime's standard errors, by number.
namespace err {
inline constexpr long InvalidCall = 5;
inline constexpr long Overflow = 6;
inline constexpr long SubscriptOutOfRange = 9;
inline constexpr long TypeMismatch = 13;
inline constexpr long FileNotFound = 53;
inline constexpr long FileExists = 58;
inline constexpr long PermissionDenied = 70;
inline constexpr long PathNotFound = 76;
inline constexpr long InvalidNull = 94;
inline constexpr long ObjectRequired = 424;
inline constexpr long CannotCreateObject = 429;
inline constexpr long NoSuchMember = 438;
inline constexpr long WrongArguments = 450;
inline constexpr long KeyExists = 457;

// Raises the standard error `number` with its usual description.
[[noreturn]] void raise(long number, std::string detail = {});
}  // namespace err

// Runs `step`; a ComError it raises is swallowed and returned (number 0 when
// the step succeeded). For the steps whose behaviour is "errors are ignored".
template <class F>
long ignore_errors(F&& step) {
    try {
        step();
        return 0;
    } catch (const ComError& e) {
        return e.number() ? e.number() : -1;
    }
}

// Thrown by Response.End and Response.Redirect: unwinds the page so nothing
// after them runs. Deliberately not a std::exception, so a handler for
// ordinary errors never swallows it.
struct PageEnd {};

}  // namespace host

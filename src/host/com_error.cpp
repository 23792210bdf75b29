/*
 * Defines the host's error exception and raises its standard numbered runtime errors. raise()
 * looks the number up in a table of fixed descriptions, adds the caller's detail, and throws a
 * ComError with the source "Runtime error".
 */
#include "host/com_error.h"

#include <array>
#include <utility>

namespace host {

ComError::ComError(long number, std::string source, std::string description)
    : std::runtime_error(description.empty() ? source : description),
      number_(number),
      source_(std::move(source)),
      description_(std::move(description)) {}

namespace err {
namespace {
struct Known {
    long number;
    const char* text;
};
constexpr std::array<Known, 14> kKnown{{
    {InvalidCall, "Invalid procedure call or argument"},
    {Overflow, "Overflow"},
    {SubscriptOutOfRange, "Subscript out of range"},
    {TypeMismatch, "Type mismatch"},
    {FileNotFound, "File not found"},
    {FileExists, "File already exists"},
    {PermissionDenied, "Permission denied"},
    {PathNotFound, "Path not found"},
    {InvalidNull, "Invalid use of Null"},
    {ObjectRequired, "Object required"},
    {CannotCreateObject, "Can't create object"},
    {NoSuchMember, "Object doesn't support this property or method"},
    {WrongArguments, "Wrong number of arguments or invalid property assignment"},
    {KeyExists, "This key is already associated with an element of this collection"},
}};
}  // namespace

void raise(long number, std::string detail) {
    // Kept for any number not in the table.
    std::string text = "Unknown runtime error";
    for (const auto& k : kKnown)
        if (k.number == number) text = k.text;
    // raise(TypeMismatch, "x") gives number 13 and the description "Type mismatch: x".
    if (!detail.empty()) text += ": " + detail;
    throw ComError(number, "Runtime error", std::move(text));
}
}  // namespace err

}  // namespace host

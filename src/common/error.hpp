// Failures travel as values that carry a text; they are logged where they end up.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace kolvo {

struct Error {
    std::string text;
};

// A value or the failure that took its place.
template <class T>
class Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    T& value() { return std::get<T>(state_); }
    const T& value() const { return std::get<T>(state_); }
    const Error& error() const { return std::get<Error>(state_); }

private:
    std::variant<T, Error> state_;
};

}  // namespace kolvo

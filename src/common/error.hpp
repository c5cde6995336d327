// Failures travel as values that carry a text; they are logged where they end up.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace kolvo {

struct Error {
    std::string text;
};

// A value or the failure that took its place. Every operation that can fail
// returns one; a value and a failure together are kept only where both truly
// exist at once, and say so where they are declared (ClientOutcome). `E` is
// a failure type that carries more than its text (its kind) where a caller
// chooses on it.
template <class T, class E = Error>
class Result {
  public:
    Result(T value) : state_(std::move(value)) {}
    Result(E error) : state_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    T& value() { return std::get<T>(state_); }
    const T& value() const { return std::get<T>(state_); }
    const E& error() const { return std::get<E>(state_); }

  private:
    std::variant<T, E> state_;
};

// The outcome of an operation that gives nothing back: success, or the failure.
template <class E>
class Result<void, E> {
  public:
    Result() = default;
    Result(E error) : error_(std::move(error)) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }

    const E& error() const { return *error_; }

  private:
    std::optional<E> error_;
};

}  // namespace kolvo

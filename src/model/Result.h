#pragma once

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace tessera {

// A value or the reason it could not be had. Failures travel as values; nothing is thrown.
template <typename T, typename E>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : m_state(std::in_place_index<1>, std::move(error)) {}
    // Anything that converts to the error and not to the value is a failure: an `UpdateError`
    // makes a `Result<T, UpdateFailure>` as it is.
    template <typename F>
        requires(!std::same_as<std::remove_cvref_t<F>, E> && !std::same_as<std::remove_cvref_t<F>, T>
                 && std::convertible_to<F, E> && !std::convertible_to<F, T>)
    Result(F&& error) : m_state(std::in_place_index<1>, E(std::forward<F>(error)))
    {
    }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only on success.
    T& value() & { return std::get<0>(m_state); }
    const T& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    // Only on failure.
    const E& error() const { return std::get<1>(m_state); }

    bool operator==(const Result&) const = default;

private:
    std::variant<T, E> m_state;
};

// The outcome of an operation that gives nothing back.
template <typename E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    Result(E error) : m_error(std::move(error)) {}
    template <typename F>
        requires(!std::same_as<std::remove_cvref_t<F>, E> && std::convertible_to<F, E>)
    Result(F&& error) : m_error(E(std::forward<F>(error)))
    {
    }

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    const E& error() const { return *m_error; }

    bool operator==(const Result&) const = default;

private:
    std::optional<E> m_error;
};

}

/*
 * Carries the outcome of an operation that can fail: a value or, in the `void` form, bare success,
 * else the failure. Both forms convert from an `UpdateFailure` or an `UpdateError`, so a function
 * can return either directly. Callers must test `ok()` before reading the value or the failure.
 */
#pragma once

#include "updater/UpdateFailure.h"

#include <optional>
#include <utility>
#include <variant>

namespace tessera {

// A value, or the failure that prevented it.
template <typename T>
class UpdateResult {
public:
    UpdateResult(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    UpdateResult(UpdateFailure failure) : m_state(std::in_place_index<1>, failure) {}
    UpdateResult(UpdateError error) : m_state(std::in_place_index<1>, UpdateFailure::of(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<0>(m_state); }
    // Moves the value out of a temporary or moved result; on a failure `std::get` throws.
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const UpdateFailure& failure() const { return std::get<1>(m_state); }

    bool operator==(const UpdateResult&) const = default;

private:
    std::variant<T, UpdateFailure> m_state;
};

// Success without a value, or the failure.
template <>
class UpdateResult<void> {
public:
    UpdateResult() = default;
    UpdateResult(UpdateFailure failure) : m_failure(failure) {}
    UpdateResult(UpdateError error) : m_failure(UpdateFailure::of(error)) {}

    bool ok() const { return !m_failure; }
    explicit operator bool() const { return ok(); }
    // Requires a failure: dereferencing the empty optional of a success is undefined.
    const UpdateFailure& failure() const { return *m_failure; }

    bool operator==(const UpdateResult&) const = default;

private:
    std::optional<UpdateFailure> m_failure;
};

}

#pragma once
// The kit's failure value: which layer failed and why. Nothing in the kit throws; whatever can
// fail returns an Expected, a value or the KitError that stopped it.
#include "OrvaneKit/OrvanePresetError.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace OrvaneKit {

struct KitError {
    enum class Layer { jsonReader, encoder, presetStore, systemCall, directoryProvider };

    Layer layer = Layer::jsonReader;
    std::string message;
    int errnoValue = 0;                                          // set for systemCall
    std::optional<OrvanePresetError> presetError = std::nullopt; // set for presetStore

    bool operator==(const KitError&) const = default;
};

// Wraps an error so that constructing an Expected from it is never ambiguous.
struct Failure {
    KitError error;
};

inline Failure kitFailure(KitError::Layer layer, std::string message, int errnoValue = 0) {
    return Failure{KitError{layer, std::move(message), errnoValue, std::nullopt}};
}

// A value or the error that stopped it (the toolchain's library has no std::expected yet).
template <class T> class Expected {
public:
    Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Expected(Failure failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

    bool hasValue() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return hasValue(); }

    // Only after hasValue() (resp. its negation) was checked.
    T& value() & { return *std::get_if<0>(&state_); }
    const T& value() const& { return *std::get_if<0>(&state_); }
    T&& value() && { return std::move(*std::get_if<0>(&state_)); }
    const KitError& error() const { return *std::get_if<1>(&state_); }

    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return std::get_if<0>(&state_); }
    const T* operator->() const { return std::get_if<0>(&state_); }

private:
    std::variant<T, KitError> state_;
};

} // namespace OrvaneKit

/*
 * Lets a test override variables of the process environment and undoes the overrides when the
 * guard is destroyed, by recording a variable's earlier state ahead of each change.
 */
#pragma once
// Sets environment variables for one test and puts the old values back afterwards.
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace foundation::testing {

class EnvironmentGuard {
public:
    EnvironmentGuard() = default;
    ~EnvironmentGuard() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

    void set(const std::string& name, const std::string& value) {
        remember(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string& name) {
        remember(name);
        ::unsetenv(name.c_str());
    }

private:
    void remember(const std::string& name) {
        // Only the first change to a name is recorded: after set("A", "1") and set("A", "2") the
        // destructor still restores what A held before the guard.
        if (saved_.count(name)) return;
        const char* old = std::getenv(name.c_str());
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    // nullopt marks a variable that did not exist, so the destructor unsets it instead of leaving
    // it empty.
    std::map<std::string, std::optional<std::string>> saved_;
};

} // namespace foundation::testing

#pragma once
// What a renderer's construction throws when the shader library lacks a function it names or a
// GPU resource cannot be made. The factory turns every such failure into "no renderer".
#include <stdexcept>
#include <string>

namespace MirelumeApp {

class VizError : public std::runtime_error {
public:
    enum class Kind { missingFunction, textureAllocationFailed };

    static VizError missingFunction(const std::string& name) {
        return VizError(Kind::missingFunction, name, "Metal function not found: " + name);
    }
    static VizError textureAllocationFailed() {
        return VizError(Kind::textureAllocationFailed, {}, "Metal texture allocation failed");
    }

    Kind kind() const { return kind_; }
    // The missing function's name (empty for an allocation failure).
    const std::string& functionName() const { return name_; }
    std::string description() const { return what(); }

private:
    VizError(Kind kind, std::string name, const std::string& text)
        : std::runtime_error(text), kind_(kind), name_(std::move(name)) {}
    Kind kind_;
    std::string name_;
};

} // namespace MirelumeApp

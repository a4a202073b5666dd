#pragma once
// Reading the case tables: JSON files beside the tests. Single-precision fields are the nearest
// float to the number, or "nan", "inf", "-inf"; unsigned 64-bit values may be decimal strings.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>

namespace viz_test {

inline nlohmann::json loadTable(const std::string& name) {
    std::ifstream in(std::string(VIZ_TEST_DATA_DIR) + "/" + name);
    if (!in) {
        throw std::runtime_error("missing test table " + name);
    }
    return nlohmann::json::parse(in);
}

inline float readFloat(const nlohmann::json& v) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        if (s == "nan") return std::numeric_limits<float>::quiet_NaN();
        if (s == "inf") return std::numeric_limits<float>::infinity();
        if (s == "-inf") return -std::numeric_limits<float>::infinity();
        throw std::runtime_error("not a float: " + s);
    }
    return static_cast<float>(v.get<double>());
}

inline std::uint64_t readUnsigned(const nlohmann::json& v) {
    return v.is_string() ? std::stoull(v.get<std::string>()) : v.get<std::uint64_t>();
}

inline std::int64_t readSigned(const nlohmann::json& v) {
    return v.is_string() ? std::stoll(v.get<std::string>()) : v.get<std::int64_t>();
}

} // namespace viz_test

#include "JsonPrepass.h"

#include <cmath>
#include <cstdlib>

namespace OrvaneKit::json_prepass {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isNumberChar(char c) { return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// Whether the token is exactly a JSON number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
// Only such tokens are rewritten, so a malformed document never becomes a well-formed one.
bool isJsonNumber(std::string_view t) {
    std::size_t i = 0;
    const std::size_t n = t.size();
    if (i < n && t[i] == '-') {
        ++i;
    }
    if (i >= n) {
        return false;
    }
    if (t[i] == '0') {
        ++i;
    } else if (isDigit(t[i])) {
        while (i < n && isDigit(t[i])) {
            ++i;
        }
    } else {
        return false;
    }
    if (i < n && t[i] == '.') {
        ++i;
        const std::size_t start = i;
        while (i < n && isDigit(t[i])) {
            ++i;
        }
        if (i == start) {
            return false;
        }
    }
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < n && isDigit(t[i])) {
            ++i;
        }
        if (i == start) {
            return false;
        }
    }
    return i == n;
}

// Only a number with an exponent or with more digits than a double's range can overflow; the
// others are left to the parser without a second conversion.
bool overflowsDouble(std::string_view token) {
    constexpr std::size_t digitsOfLargestDouble = 309;
    if (token.find_first_of("eE") == std::string_view::npos && token.size() < digitsOfLargestDouble) {
        return false;
    }
    const std::string copy(token);
    return std::isinf(std::strtod(copy.c_str(), nullptr));
}

} // namespace

Result scan(std::string_view document) {
    Result result;
    std::size_t depth = 0;
    std::size_t copiedUpTo = 0; // document bytes before this index are already in result.text
    bool inString = false;
    std::size_t i = 0;
    while (i < document.size()) {
        const char c = document[i];
        if (inString) {
            if (c == '\\') {
                i += 2; // the escaped character cannot end the string
                continue;
            }
            if (c == '"') {
                inString = false;
            }
            ++i;
            continue;
        }
        if (c == '"') {
            inString = true;
            ++i;
            continue;
        }
        if (c == '[' || c == '{') {
            ++depth;
            if (depth > result.maxDepth) {
                result.maxDepth = depth;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        } else if (c == '-' || isDigit(c)) {
            std::size_t end = i;
            while (end < document.size() && isNumberChar(document[end])) {
                ++end;
            }
            const std::string_view token = document.substr(i, end - i);
            if (isJsonNumber(token) && overflowsDouble(token)) {
                result.text.append(document.substr(copiedUpTo, i - copiedUpTo));
                result.text.append("null");
                copiedUpTo = end;
                result.rewritten = true;
            }
            i = end;
            continue;
        }
        ++i;
    }
    if (result.rewritten) {
        result.text.append(document.substr(copiedUpTo));
    }
    return result;
}

} // namespace OrvaneKit::json_prepass

// Every function the public headers export must be exercised with a null engine in the
// table-driven test, so a new function cannot slip in without its null-handle rule.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every `orve_name(` in the text: an identifier starting with orve_ followed by a parenthesis.
std::set<std::string> functionsIn(const std::string& text) {
    std::set<std::string> names;
    auto isNameChar = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; };
    for (size_t at = text.find("orve_"); at != std::string::npos; at = text.find("orve_", at + 1)) {
        if (at > 0 && (isNameChar(text[at - 1]) || (text[at - 1] >= 'A' && text[at - 1] <= 'Z'))) continue;
        size_t end = at;
        while (end < text.size() && isNameChar(text[end])) ++end;
        size_t next = end;
        while (next < text.size() && (text[next] == ' ' || text[next] == '\n')) ++next;
        if (next < text.size() && text[next] == '(') names.insert(text.substr(at, end - at));
    }
    return names;
}
} // namespace

TEST(FlatInterface, EveryExportedFunctionIsInTheNullHandleTable) {
    const std::string root = MIRELUME_SOURCE_DIR;
    std::set<std::string> exported;
    for (const char* header : {"/engine/include/orvane.h", "/engine/include/orvane_midi_cc.h"}) {
        const std::string text = readFile(root + header);
        ASSERT_FALSE(text.empty()) << header;
        for (const auto& name : functionsIn(text)) exported.insert(name);
    }
    const std::set<std::string> covered =
        functionsIn(readFile(root + "/tests/engine/FlatInterfaceNullHandle_test.cpp"));
    std::string missing;
    for (const auto& name : exported)
        if (!covered.count(name)) missing += name + " ";
    EXPECT_TRUE(missing.empty()) << "not in the null-handle table: " << missing;
    EXPECT_GT(exported.size(), 300u);
}

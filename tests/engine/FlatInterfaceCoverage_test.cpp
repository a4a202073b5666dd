// Every function the public headers export must be exercised with a null engine in the
// table-driven test, so a new function cannot slip in without its null-handle rule.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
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

std::set<std::string> functionsIn(const std::string& text) {
    std::set<std::string> names;
    const std::regex declaration(R"(\b(orve_[a-z0-9_]+)\s*\()");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), declaration); it != std::sregex_iterator();
         ++it)
        names.insert((*it)[1]);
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

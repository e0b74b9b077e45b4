// One version everywhere: the project version in CMakeLists.txt is the one the
// engine names in its identity, and every version the man pages, the README,
// the guide and the package changelog write is that one.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

// A file of the source tree as one string.
std::string source_text(const std::string& relative_path) {
    std::ifstream file(std::string(VANTROC_SOURCE_DIR) + "/" + relative_path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The first line the engine prints after uci.
std::string engine_identity() {
    std::string command = std::string("printf 'uci\\nquit\\n' | '") + VANTROC_BINARY + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    char line[256] = "";
    if (!fgets(line, sizeof line, pipe)) line[0] = 0;
    pclose(pipe);
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

TEST(Version, TheEngineAndEveryDocumentNameTheProjectVersion) {
    std::smatch match;
    const std::string cmake = source_text("CMakeLists.txt");
    ASSERT_TRUE(std::regex_search(cmake, match, std::regex(R"(project\(vantroc VERSION ([0-9.]+))")));
    const std::string version = match[1].str();
    ASSERT_EQ(version, VANTROC_VERSION);

    EXPECT_EQ(engine_identity(), "id name Vantroc " + version);

    // What each document must say with the version in it (@); and every
    // mention of a version in them (Vantroc N.N, vantroc_N.N, the
    // changelog's "vantroc (N.N)") must be the project's.
    struct Document {
        const char* path;
        const char* required;
    };
    const Document documents[] = {
        {"src/main/vantroc.6", "\"Vantroc @\" \"Games\""},    // the .TH header
        {"tools/vantroc-tool.6", "\"Vantroc @\" \"Games\""},  // the .TH header
        {"README.md", "build-deb/vantroc_@_amd64.deb"},       // the package's name
        {"packaging/changelog", "vantroc (@) unstable"},      // the package's version
        {"docs/design.md", nullptr},
    };
    const std::regex mention(R"([Vv]antroc[ _(]+([0-9]+\.[0-9][0-9.]*[0-9]))");
    for (const Document& document : documents) {
        const std::string text = source_text(document.path);
        ASSERT_FALSE(text.empty()) << document.path;
        if (document.required) {
            std::string required = document.required;
            required.replace(required.find('@'), 1, version);
            EXPECT_NE(text.find(required), std::string::npos) << document.path << " lacks " << required;
        }
        for (auto it = std::sregex_iterator(text.begin(), text.end(), mention); it != std::sregex_iterator(); ++it)
            EXPECT_EQ((*it)[1].str(), version) << document.path << ": " << (*it)[0].str();
    }
}

}  // namespace

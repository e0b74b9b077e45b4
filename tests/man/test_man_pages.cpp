// The man pages against the programs they describe: the subcommands that
// vantroc-tool's usage text lists are the ones its page has headings for, and
// every option the engine announces has its entry, range and default in the
// engine's page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Everything a shell command prints on standard output.
std::string command_output(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// The lines of a man page in the source tree, with the roff escapes for a
// hyphen (\-) and for font changes (\fB, \fI, \fR, \fP) taken out.
std::vector<std::string> page_lines(const std::string& relative_path) {
    std::ifstream file(std::string(VANTROC_SOURCE_DIR) + "/" + relative_path);
    std::stringstream text;
    text << file.rdbuf();
    std::string plain = std::regex_replace(text.str(), std::regex(R"(\\f[BIRP])"), "");
    plain = std::regex_replace(plain, std::regex(R"(\\-)"), "-");
    std::vector<std::string> lines;
    std::istringstream stream(plain);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Whether the list holds the text.
bool contains(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// Whether a page line starts a new paragraph or section.
bool starts_paragraph(const std::string& line) {
    for (const char* macro : {".TP", ".PP", ".SS", ".SH"})
        if (line.rfind(macro, 0) == 0) return true;
    return false;
}

TEST(ManPages, ToolPageHasAHeadingForEachSubcommandOfTheUsage) {
    // The usage text (on standard error without arguments) has one line per
    // subcommand: "vantroc-tool NAME ARGUMENTS".
    const std::string usage = command_output(std::string("'") + VANTROC_TOOL_BINARY + "' 2>&1");
    const std::regex usage_line(R"(^(?:usage:)?\s*vantroc-tool (\S+)( .*)?$)");
    std::vector<std::string> expected;
    std::istringstream stream(usage);
    for (std::string line; std::getline(stream, line);) {
        std::smatch match;
        if (std::regex_match(line, match, usage_line))
            expected.push_back(".SS \"" + match[1].str() + match[2].str() + "\"");
    }
    ASSERT_GE(expected.size(), 4u) << usage;

    std::vector<std::string> headings;
    for (const std::string& line : page_lines("tools/vantroc-tool.6"))
        if (line.rfind(".SS ", 0) == 0) headings.push_back(line);
    for (const std::string& heading : expected)
        EXPECT_TRUE(contains(headings, heading)) << "no heading " << heading << " in tools/vantroc-tool.6";
    // And no heading for a subcommand the tool no longer has.
    for (const std::string& heading : headings)
        EXPECT_TRUE(contains(expected, heading)) << heading << " in tools/vantroc-tool.6 is not in the usage text:\n"
                                                 << usage;
}

TEST(ManPages, EnginePageHasEachAnnouncedOptionWithItsRangeAndDefault) {
    const std::string reply = command_output(std::string("echo uci | '") + VANTROC_BINARY + "'");
    const std::vector<std::string> lines = page_lines("src/main/vantroc.6");
    const std::regex option_line(R"(^option name (.+?) type (\S+)(?: default (\S+))?(?: min (\S+) max (\S+))?$)");
    int options = 0;
    std::istringstream stream(reply);
    for (std::string line; std::getline(stream, line);) {
        std::smatch match;
        if (!std::regex_match(line, match, option_line)) continue;
        ++options;
        // The entry is a tagged paragraph: its tag, then the text up to the next paragraph.
        // A button takes no value, a check true or false.
        const std::string type = match[2].str();
        const std::string value = type == "button" ? "" : type == "check" ? " value true|false" : " value N";
        const std::string tag = ".B setoption name " + match[1].str() + value;
        auto at = std::find(lines.begin(), lines.end(), tag);
        if (at == lines.end()) {
            ADD_FAILURE() << "no entry " << tag << " in src/main/vantroc.6 for: " << line;
            continue;
        }
        std::string body;
        for (auto next = at + 1; next != lines.end() && !starts_paragraph(*next); ++next) body += *next + " ";
        if (match[4].matched) {
            EXPECT_NE(body.find("from " + match[4].str() + " to " + match[5].str()), std::string::npos) << line << "\n"
                                                                                                        << body;
        }
        if (match[3].matched) {
            EXPECT_NE(body.find("default " + match[3].str()), std::string::npos) << line << "\n" << body;
        }
    }
    EXPECT_GE(options, 2) << reply;
}

}  // namespace

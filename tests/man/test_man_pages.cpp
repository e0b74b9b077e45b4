// The man pages against the programs they describe: the subcommands that
// vantroc-tool's usage text lists are the ones its page has headings for;
// every option the engine announces has its entry, range and default in the
// engine's page; and what the page says of the options by type, of the
// commands the engine knows and of pondering is what the engine does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Everything a shell command prints on standard output; its exit status
// goes to *status when given.
std::string command_output(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    int result = pclose(pipe);
    if (status) *status = result;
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

// The text of a section of the page (from its .SH line to the next), its
// lines joined by spaces.
std::string section_text(const std::vector<std::string>& lines, const std::string& heading) {
    std::string text;
    bool inside = false;
    for (const std::string& line : lines) {
        if (line.rfind(".SH ", 0) == 0) inside = line == ".SH " + heading;
        else if (inside) text += line + " ";
    }
    return text;
}

TEST(ManPages, EnginePageTellsTheOptionsByTypeTheCommandsAndPonderingAsTheEngineHasThem) {
    const std::string reply = command_output(std::string("echo uci | '") + VANTROC_BINARY + "'");
    const std::vector<std::string> lines = page_lines("src/main/vantroc.6");
    // 1. "N of type spin, a button and M of type check": the counts of the reply.
    std::map<std::string, int> announced;
    const std::regex option_type(R"(^option name .+? type (\S+))");
    std::istringstream stream(reply);
    for (std::string line; std::getline(stream, line);) {
        std::smatch match;
        if (std::regex_search(line, match, option_type)) ++announced[match[1].str()];
    }
    const std::map<std::string, int> numbers = {{"a", 1},    {"one", 1}, {"two", 2},   {"three", 3}, {"four", 4},
                                                {"five", 5}, {"six", 6}, {"seven", 7}, {"eight", 8}};
    const std::string options = section_text(lines, "OPTIONS");
    std::smatch sentence;
    ASSERT_TRUE(std::regex_search(options, sentence, std::regex(R"(\.BR uci : ([^.]*)\.)"))) << options;
    std::map<std::string, int> described;
    const std::string counts = sentence[1].str();
    const std::regex count(R"((\w+) (?:of type )?(spin|button|check)\b)");
    for (std::sregex_iterator it(counts.begin(), counts.end(), count), end; it != end; ++it) {
        ASSERT_EQ(numbers.count((*it)[1].str()), 1u) << counts;
        described[(*it)[2].str()] += numbers.at((*it)[1].str());
    }
    EXPECT_EQ(described, announced) << counts << "\n" << reply;

    // 2. Commands: every command of the protocol is either described under
    //    COMMANDS (a tag outside the go kinds) or named among those answered
    //    with "Wrong uci command", and the engine agrees on each.
    std::vector<std::string> described_commands;
    int nesting = 0;
    bool in_commands = false;
    for (size_t k = 0; k + 1 < lines.size(); ++k) {
        if (lines[k].rfind(".SH ", 0) == 0) in_commands = lines[k] == ".SH COMMANDS";
        if (lines[k] == ".RS") ++nesting;
        if (lines[k] == ".RE") --nesting;
        if (in_commands && nesting == 0 && (lines[k] == ".TP" || lines[k] == ".TQ") &&
            lines[k + 1].rfind(".B ", 0) == 0) {
            std::string word = lines[k + 1].substr(3, lines[k + 1].find(' ', 3) - 3);
            if (!contains(described_commands, word)) described_commands.push_back(word);
        }
    }
    const std::string commands = section_text(lines, "COMMANDS");
    size_t unknown_at = commands.find("this includes");
    ASSERT_NE(unknown_at, std::string::npos) << commands;
    std::string unknown_text = commands.substr(unknown_at, commands.find(".SS", unknown_at) - unknown_at);
    std::vector<std::string> unknown;
    const std::regex bold_word(R"(\.BR? (\w+))");
    for (std::sregex_iterator it(unknown_text.begin(), unknown_text.end(), bold_word), end; it != end; ++it)
        unknown.push_back((*it)[1].str());
    const std::vector<std::string> protocol = {"uci",      "debug", "isready", "setoption", "register", "ucinewgame",
                                               "position", "go",    "stop",    "ponderhit", "quit"};
    for (const std::string& word : protocol)
        EXPECT_NE(contains(described_commands, word), contains(unknown, word))
            << word << ": described " << contains(described_commands, word) << ", named unknown "
            << contains(unknown, word);
    // The engine, given each of them (quit last), answers "Wrong uci command"
    // for exactly those the page names unknown, and quits with status 0.
    std::string input;
    for (const std::string& word : protocol)
        if (word != "quit") input += (word == "setoption" ? "setoption name NoSuchOption value 1" : word) + "\\n";
    int status = -1;
    const std::string output =
        command_output("printf '" + input + "quit\\n' | '" + std::string(VANTROC_BINARY) + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << output;
    for (const std::string& word : protocol) {
        bool refused = output.find("Wrong uci command:" + word + "\n") != std::string::npos;
        EXPECT_EQ(refused, contains(unknown, word)) << word << "\n" << output;
    }

    // 3. An engine that announces Ponder ponders: the page has ponderhit
    //    among the commands and go ponder among the go words, and does not
    //    say otherwise.
    if (reply.find("option name Ponder type check") != std::string::npos) {
        EXPECT_TRUE(contains(described_commands, "ponderhit"));
        EXPECT_TRUE(contains(lines, ".B ponder")) << "no go ponder entry";
        for (const std::string& line : lines) EXPECT_EQ(line.find("does not ponder"), std::string::npos) << line;
    }
}

}  // namespace

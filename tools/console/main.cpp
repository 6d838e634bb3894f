// Stand-in for the solver console of the local source: reads one command per line on standard input and
// answers on standard output in the console's line format. Failure modes, for the bridge's tests, come
// from the environment variable TARNVALE_CONSOLE_MODE or a file "console_mode.txt" in the working
// folder (which wins), as a comma-separated list:
//   probe_fail        exit code 1 when the input ends before any command (the bridge's probe run)
//   banner            a start banner with empty lines before the first answer
//   slow=<ms>         every answer but that of "exit" comes after this delay
//   error=<command>   that command is answered with an "ERROR:" line
//   no_tree           "is_tree_present" answers "false"
//   extra_row         "show_strategy" answers one strategy row more than the node has children
//   die=<command>     half of that command's answer, then the process ends
//   hang=<command>    that command is never answered
#include "sampledata/sample_answers.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

struct Modes {
    bool probe_fail = false;
    bool banner = false;
    int slow_ms = 0;
    std::vector<std::string> error_commands;
    bool no_tree = false;
    bool extra_row = false;
    std::vector<std::string> die_commands;
    std::vector<std::string> hang_commands;

    static bool listed(const std::vector<std::string>& list, const std::string& command)
    {
        for (const auto& item : list)
            if (item == command)
                return true;
        return false;
    }
};

Modes read_modes()
{
    std::string text;
    if (const char* env = std::getenv("TARNVALE_CONSOLE_MODE"))
        text = env;
    std::ifstream file("console_mode.txt");
    if (file) {
        std::stringstream content;
        content << file.rdbuf();
        text = content.str();
    }
    Modes modes;
    std::stringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        while (!item.empty() && (item.back() == '\n' || item.back() == '\r' || item.back() == ' '))
            item.pop_back();
        while (!item.empty() && item.front() == ' ')
            item.erase(0, 1);
        const auto eq = item.find('=');
        const std::string key = item.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
        if (key == "probe_fail")
            modes.probe_fail = true;
        else if (key == "banner")
            modes.banner = true;
        else if (key == "slow")
            modes.slow_ms = std::atoi(value.c_str());
        else if (key == "error")
            modes.error_commands.push_back(value);
        else if (key == "no_tree")
            modes.no_tree = true;
        else if (key == "extra_row")
            modes.extra_row = true;
        else if (key == "die")
            modes.die_commands.push_back(value);
        else if (key == "hang")
            modes.hang_commands.push_back(value);
    }
    return modes;
}

// The sample console's answer with the failure modes applied, as text with line ends.
std::string answer_text(tv::sample::SampleConsole& console, const std::string& line,
    const std::string& command, const Modes& modes)
{
    std::vector<std::string> lines = console.answer(line);
    if (command == "is_tree_present" && modes.no_tree)
        lines = { "false" };
    if (command == "show_strategy" && modes.extra_row && lines.size() > 1)
        lines.insert(lines.end() - 1, lines.front());
    std::string text;
    for (const auto& answer_line : lines)
        text += answer_line + "\n";
    return text;
}

void write_out(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace

int main()
{
    const Modes modes = read_modes();
    tv::sample::SampleConsole console;
    if (modes.banner) {
        write_out("\n");
        write_out("PioSOLVER-standin console\n");
        write_out("Created by the Tarnvale developers\n");
        write_out("\n");
        write_out("This copy is registered to: test runs\n");
        write_out("\n");
    }
    std::fprintf(stderr, "stand-in console ready\n");
    bool any_command = false;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        any_command = true;
        const std::string command = line.substr(0, line.find(' '));
        if (command == "exit")
            return 0;
        if (Modes::listed(modes.hang_commands, command))
            continue;
        if (modes.slow_ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(modes.slow_ms));
        if (Modes::listed(modes.error_commands, command)) {
            write_out("ERROR: stand-in failure for " + command + "\n");
            continue;
        }
        const std::string answer = answer_text(console, line, command, modes);
        if (Modes::listed(modes.die_commands, command)) {
            write_out(answer.substr(0, answer.size() / 2));
            std::_Exit(3);
        }
        // A little noise on the error stream, which the bridge must drain.
        std::fprintf(stderr, "answered %s\n", command.c_str());
        write_out(answer);
    }
    return modes.probe_fail && !any_command ? 1 : 0;
}

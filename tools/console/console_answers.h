#pragma once

#include <memory>
#include <string>

namespace tv::console {

// The answer text (lines with their line ends) of one console command line, from the sample tree named
// by the last "load_tree" (the file name without folder and ".cfr").
class ConsoleAnswers {
public:
    ConsoleAnswers();
    ~ConsoleAnswers();

    void set_no_tree(bool value) { m_no_tree = value; }
    void set_extra_row(bool value) { m_extra_row = value; }

    std::string answer(const std::string& line);

private:
    struct Tree;
    std::string tree_answer(const std::string& command, const std::string& arguments);

    bool m_no_tree = false;
    bool m_extra_row = false;
    std::unique_ptr<Tree> m_tree;
};

} // namespace tv::console

#pragma once

#include <atomic>
#include <string>

namespace tv::devserver {

// Mails are written as files into a folder; nothing is sent. File names come from a counter and
// the mail's kind, never from request data.
class Outbox {
public:
    explicit Outbox(std::string folder);
    bool write(
        const std::string& kind, const std::string& to, const std::string& subject, const std::string& text);

private:
    std::string m_folder;
    std::atomic<unsigned> m_sequence { 0 };
};

} // namespace tv::devserver

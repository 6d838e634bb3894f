#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// Where a value sits in a session document ("/3/session_stats/hand_evs/0"). Spelled out only when a
// value is refused: building the text for every value read made most of a file's reading time. A path
// refers to its parent and its key, which outlive it (the caller's path and the document's keys).
class DocumentPath {
public:
    DocumentPath() = default;
    DocumentPath(const DocumentPath& parent, std::string_view key)
        : m_parent(&parent)
        , m_key(key)
    {
    }
    DocumentPath(const DocumentPath& parent, std::size_t index)
        : m_parent(&parent)
        , m_index(index)
        , m_is_index(true)
    {
    }

    std::string text() const
    {
        std::vector<const DocumentPath*> chain;
        for (const DocumentPath* at = this; at && at->m_parent; at = at->m_parent)
            chain.push_back(at);
        std::string out;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            out += "/" + ((*it)->m_is_index ? std::to_string((*it)->m_index) : std::string((*it)->m_key));
        return out;
    }

private:
    const DocumentPath* m_parent = nullptr;
    std::string_view m_key;
    std::size_t m_index = 0;
    bool m_is_index = false;
};

} // namespace tv

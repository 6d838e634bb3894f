#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace tv {

// A small map with text keys that keeps the order of first insertion ("child 10" after "child 2",
// actions in the solver's order). Lookups are linear: meant for tens of entries, not thousands.
template <typename V> class OrderedMap {
public:
    using value_type = std::pair<std::string, V>;
    using container = std::vector<value_type>;
    using iterator = typename container::iterator;
    using const_iterator = typename container::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<value_type> items)
    {
        for (const auto& item : items)
            insert_or_assign(item.first, item.second);
    }

    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    void clear() { m_items.clear(); }
    void reserve(std::size_t count) { m_items.reserve(count); }
    const value_type& front() const { return m_items.front(); }
    const value_type& back() const { return m_items.back(); }

    iterator find(std::string_view key)
    {
        return std::find_if(
            m_items.begin(), m_items.end(), [&](const value_type& item) { return item.first == key; });
    }
    const_iterator find(std::string_view key) const
    {
        return std::find_if(
            m_items.begin(), m_items.end(), [&](const value_type& item) { return item.first == key; });
    }
    bool contains(std::string_view key) const { return find(key) != end(); }

    // The value, or nullptr when absent.
    const V* get(std::string_view key) const
    {
        const auto it = find(key);
        return it == end() ? nullptr : &it->second;
    }
    V* get(std::string_view key)
    {
        const auto it = find(key);
        return it == end() ? nullptr : &it->second;
    }

    // A new key goes to the end; an existing key keeps its place and takes the value.
    V& insert_or_assign(std::string_view key, V value)
    {
        const auto it = find(key);
        if (it != end()) {
            it->second = std::move(value);
            return it->second;
        }
        m_items.emplace_back(std::string(key), std::move(value));
        return m_items.back().second;
    }

    // Appends without looking for the key: only for keys known to be absent.
    V& append_new(std::string_view key, V value)
    {
        m_items.emplace_back(
            std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple(std::move(value)));
        return m_items.back().second;
    }

    // The value for the key, default-inserted at the end when absent.
    V& operator[](std::string_view key)
    {
        const auto it = find(key);
        if (it != end())
            return it->second;
        m_items.emplace_back(std::string(key), V {});
        return m_items.back().second;
    }

    bool erase(std::string_view key)
    {
        const auto it = find(key);
        if (it == end())
            return false;
        m_items.erase(it);
        return true;
    }

    std::vector<std::string> keys() const
    {
        std::vector<std::string> out;
        out.reserve(m_items.size());
        for (const auto& item : m_items)
            out.push_back(item.first);
        return out;
    }

    bool operator==(const OrderedMap& other) const { return m_items == other.m_items; }
    bool operator!=(const OrderedMap& other) const { return !(*this == other); }

private:
    container m_items;
};

} // namespace tv

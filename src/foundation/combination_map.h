#pragma once

#include "foundation/hand_tables.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tv {

// The four characters of a combination, kept inline: a table of 1,326 entries stays one small block.
class CombinationKey {
public:
    CombinationKey() = default;
    explicit CombinationKey(std::string_view text)
    {
        for (std::size_t i = 0; i < m_chars.size() && i < text.size(); ++i)
            m_chars[i] = text[i];
    }

    std::string_view view() const { return std::string_view(m_chars.data(), m_chars.size()); }
    std::string str() const { return std::string(view()); }
    operator std::string_view() const { return view(); }
    operator std::string() const { return str(); }

    friend bool operator==(const CombinationKey& a, const CombinationKey& b) { return a.m_chars == b.m_chars; }
    friend bool operator!=(const CombinationKey& a, const CombinationKey& b) { return !(a == b); }
    friend bool operator==(const CombinationKey& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(std::string_view a, const CombinationKey& b) { return a == b.view(); }
    friend bool operator!=(const CombinationKey& a, std::string_view b) { return a.view() != b; }
    friend bool operator!=(std::string_view a, const CombinationKey& b) { return a != b.view(); }

private:
    std::array<char, 4> m_chars {};
};

// A map from combination to value that keeps insertion order and finds any combination at once.
// A combination is its two cards: "AhKd" and "KdAh" are the same key (the first text written stays).
template <typename V>
class CombinationMap {
public:
    using value_type = std::pair<CombinationKey, V>;
    using container = std::vector<value_type>;
    using iterator = typename container::iterator;
    using const_iterator = typename container::const_iterator;

    CombinationMap() { m_position.fill(ABSENT); }

    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    void reserve(std::size_t count) { m_items.reserve(count); }
    void clear()
    {
        m_items.clear();
        m_position.fill(ABSENT);
    }

    bool contains(std::string_view combination) const { return get(combination) != nullptr; }

    // The value, or nullptr when absent or not a combination.
    const V* get(std::string_view combination) const { return get_by_index(combination_index(combination)); }
    V* get(std::string_view combination)
    {
        return const_cast<V*>(static_cast<const CombinationMap&>(*this).get(combination));
    }
    // By position in pio_hand_order.
    const V* get_by_index(int index) const
    {
        if (index < 0 || index >= static_cast<int>(NUM_COMBINATIONS))
            return nullptr;
        const auto at = m_position[static_cast<std::size_t>(index)];
        return at == ABSENT ? nullptr : &m_items[static_cast<std::size_t>(at)].second;
    }

    // False (and nothing stored) when the key is no combination of two different cards.
    bool insert_or_assign(std::string_view combination, V value)
    {
        const int index = combination_index(combination);
        if (index < 0)
            return false;
        auto& at = m_position[static_cast<std::size_t>(index)];
        if (at != ABSENT) {
            m_items[static_cast<std::size_t>(at)].second = std::move(value);
            return true;
        }
        at = static_cast<std::int16_t>(m_items.size());
        m_items.emplace_back(CombinationKey(combination), std::move(value));
        return true;
    }

    // Fast path for callers that know the key's position in pio_hand_order already.
    void insert_or_assign_at(int index, std::string_view combination, V value)
    {
        auto& at = m_position[static_cast<std::size_t>(index)];
        if (at != ABSENT) {
            m_items[static_cast<std::size_t>(at)].second = std::move(value);
            return;
        }
        at = static_cast<std::int16_t>(m_items.size());
        m_items.emplace_back(CombinationKey(combination), std::move(value));
    }

    // Element-wise: same keys in the same order with the same values.
    bool operator==(const CombinationMap& other) const { return m_items == other.m_items; }
    bool operator!=(const CombinationMap& other) const { return !(*this == other); }

private:
    static constexpr std::int16_t ABSENT = -1;
    container m_items;
    std::array<std::int16_t, NUM_COMBINATIONS> m_position {};
};

using CombinationValues = CombinationMap<double>;

} // namespace tv

#pragma once

#include "foundation/hand_tables.h"

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tv {

// The four characters of a combination, kept inline: a table of 1,326 entries stays one small
// block. Reads like a text: converts to std::string and std::string_view and joins with texts.
// Knows its position in pio_hand_order, read once from the text.
class CombinationKey {
public:
    CombinationKey() = default;
    explicit CombinationKey(std::string_view text)
        : CombinationKey(text, combination_index(text))
    {
    }
    // `index` must be combination_index(text).
    CombinationKey(std::string_view text, int index)
        : m_index(static_cast<std::int16_t>(index))
    {
        for (std::size_t i = 0; i < LENGTH && i < text.size(); ++i)
            m_chars[i] = text[i];
    }

    // Position in pio_hand_order; -1 for a text that is no combination of two different cards.
    int index() const { return m_index; }

    std::string_view view() const { return std::string_view(m_chars.data(), size()); }
    std::string str() const { return std::string(view()); }
    operator std::string_view() const { return view(); }
    operator std::string() const { return str(); }

    const char* c_str() const { return m_chars.data(); }
    const char* data() const { return m_chars.data(); }
    std::size_t size() const
    {
        return m_chars[LENGTH - 1] ? LENGTH : std::string_view(m_chars.data()).size();
    }
    std::size_t length() const { return size(); }
    bool empty() const { return m_chars[0] == '\0'; }
    char operator[](std::size_t index) const { return m_chars[index]; }
    std::string substr(std::size_t position, std::size_t count = std::string::npos) const
    {
        return std::string(view().substr(position, count));
    }

    friend bool operator==(const CombinationKey& a, const CombinationKey& b) { return a.view() == b.view(); }
    friend bool operator!=(const CombinationKey& a, const CombinationKey& b) { return a.view() != b.view(); }
    friend bool operator<(const CombinationKey& a, const CombinationKey& b) { return a.view() < b.view(); }
    friend bool operator>(const CombinationKey& a, const CombinationKey& b) { return a.view() > b.view(); }
    friend bool operator<=(const CombinationKey& a, const CombinationKey& b) { return a.view() <= b.view(); }
    friend bool operator>=(const CombinationKey& a, const CombinationKey& b) { return a.view() >= b.view(); }
    friend bool operator==(const CombinationKey& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(std::string_view a, const CombinationKey& b) { return a == b.view(); }
    friend bool operator!=(const CombinationKey& a, std::string_view b) { return a.view() != b; }
    friend bool operator!=(std::string_view a, const CombinationKey& b) { return a != b.view(); }

    friend std::string operator+(const CombinationKey& a, std::string_view b) { return a.str().append(b); }
    friend std::string operator+(std::string_view a, const CombinationKey& b)
    {
        return std::string(a).append(b.view());
    }
    friend std::string operator+(const CombinationKey& a, const char* b) { return a.str().append(b); }
    friend std::string operator+(const char* a, const CombinationKey& b)
    {
        return std::string(a).append(b.view());
    }
    friend std::string operator+(const CombinationKey& a, const std::string& b) { return a.str().append(b); }
    friend std::string operator+(const std::string& a, const CombinationKey& b)
    {
        return a + std::string(b.view());
    }
    friend std::string operator+(const CombinationKey& a, char b) { return a.str() + b; }
    friend std::string operator+(char a, const CombinationKey& b) { return a + b.str(); }

    friend std::ostream& operator<<(std::ostream& out, const CombinationKey& key)
    {
        return out << key.view();
    }

private:
    static constexpr std::size_t LENGTH = 4;
    std::array<char, LENGTH + 1> m_chars {}; // always ends in '\0'
    std::int16_t m_index = -1;
};

// A map from combination to value that keeps insertion order and finds any combination at once.
// A combination is its two cards: "AhKd" and "KdAh" are the same key (the first text written stays).
template <typename V> class CombinationMap {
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
        m_items.emplace_back(CombinationKey(combination, index), std::move(value));
        return true;
    }

    // Fast path for callers that know the key's position in pio_hand_order already (it must be
    // combination_index(combination)). False (and nothing stored) for a position outside the table,
    // such as a mapped pair of one card.
    bool insert_or_assign_at(int index, std::string_view combination, V value)
    {
        if (index < 0 || index >= static_cast<int>(NUM_COMBINATIONS))
            return false;
        auto& at = m_position[static_cast<std::size_t>(index)];
        if (at != ABSENT) {
            m_items[static_cast<std::size_t>(at)].second = std::move(value);
            return true;
        }
        at = static_cast<std::int16_t>(m_items.size());
        m_items.emplace_back(CombinationKey(combination, index), std::move(value));
        return true;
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

template <> struct std::hash<tv::CombinationKey> {
    std::size_t operator()(const tv::CombinationKey& key) const noexcept
    {
        return std::hash<std::string_view>()(key.view());
    }
};

#pragma once

#include <QString>

#include <string>
#include <type_traits>

namespace tv {

// Shortest text that reads back as the same double, keeping ".0" on whole numbers ("1.0", "0.25", "1e-07").
std::string repr_double(double value);

// A figure as shown: `decimals` places, and a value that rounds to zero reads without a minus sign
// ("0.0", never "-0.0").
QString decimal_text(double value, int decimals);

// "True" / "False", as the settings file and the logs write truth values.
inline std::string repr_bool(bool value)
{
    return value ? "True" : "False";
}

template <typename T, typename = void> struct has_to_string : std::false_type {
};
template <typename T>
struct has_to_string<T, std::void_t<decltype(std::declval<const T&>().to_string())>> : std::true_type {
};

inline std::string to_text(const std::string& value)
{
    return value;
}
inline std::string to_text(const char* value)
{
    return value ? value : "";
}
inline std::string to_text(const QString& value)
{
    return value.toStdString();
}
inline std::string to_text(bool value)
{
    return repr_bool(value);
}
inline std::string to_text(char value)
{
    return std::string(1, value);
}

template <typename T> std::string to_text(const T& value)
{
    if constexpr (std::is_floating_point_v<T>) {
        return repr_double(static_cast<double>(value));
    } else if constexpr (std::is_integral_v<T>) {
        return std::to_string(value);
    } else if constexpr (std::is_enum_v<T>) {
        return std::to_string(static_cast<long long>(value));
    } else if constexpr (has_to_string<T>::value) {
        return value.to_string();
    } else {
        static_assert(has_to_string<T>::value, "no text form for this type");
        return {};
    }
}

// Items converted to text and separated by single blanks.
template <typename... Items> std::string join_items(const Items&... items)
{
    std::string out;
    bool first = true;
    ((out += (first ? "" : " "), out += to_text(items), first = false), ...);
    return out;
}

} // namespace tv

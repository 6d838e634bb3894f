#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

namespace tv {

namespace palette_detail {

constexpr int hex_digit(char c)
{
    return (c >= '0' && c <= '9') ? c - '0'
        : (c >= 'a' && c <= 'f')  ? c - 'a' + 10
        : (c >= 'A' && c <= 'F')  ? c - 'A' + 10
                                  : -1;
}

// "#rrggbb" at compile time; anything else is a compile error when used in a constant.
constexpr QColor hex(const char (&text)[8])
{
    if (text[0] != '#')
        throw "colour text must start with #";
    int parts[3] = { 0, 0, 0 };
    for (int i = 0; i < 3; ++i) {
        const int high = hex_digit(text[1 + 2 * i]);
        const int low = hex_digit(text[2 + 2 * i]);
        if (high < 0 || low < 0)
            throw "colour text must be hexadecimal";
        parts[i] = high * 16 + low;
    }
    return QColor(parts[0], parts[1], parts[2]);
}

} // namespace palette_detail

// The named colours of all drawing code. Constants: a widget that needs another alpha works on a copy.
inline constexpr QColor COLOR_BLACK { 0, 0, 0 };
inline constexpr QColor COLOR_WHITE { 255, 255, 255 };
inline constexpr QColor COLOR_UI_TRANSPARENT { 0, 0, 0, 0 };

inline constexpr QColor COLOR_UI_BLUE_1 = palette_detail::hex("#d3e6ff");
inline constexpr QColor COLOR_UI_BLUE_2 = palette_detail::hex("#98c5ff");
inline constexpr QColor COLOR_UI_BLUE_3 = palette_detail::hex("#2684fe");

inline constexpr QColor COLOR_UI_GRAY_DISABLED = palette_detail::hex("#d9deed");
inline constexpr QColor COLOR_UI_GRAY_0 = palette_detail::hex("#f4f4f7");
inline constexpr QColor COLOR_UI_GRAY_1 = palette_detail::hex("#99a0ba");
inline constexpr QColor COLOR_UI_GRAY_2 = palette_detail::hex("#757b93");
inline constexpr QColor COLOR_UI_GRAY_3 = palette_detail::hex("#595f74");
inline constexpr QColor COLOR_UI_GRAY_4 = palette_detail::hex("#363c45");

inline constexpr QColor COLOR_UI_YELLOW = palette_detail::hex("#fbcd48");
inline constexpr QColor COLOR_UI_YELLOW_ACTIVE = palette_detail::hex("#fffede");

// Grade colours: Best, Correct, Mistake, Blunder.
inline constexpr QColor COLOR_UI_RANKING_BEST = palette_detail::hex("#33b054");
inline constexpr QColor COLOR_UI_RANKING_OK = palette_detail::hex("#87d49c");
inline constexpr QColor COLOR_UI_RANKING_MISTAKE = palette_detail::hex("#fbcd48");
inline constexpr QColor COLOR_UI_RANKING_BLUNDER = palette_detail::hex("#ba2727");

// Hand-matrix fills and the ends of the equity and expected-value scales.
inline constexpr QColor COLOR_UI_MATRIX_CELL_RANGE = COLOR_UI_BLUE_3;
inline constexpr QColor COLOR_UI_MATRIX_CELL_EQUITY_LOW { 222, 51, 51 };
inline constexpr QColor COLOR_UI_MATRIX_CELL_EQUITY_HIGH { 22, 140, 224 };
inline constexpr QColor COLOR_UI_MATRIX_CELL_EV_LOW = COLOR_UI_YELLOW;
inline constexpr QColor COLOR_UI_MATRIX_CELL_EV_HIGH { 22, 140, 224 };

inline constexpr QColor COLOR_UI_DROP_SHADOW { 122, 122, 122, 60 };
inline constexpr QColor COLOR_UI_RED_ERROR { 180, 0, 0, 255 };
inline constexpr QColor COLOR_UI_SEMI_TRANSPARENT_WHITE { 222, 222, 222, 140 };

// Default action colours; the settings file may override fold, check/call and all-in.
inline constexpr QColor COLOR_FOLD { 109, 162, 192 };
inline constexpr QColor COLOR_CHECK_CALL { 143, 188, 139 };
inline constexpr QColor COLOR_BET_DEFAULT { 99, 99, 99 };
inline constexpr QColor COLOR_ALL_IN_DEFAULT { 251, 205, 72 };

// Contrast of two opaque colours as the web accessibility guidelines compute it: 1 (none) to 21.
inline double relative_luminance(const QColor& color)
{
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.red()) + 0.7152 * linear(color.green()) + 0.0722 * linear(color.blue());
}

inline double contrast_ratio(const QColor& first, const QColor& second)
{
    const double a = relative_luminance(first);
    const double b = relative_luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Text drawn on a surface of any colour (an action colour from the settings, say): white where it
// reads well enough, else the dark text colour.
inline constexpr double MIN_TEXT_CONTRAST = 3.0;
inline QColor text_color_on(const QColor& surface)
{
    return contrast_ratio(COLOR_WHITE, surface) >= MIN_TEXT_CONTRAST ? COLOR_WHITE : COLOR_UI_GRAY_4;
}

} // namespace tv

#pragma once

#include <QChar>
#include <QColor>

#include <algorithm>
#include <cmath>
#include <initializer_list>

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

// The ground of every page (the style sheet's window background), under texts without a panel of their own.
inline constexpr QColor COLOR_UI_PAGE_GROUND = COLOR_UI_GRAY_0;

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

// A colour with alpha as it shows over an opaque surface.
inline QColor composite_over(const QColor& top, const QColor& surface)
{
    const double a = top.alphaF();
    const auto mix = [a](int over, int under) { return int(std::lround(over * a + under * (1.0 - a))); };
    return QColor(
        mix(top.red(), surface.red()), mix(top.green(), surface.green()), mix(top.blue(), surface.blue()));
}

// The one rule for every text drawn on a coloured surface: light text on dark surfaces, dark text on
// light ones, at least MIN_TEXT_CONTRAST (the guidelines' ratio for large text) wherever it can be had.
inline constexpr double MIN_TEXT_CONTRAST = 3.0;
inline constexpr QColor COLOR_TEXT_LIGHT = COLOR_WHITE;
inline constexpr QColor COLOR_TEXT_DARK = COLOR_UI_GRAY_4;

// The lowest contrast of a text colour against the surfaces it crosses (21 for none).
template <typename Surfaces> double lowest_contrast(const QColor& text, const Surfaces& surfaces)
{
    double lowest = 21.0;
    for (const QColor& surface : surfaces)
        lowest = std::min(lowest, contrast_ratio(text, surface));
    return lowest;
}

// Text over a surface made of several colours (a cell split by action, a fill that covers part of the
// text): light where it reads on all of them, else dark where it does, else whichever reads better.
template <typename Surfaces> QColor text_color_on(const Surfaces& surfaces)
{
    const double light = lowest_contrast(COLOR_TEXT_LIGHT, surfaces);
    if (light >= MIN_TEXT_CONTRAST)
        return COLOR_TEXT_LIGHT;
    const double dark = lowest_contrast(COLOR_TEXT_DARK, surfaces);
    if (dark >= MIN_TEXT_CONTRAST || dark >= light)
        return COLOR_TEXT_DARK;
    return COLOR_TEXT_LIGHT;
}

inline QColor text_color_on(const QColor& surface)
{
    return text_color_on(std::initializer_list<QColor> { surface });
}

// Text that carries a colour of its own (an action's share in the action's colour, a suit): the colour
// itself where it reads, else the same hue moved towards the dark or light text colour until it does.
template <typename Surfaces> QColor text_color_on(const Surfaces& surfaces, const QColor& preferred)
{
    if (lowest_contrast(preferred, surfaces) >= MIN_TEXT_CONTRAST)
        return preferred;
    const QColor target = text_color_on(surfaces);
    constexpr int steps = 20;
    for (int step = 1; step < steps; ++step) {
        const double t = double(step) / steps;
        const auto mix = [t](int from, int to) { return int(std::lround(from + (to - from) * t)); };
        const QColor moved(mix(preferred.red(), target.red()), mix(preferred.green(), target.green()),
            mix(preferred.blue(), target.blue()));
        if (lowest_contrast(moved, surfaces) >= MIN_TEXT_CONTRAST)
            return moved;
    }
    return target;
}

inline QColor text_color_on(const QColor& surface, const QColor& preferred)
{
    return text_color_on(std::initializer_list<QColor> { surface }, preferred);
}

// The colours of the suit symbols (the card icons are drawn in them): spades, hearts, clubs, diamonds.
inline constexpr QColor COLOR_SUIT_SPADE = COLOR_UI_GRAY_4;
inline constexpr QColor COLOR_SUIT_HEART = COLOR_UI_RANKING_BLUNDER;
inline constexpr QColor COLOR_SUIT_CLUB = COLOR_UI_RANKING_BEST;
inline constexpr QColor COLOR_SUIT_DIAMOND = COLOR_UI_BLUE_3;

inline QColor suit_color(QChar suit)
{
    switch (suit.toLatin1()) {
    case 'h': return COLOR_SUIT_HEART;
    case 'c': return COLOR_SUIT_CLUB;
    case 'd': return COLOR_SUIT_DIAMOND;
    default: return COLOR_SUIT_SPADE;
    }
}

} // namespace tv

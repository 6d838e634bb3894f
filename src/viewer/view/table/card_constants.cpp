/*
 * Two lookups that meet in the suit word: one reads it from a card text, the other turns it into a
 * renderer shared by all callers.
 */
#include "viewer/view/table/card_constants.h"

#include "widgets/svg_icons.h"

#include <QSvgRenderer>

namespace tv {

const std::map<QString, QSvgRenderer*>& card_suit_dict()
{
    // Owned by no object: the renderers live as long as the process and are shared by all cards.
    static const std::map<QString, QSvgRenderer*> dict = [] {
        std::map<QString, QSvgRenderer*> out;
        for (const char* word : { "club", "diamond", "heart", "spade" }) {
            const QString name = QString::fromLatin1(word);
            out[name] = load_svg(
                gfx_path(QStringLiteral("CardIcons/new/") + name + QStringLiteral(".svg")), nullptr);
        }
        // The initialiser of a function-local static runs once, on the first call, so the icons
        // are loaded a single time.
        return out;
    }();
    return dict;
}

QSvgRenderer* card_suit_renderer(const QString& suit_word)
{
    const auto& dict = card_suit_dict();
    const auto it = dict.find(suit_word);
    // The diamond is one of the four words loaded above, so at() finds it.
    return it != dict.end() ? it->second : dict.at(QStringLiteral("diamond"));
}

QString suit_word_of_card(const QString& card_text)
{
    if (card_text.size() < 2)
        return {};
    // Case matters: "Kh" gives heart, while "KH" falls to the default and gives an empty word.
    switch (card_text.at(1).toLatin1()) {
    case 's': return QStringLiteral("spade");
    case 'h': return QStringLiteral("heart");
    case 'c': return QStringLiteral("club");
    case 'd': return QStringLiteral("diamond");
    default: return {};
    }
}

} // namespace tv

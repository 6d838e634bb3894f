#pragma once

#include <QString>

#include <map>

class QSvgRenderer;

namespace tv {

// The four suit icons, loaded on first use and shared by every card: "club", "diamond", "heart",
// "spade". A missing file gives an empty renderer that draws nothing.
const std::map<QString, QSvgRenderer*>& card_suit_dict();
// The renderer of a suit word; the diamond for a word that is none.
QSvgRenderer* card_suit_renderer(const QString& suit_word);
// Suit word of a card text by its second character (s spade, h heart, c club, d diamond); empty
// when the text has no such character.
QString suit_word_of_card(const QString& card_text);

} // namespace tv

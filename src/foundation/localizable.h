#pragma once

#include <QString>

#include <optional>
#include <string>

namespace tv {

// Texts of the account screens, viewer pages, action words and a few trainer buttons, in English or
// German. The language is chosen once per run; the tables are constant and read from any thread.
class Localizable {
public:
    // Reads the language from the settings file (first line naming "language"); called once at load.
    static void set_language();
    // Sets the language directly (also used by tests).
    static void set_language(const std::string& language);
    static std::string language();

    // The text of the key in the run's language. An unknown language reads the English table and a key
    // missing from the German table gives the English text; each case logs its Error once. A key in no
    // table logs once and gives an empty text.
    static std::string string(const std::string& key);
    // The same, as the text a widget shows.
    static QString text(const std::string& key);

    // The text of the key in one table, without fallback or logging; nothing when the table lacks it.
    static std::optional<std::string> table_text(const std::string& language, const std::string& key);
};

} // namespace tv

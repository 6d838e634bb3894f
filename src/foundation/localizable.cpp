/*
 * Looks up the wording of a key in one constant table that holds English and German side by side,
 * with English standing in where the chosen language has none. string() copies the current
 * language, asks table_text() for the wording, logs a fallback the first time it meets it and then
 * retries in English; text() only converts that result. The language and the record of what was
 * logged are shared state behind one mutex, while the table and its index never change once built
 * and are read without it. Until set_language() runs, the language is English.
 */
#include "foundation/localizable.h"

#include "foundation/error.h"
#include "foundation/settings.h"

#include <mutex>
#include <set>
#include <unordered_map>

namespace tv {
namespace {

// One row of wordings. The pointers refer to string literals, so a row owns nothing. A null german
// is not the same as an empty text: table_text() reports it as missing, which makes string() log
// the key and fall back to English.
struct Texts {
    const char* key;
    const char* english;
    const char* german; // nullptr where the German table has no entry
};

// Both tables side by side, so the keys cannot drift apart.
constexpr Texts kTexts[] = {
    { "buttonOkTitle", "OK", "OK" },
    { "buttonBackTitle", "Back", "Zurück" },
    { "buttonNextTitle", "Next", "Weiter" },
    { "buttonConfirmTitle", "Confirm", "Bestätigen" },
    { "buttonReconnectTitle", "Reconnect", "Verbinden" },
    { "restartButtonTitle", "Restart", "Neustart" },
    { "resendButtonTitle", "Send again", "Erneut senden" },
    { "registerButtonOkTitle", "Ok", "Ok" },
    { "baseErrorDescription", "An error occurred with the following response:",
        "Ein Fehler mit der folgenden Beschreibung ist aufgetreten:" },
    { "mainWindowTitle", "GTO - Viewer", "GTO - Viewer" },
    { "loginTitle", "Login", "Login" },
    { "loginUsernameTitle", "Username", "Benutzername" },
    { "loginPasswordTitle", "Password", "Passwort" },
    { "loginRememberTitle", "Keep me logged in", "Angemeldet bleiben" },
    { "loginPasswordForgottenTitle", "Forgot password?", "Passwort vergessen?" },
    { "loginButtonTitle", "LOGIN", "LOGIN" },
    { "registerRegisterButtonTitle", "Register", "Registrieren" },
    { "changePasswordTitle", "Change password", "Passwort ändern" },
    { "registerTitle", "Register", "Registrierung" },
    { "loginEmailTitle", "E-mail", "E-mail" },
    { "registerPasswordRepetitionTitle", "Password repetition", "Passwort wiederholung" },
    { "registerUsernameEmpty", "Username is empty", "Benutzername fehlt" },
    { "registerEmailEmpty", "Email is empty", "Email Addresse fehlt" },
    { "registerEmailInvalid", "Invalid email address", "Email Addresse ist ungültig" },
    { "registerPasswordEmpty", "Password is empty", "Passwort fehlt" },
    { "registerPasswordMissmatch", "Passwords do not match", "Passwörter stimmen nicht überein" },
    { "registerEmptyFields", "One or more fields are empty", "Ein Feld oder mehrere Felder sind leer" },
    { "registerInvalidInputTitle", "Unable to register user with the given information",
        "Registrierung kann mit den angegebenen Informationen nicht durchgeführt werden" },
    { "verificationTitle", "Verification", "Verifizierung" },
    { "verificationSubtext", "An activation code was sent to your email address.",
        "Bitte Aktivierungscode eingeben." },
    { "verificationCodeResendTitle", "Activation code sent", "Aktivierungscode wurde gesendet" },
    { "verificationCodeEmptyTitle", "Activation code missing", "Aktivierungscode fehlt" },
    { "verificationCodeInvalidTitle", "Invalid activation code", "Aktivierungscode ungültig" },
    { "verificationResendCodeToEmailErrorTitle", "Unable to send activation code to this email address",
        "Aktivierungscode kann nicht an diese Email Adresse gesendet werden." },
    { "verificationSuccessTitle", "Verification succeeded", "Verifizierung Abgeschlossen" },
    { "verificationSuccessSubtext", "Your account is now verified and you are able to login.",
        "Ihr Account ist nun verifiziert und Sie können sich einloggen." },
    { "passwordForgottenTitle", "Password Forgotten", "Passwort vergessen" },
    { "passwordForgottenMessage", "Put in your email address, which is linked to your user account.",
        "Geben Sie ihre Email-Adresse an, welche mit Ihrem Account verknüpft ist." },
    { "passwordForgottenSuccessMessage",
        "A new password was sent to your email address. It is recommanded to change your password and not "
        "keep using the automatically generated one.",
        "Ein neues Passwort wurde an Ihre Email-Adresse gesendet. Es wird empfohlen, dass Sie das "
        "automatisch generierte Passwort schnellstmöglich ändern." },
    { "changePasswordOldPassword", "Old Password", "Altes Passwort" },
    { "changePasswordSuccessMessage",
        "Your password was successfully changed. You can now login with your new password.",
        "Ihr Passwort wurde erfolgreich geändert. Sie können sich nun mit Ihrem neuen Passwort anmelden." },
    { "serverMaintenanceTitle", "Down for maintenance", "Server Wartungsarbeiten" },
    { "serverMaintenanceSubtext",
        "Sorry for the inconvenience but we're performing some maintenance at the moment. We will be back "
        "online shortly. Thanks for your understanding.",
        "Leider führen wir gerade Wartungsarbeiten. In Kürze wird unser Service wieder für Sie erreichbar "
        "sein. Danke für Ihr Verständnis." },
    { "serverMaintenanceTarnvaleTeam", "- Your Tarnvale Team", "- Ihr Tarnvale Team" },
    { "updaterTitle", "Updater", "Updater" },
    { "developmentViewTitle", "Development", "Entwicklung" },
    { "developmentViewSubtitle",
        "Since we value the opinion of our customers we want to actively integrate your feedback into our "
        "development process. For this reason you have the opportunity to vote for features that are of "
        "great importance to you. Once enough people share your opinion we will start working on the "
        "requested features. So please let us know what to work on next. Every vote counts!",
        "Since we value the opinion of our customers we want to actively integrate your feedback into our "
        "development process. For this reason you have the opportunity to vote for features that are of "
        "great importance to you. Once enough people share your opinion we will start working on the "
        "requested features. So please let us know what to work on next. Every vote counts!" },
    { "buttonVoteTitle", "Vote", "Vote" },
    { "buttonUnvoteTitle", "Unvote", "Unvote" },
    { "buttonGTOTrainerTitle", "Trainer Settings", "Trainer Settings" },
    { "buttonFilterTitle", "Filter", "Filter" },
    { "buttonStartTitle", "Start", "Start" },
    { "buttonHistoryTitle", "History", "History" },
    { "buttonShowdownTitle", "Showdown", "Showdown" },
    { "buttonNextHandTitle", "Next Hand", "Next Hand" },
    { "gtoTrainerMissingEntryTitle", "Settings Error", "Settings Fehler" },
    { "gtoTrainerMissingEntryMsg", "One or more settings are invalid.",
        "Eine oder mehrere Einstellungen sind invalide." },
    { "gtoTrainerUnderDevelopmentMsg",
        "This feature is currently under development and will be implemented very soon. Stay tuned.",
        "Dieses Feature ist zur Zeit in Entwicklung und wird bald veröffentlicht werden. Bleib gespannt." },
    { "PokerTableWidgetPotLabelTitle", "Pot", "Pot" },
    { "bettingActionOpenRaise", "Start", "Start" },
    { "bettingActionFold", "FOLD", "FOLD" },
    { "bettingActionCheck", "CHECK", "CHECK" },
    { "bettingActionCall", "CALL", "CALL" },
    { "bettingActionBet", "BET", "BET" },
    { "bettingActionRaise", "RAISE", "RAISE" },
    { "bettingActionAllin", "ALL-IN", "ALL-IN" },
    { "PokerTableWidgetChooseSituationBoxHuLabelText", "Heads-Up", "Heads-Up" },
    { "PokerTableWidgetChooseSituationBoxBBvsSBLabelText", "Blind vs Blind", "Blind vs Blind" },
    { "PokerTableWidgetChooseSituationBoxBTNvsBBLabelText", "BTN vs BB", "BTN vs BB" },
    { "PokerTableWidgetChooseSituationBoxBTNvsSBLabelText", "BTN vs SB", "BTN vs SB" },
    { "PokerTableWidgetChooseSituationBoxTHRoutingLabelText", "Full Game Tree", "Full Game Tree" },
    { "postflopSituationSelectorPreflopSituationHU", "HU", "HU" },
    { "postflopSituationSelectorPreflopSituationBBvsSB", "BBvsSB", "BBvsSB" },
    { "postflopSituationSelectorPreflopSituationBTNvsBB", "BTNvsBB", "BTNvsBB" },
    { "postflopSituationSelectorPreflopSituationBTNvsSB", "BTNvsSB", "BTNvsSB" },
    { "postflopSituationSelectorPreflopSituationTH", "3H", "3H" },
    { "navigationModesDefaultTitle", "Modes:", "Modes:" },
    { "navigationStrategyDefaultTitle", "Strategy", "Strategie" },
    { "navigationRangeDefaultTitle", "Range", "Range" },
    { "navigationEquityDefaultTitle", "Equity", "Equity" },
    { "navigationEVDefaultTitle", "EV", "EV" },
    { "navigationSectionIPTitle", "IP", "IP" },
    { "navigationSectionOOPTitle", "OOP", "OOP" },
    { "navigationSelectCardsDefaultTitle", "Select Flop...", "Wähle Karten..." },
    { "navigationSelectCardsTurnTitle", "Select Turn...", nullptr },
    { "navigationSelectCardsRiverTitle", "Select River...", nullptr },
    { "navigationAcceptTitle", "Accept", "Akzeptieren" },
    { "navigationCancelTitle", "Cancel", "Abbrechen" },
    { "matrixWeightedModeTitle", "Weighted Mode", "Gewichteter Modus" },
};

// Finds a row by key without walking the table. The static is built on the first call, and C++
// makes threads that arrive together wait for that one build; afterwards it is only read, so
// callers take no lock. The values point into kTexts, which lasts as long as the program.
const std::unordered_map<std::string, const Texts*>& text_index()
{
    static const std::unordered_map<std::string, const Texts*> index = [] {
        std::unordered_map<std::string, const Texts*> map;
        // emplace() leaves an existing entry alone: if a key stood in kTexts twice, the earlier
        // row would win and the later one would be ignored without notice.
        for (const Texts& texts : kTexts)
            map.emplace(texts.key, &texts);
        return map;
    }();
    return index;
}

// Guards current_language() and logged_once(), which hand out plain references, so take it before
// touching either. It is not recursive: code that holds it must not call set_language(),
// language() or string(), which lock it themselves.
std::mutex& state_mutex()
{
    static std::mutex mutex;
    return mutex;
}

// The language exactly as it was set, unchecked. A code such as "fr" stays here and is what
// language() returns; string() swaps it for "en" only in its own copy.
std::string& current_language()
{
    static std::string language = "en";
    return language;
}

// What has been logged already, so each fallback logs its Error once per run.
struct LoggedOnce {
    // One flag is enough, since set_language() clears the whole record whenever it sets a
    // language.
    bool unknown_language = false;
    // Keys that had no text in the language in use, whether or not English had one. The set grows
    // with each distinct key, not with each request.
    std::set<std::string> keys;
};

LoggedOnce& logged_once()
{
    static LoggedOnce logged;
    return logged;
}

// The comparison is exact, so "DE" or "de_DE" count as unknown. table_text() makes its own choice
// between the columns, so a further language needs a column in Texts, a branch there and an entry
// here; without the entry, string() would still switch to English.
bool is_known_language(const std::string& language)
{
    return language == "en" || language == "de";
}

} // namespace

void Localizable::set_language()
{
    // read_language() finishes before the other overload takes the mutex, so threads asking for a
    // text do not wait for it.
    set_language(read_language());
}

void Localizable::set_language(const std::string& language)
{
    // The language and the log record change under one lock, so no thread can see the new language
    // together with the old record.
    std::lock_guard<std::mutex> lock(state_mutex());
    current_language() = language;
    // An empty record lets fallbacks be logged again under the new language. Setting the same
    // language a second time clears it as well.
    logged_once() = LoggedOnce {};
}

std::string Localizable::language()
{
    // The returned copy is made before the lock is released; a reference would let the caller read
    // the string while set_language() rewrites it.
    std::lock_guard<std::mutex> lock(state_mutex());
    return current_language();
}

QString Localizable::text(const std::string& key)
{
    // fromStdString() reads the bytes as UTF-8, so umlauts such as the one in "Zurück" depend on
    // this source being compiled with UTF-8 literals.
    return QString::fromStdString(string(key));
}

std::optional<std::string> Localizable::table_text(const std::string& language, const std::string& key)
{
    const auto& index = text_index();
    const auto found = index.find(key);
    if (found == index.end())
        return std::nullopt;
    // For "navigationSelectCardsTurnTitle", "en" gives "Select Turn...", "de" finds a null german
    // and ends with nothing, and "fr" matches neither column and ends the same way.
    const char* text = language == "en" ? found->second->english
        : language == "de"              ? found->second->german
                                        : nullptr;
    if (!text)
        return std::nullopt;
    return std::string(text);
}

// Works in two steps, language first and key second, each with its own fallback. With "fr" set,
// "loginTitle" logs the language once and returns the English "Login"; with "de" set,
// "navigationSelectCardsRiverTitle" logs the key once and returns "Select River...".
std::string Localizable::string(const std::string& key)
{
    // The two flags carry the decision to log out of the locked blocks, so that the logging itself
    // happens without the mutex.
    bool log_language = false;
    bool log_key = false;
    std::string language;
    {
        std::lock_guard<std::mutex> lock(state_mutex());
        language = current_language();
        // Test and set happen under the same lock, so of several threads that meet the unknown
        // language together only one logs it.
        if (!is_known_language(language) && !logged_once().unknown_language) {
            logged_once().unknown_language = true;
            log_language = true;
        }
    }
    // The mutex is free again here. It is not recursive, so logging code that asked for a text
    // while it was held would block on itself.
    if (log_language)
        log_error(ErrorDomain::INTERNAL, ErrorCases::INVALID_PARAM, ErrorProperties::IGNORABLE,
            "[LOCALIZABLE] Unknown language \"" + language + "\", using English");
    // Comes after the message, which has to name the language that was set. Only the local copy
    // changes, and from here on it is "en" or "de", so an empty lookup below can only be due to
    // the key.
    if (!is_known_language(language))
        language = "en";

    std::optional<std::string> text = table_text(language, key);
    if (!text) {
        {
            std::lock_guard<std::mutex> lock(state_mutex());
            // insert() reports true only when the key was not in the set yet, so later requests
            // for the same missing key stay silent.
            log_key = logged_once().keys.insert(key).second;
        }
        if (log_key)
            log_error(ErrorDomain::INTERNAL, ErrorCases::PARSING_ERROR, ErrorProperties::CRITICAL,
                "[LOCALIZABLE] Localized string not found: " + key);
        // This helps when German lacks the text. If language was "en" already, the same lookup
        // fails again and the caller gets an empty string.
        text = table_text("en", key);
    }
    return text.value_or(std::string());
}

} // namespace tv

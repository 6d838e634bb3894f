/*
 * Checks a password against a list of minimum counts. One pass over the text sorts its characters
 * into classes, each rule compares one of those counts with its minimum, and the first rule that
 * falls short is turned into an English message. The order of the rules therefore decides which
 * message the user sees first.
 */
#include "foundation/password_policy.h"

#include <QChar>
#include <QString>
#include <QVector>

namespace tv {

namespace {

struct CharacterCounts {
    int length = 0;
    int uppercase = 0;
    int numbers = 0;
    int special = 0;
};

// Counted by code point, so a letter outside the basic plane is one character.
CharacterCounts count_characters(const std::string& password)
{
    CharacterCounts counts;
    const QVector<uint> points = QString::fromStdString(password).toUcs4();
    for (const uint c : points) {
        // Length grows for every code point, spaces included, while the other counts depend on the
        // class. "Ab 1!" gives length 5, uppercase 1, numbers 1 and special 1; the space adds to
        // the length alone.
        ++counts.length;
        if (QChar::isUpper(c))
            ++counts.uppercase;
        if (QChar::isNumber(c))
            ++counts.numbers;
        else if (!QChar::isLetter(c) && !QChar::isSpace(c))
            ++counts.special;
    }
    return counts;
}

int counted(const CharacterCounts& counts, PasswordPolicy::Test test)
{
    switch (test) {
    case PasswordPolicy::Test::LENGTH: return counts.length;
    case PasswordPolicy::Test::UPPERCASE: return counts.uppercase;
    case PasswordPolicy::Test::NUMBERS: return counts.numbers;
    case PasswordPolicy::Test::SPECIAL: return counts.special;
    }
    // Reached only for a value outside the enumeration; a rule with a positive count then fails.
    return 0;
}

} // namespace

PasswordPolicy::PasswordPolicy(std::vector<Rule> rules)
    : m_rules(std::move(rules))
{
}

const PasswordPolicy& PasswordPolicy::standard()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid
    // until the program ends.
    static const PasswordPolicy policy(
        { { Test::LENGTH, 8 }, { Test::UPPERCASE, 1 }, { Test::NUMBERS, 1 }, { Test::SPECIAL, 1 } });
    return policy;
}

std::vector<PasswordPolicy::Rule> PasswordPolicy::failed_rules(const std::string& password) const
{
    const CharacterCounts counts = count_characters(password);
    std::vector<Rule> failed;
    for (const Rule& rule : m_rules) {
        // The minimum is inclusive: 8 characters pass a rule of 8, 7 fail it.
        if (counted(counts, rule.test) < rule.count)
            failed.push_back(rule);
    }
    return failed;
}

std::optional<std::string> PasswordPolicy::first_failure_message(const std::string& password) const
{
    const std::vector<Rule> failed = failed_rules(password);
    if (failed.empty())
        return std::nullopt;
    return message_for(failed.front());
}

std::string PasswordPolicy::message_for(const Rule& rule)
{
    const std::string n = std::to_string(rule.count);
    switch (rule.test) {
    case Test::LENGTH: return "Password needs a minimum of " + n + " characters";
    case Test::UPPERCASE: return "Password needs a minimum of " + n + " uppercase characters";
    case Test::NUMBERS: return "Password needs a minimum of " + n + " numeric character";
    case Test::SPECIAL: return "Password needs a minimum of " + n + " special character";
    }
    return {};
}

std::optional<std::string> password_policy_message(const std::string& password)
{
    return PasswordPolicy::standard().first_failure_message(password);
}

} // namespace tv

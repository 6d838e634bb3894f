#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tv {

// The strength rules an account password must meet. Tests run in the order given; the first one that
// fails names what is missing.
class PasswordPolicy {
public:
    enum class Test { LENGTH, UPPERCASE, NUMBERS, SPECIAL };
    struct Rule {
        Test test;
        int count;
    };

    explicit PasswordPolicy(std::vector<Rule> rules);
    // Length 8, one upper-case letter, one number, one special character.
    static const PasswordPolicy& standard();

    // The rules the UTF-8 text fails, in rule order.
    std::vector<Rule> failed_rules(const std::string& password) const;
    // The message of the first failing rule; none when the password passes.
    std::optional<std::string> first_failure_message(const std::string& password) const;
    static std::string message_for(const Rule& rule);

private:
    std::vector<Rule> m_rules;
};

// The standard policy's message for the password; none when it passes.
std::optional<std::string> password_policy_message(const std::string& password);

} // namespace tv

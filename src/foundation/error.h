#pragma once

#include <string>
#include <utility>

namespace tv {

enum class ErrorDomain { INTERNAL, SOLVER, SERVER };
enum class ErrorCases { UNDEFINED, INVALID_PARAM, PARSING_ERROR, UNREACHABLE, UNEXPECTED_RESPONSE };
enum class ErrorProperties { UNDEFINED, IGNORABLE, SHOULD_NOT_HAPPEN, CRITICAL, CORRUPTED, FATAL };

inline constexpr const char* INVALID_ERROR_CODE = "0x000000";

// Value texts ("0x03"); empty for a value that is no member.
std::string value_text(ErrorDomain domain);
std::string value_text(ErrorCases error_case);
std::string value_text(ErrorProperties property);

// Member names ("SERVER"); empty for a value that is no member.
std::string member_name(ErrorDomain domain);
std::string member_name(ErrorCases error_case);

// The code "0x" + domain + case + property digits, or INVALID_ERROR_CODE.
std::string get_error_code_for(ErrorDomain domain, ErrorCases error_case, ErrorProperties property);
// The same from raw value texts, as the enumerations hold them.
std::string get_error_code_for_values(
    const std::string& domain, const std::string& error_case, const std::string& property);

// (title, description) for the message overlay; fixed English texts.
std::pair<std::string, std::string> get_localized_string_for_error(ErrorDomain domain, ErrorCases error_case);

// A failure as a value: built by the component that meets it, logged, returned as an empty result.
struct Error {
    ErrorDomain error_domain = ErrorDomain::INTERNAL;
    ErrorCases error_case = ErrorCases::UNDEFINED;
    ErrorProperties error_property = ErrorProperties::UNDEFINED;
    std::string description;

    Error() = default;
    Error(ErrorDomain domain, ErrorCases c, ErrorProperties property, std::string text)
        : error_domain(domain)
        , error_case(c)
        , error_property(property)
        , description(std::move(text))
    {
    }

    std::string code() const { return get_error_code_for(error_domain, error_case, error_property); }
    // "Error Code: <code>, Error description: <description>" to the console and errors.txt.
    void log() const;
    std::string to_string() const;
};

// Builds, logs and returns the record in one step.
Error log_error(ErrorDomain domain, ErrorCases error_case, ErrorProperties property, std::string description);

} // namespace tv

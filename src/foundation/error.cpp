/*
 * Builds error codes and display texts from three enumerations and logs error records. A code
 * starts as one "0x.." text for each part; code_digits checks each text and strips its prefix, and
 * the digits are joined in the order domain, case, property. Logging goes from log_error through
 * Error::log and to_string, which asks for the code on the way. A part that fails its check turns
 * the whole code into INVALID_ERROR_CODE instead of raising an error.
 */
#include "foundation/error.h"

#include "foundation/logger.h"

namespace tv {

std::string value_text(ErrorDomain domain)
{
    switch (domain) {
    case ErrorDomain::INTERNAL: return "0x01";
    case ErrorDomain::SOLVER: return "0x02";
    case ErrorDomain::SERVER: return "0x03";
    }
    // The empty text fails the length check in code_digits, so a value outside the enumeration
    // ends as INVALID_ERROR_CODE.
    return {};
}

std::string value_text(ErrorCases error_case)
{
    // The numbers are not member positions: INVALID_PARAM is second in the enumeration but has
    // "0x02", and "0x01" is not used. Casting the member to a number would give other codes.
    switch (error_case) {
    case ErrorCases::UNDEFINED: return "0x00";
    case ErrorCases::INVALID_PARAM: return "0x02";
    case ErrorCases::PARSING_ERROR: return "0x03";
    case ErrorCases::UNREACHABLE: return "0x04";
    case ErrorCases::UNEXPECTED_RESPONSE: return "0x05";
    }
    return {};
}

std::string value_text(ErrorProperties property)
{
    switch (property) {
    case ErrorProperties::UNDEFINED: return "0x00";
    case ErrorProperties::IGNORABLE: return "0x01";
    case ErrorProperties::SHOULD_NOT_HAPPEN: return "0x02";
    case ErrorProperties::CRITICAL: return "0x03";
    case ErrorProperties::CORRUPTED: return "0x04";
    case ErrorProperties::FATAL: return "0x05";
    }
    return {};
}

std::string member_name(ErrorDomain domain)
{
    switch (domain) {
    case ErrorDomain::INTERNAL: return "INTERNAL";
    case ErrorDomain::SOLVER: return "SOLVER";
    case ErrorDomain::SERVER: return "SERVER";
    }
    return {};
}

std::string member_name(ErrorCases error_case)
{
    switch (error_case) {
    case ErrorCases::UNDEFINED: return "UNDEFINED";
    case ErrorCases::INVALID_PARAM: return "INVALID_PARAM";
    case ErrorCases::PARSING_ERROR: return "PARSING_ERROR";
    case ErrorCases::UNREACHABLE: return "UNREACHABLE";
    case ErrorCases::UNEXPECTED_RESPONSE: return "UNEXPECTED_RESPONSE";
    }
    return {};
}

namespace {

// Two hex digits after "0x" within [low, 255]; the digits as written, or empty.
std::string code_digits(const std::string& value, int low)
{
    // The length is tested first, so the two index reads stay inside the text. An upper-case "0X"
    // is refused.
    if (value.size() != 4 || value[0] != '0' || value[1] != 'x')
        return {};
    int number = 0;
    for (char c : value.substr(2)) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return {};
        // For "0x1f" this gives 1, then 1 * 16 + 15 = 31.
        number = number * 16 + digit;
    }
    if (number < low || number > 255)
        return {};
    // The digits keep their letter case, so "0x1F" and "0x1f" lead to codes that differ as text.
    return value.substr(2);
}

} // namespace

std::string get_error_code_for_values(
    const std::string& domain, const std::string& error_case, const std::string& property)
{
    // The lower limit of 1 refuses domain "0x00", so no accepted code can equal
    // INVALID_ERROR_CODE.
    const std::string d = code_digits(domain, 1);
    const std::string c = code_digits(error_case, 0);
    const std::string p = code_digits(property, 0);
    if (d.empty() || c.empty() || p.empty())
        return INVALID_ERROR_CODE;
    // SERVER, UNEXPECTED_RESPONSE and CRITICAL give "03", "05" and "03", joined as "0x030503".
    return "0x" + d + c + p;
}

std::string get_error_code_for(ErrorDomain domain, ErrorCases error_case, ErrorProperties property)
{
    return get_error_code_for_values(value_text(domain), value_text(error_case), value_text(property));
}

std::pair<std::string, std::string> get_localized_string_for_error(ErrorDomain domain, ErrorCases error_case)
{
    // These defaults remain for values outside the enumerations: an unknown domain returns both at
    // once, an unknown case keeps only the description.
    std::string title = "Internal Error";
    std::string description = "Undefined Error";
    const std::string domain_name = member_name(domain);
    if (domain_name.empty())
        return { title, description };
    // The comparisons rely on the exact words of member_name; a name changed there must change
    // here too.
    if (domain_name == "INTERNAL")
        title = "INTERNAL ERROR";
    else if (domain_name == "SOLVER")
        title = "SOLVER ERROR";
    else if (domain_name == "SERVER")
        title = "SERVER ERROR";

    const std::string case_name = member_name(error_case);
    if (case_name == "UNDEFINED")
        description = "UNDEFINED";
    else if (case_name == "INVALID_PARAM")
        description = "INVALID PARAMETER";
    else if (case_name == "PARSING_ERROR")
        description = "FAULTY PARSING";
    else if (case_name == "UNREACHABLE")
        description = "UNREACHABLE";
    else if (case_name == "UNEXPECTED_RESPONSE")
        description = "UNEXPECTED RESPONSE";
    return { title, description };
}

std::string Error::to_string() const
{
    // The code is worked out from the current fields at each call, so changing a field changes the
    // next text.
    return "Error Code: " + code() + ", Error description: " + description;
}

void Error::log() const
{
    eprint(to_string());
}

Error log_error(ErrorDomain domain, ErrorCases error_case, ErrorProperties property, std::string description)
{
    Error error(domain, error_case, property, std::move(description));
    // The record is already logged when the caller receives it; calling log() on it again writes
    // it twice.
    error.log();
    return error;
}

} // namespace tv

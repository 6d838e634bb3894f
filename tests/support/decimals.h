#pragma once

// Chip and bet amounts written as literals in test tables.
#include "foundation/decimal.h"

#include <QString>
#include <QtGlobal>

#include <string>

namespace tv::test {

// A misspelt literal stops the test program at once instead of reading an empty value.
inline Decimal dec(const std::string& text)
{
    const auto value = Decimal::from_string(text);
    if (!value)
        qFatal("bad decimal in test table: %s", text.c_str());
    return *value;
}

inline Decimal dec(const char* text)
{
    return dec(std::string(text));
}

inline Decimal dec(const QString& text)
{
    return dec(text.toStdString());
}

} // namespace tv::test

#pragma once

#include "foundation/logger.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

namespace tv::test {

// Sends standard output to a file until finished, then gives back its lines.
class ConsoleCapture {
public:
    explicit ConsoleCapture(const QString& path)
        : m_path(path.toStdString())
    {
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        redirect_stdout_to(m_path);
    }
    ~ConsoleCapture() { restore(); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    QStringList finish()
    {
        restore();
        return read_lines(m_path);
    }

    static QStringList read_lines(const std::string& path)
    {
        QStringList lines;
        std::ifstream file(path);
        for (std::string line; std::getline(file, line);)
            lines << QString::fromStdString(line);
        return lines;
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    std::string m_path;
    int m_saved = -1;
};

} // namespace tv::test

#pragma once

// Reading back what the code under test wrote.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace tv::test {

// The whole file, or nothing when it cannot be read.
inline QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace tv::test

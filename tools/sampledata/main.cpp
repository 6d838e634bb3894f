// Writes the sample preflop solutions: the three catalogues and the run files below
// MonkerSolves/ConvertedRuns/ of the given folder (the program data folder's MonkerConversion/).
#include "preflop_model.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <string>

namespace {

bool write_file(const QString& path, const std::string& text)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // Unchanged files are left alone, so a rebuild touches nothing.
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == QByteArray::fromStdString(text))
        return true;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(text.data(), static_cast<qint64>(text.size()));
    return out.commit();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarnvale-sampledata <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const auto& solutions = tv::sample::sample_solutions();
    bool ok = true;
    ok = ok
        && write_file(
            folder + "/preflop_to_postflop_situations.txt", tv::sample::postflop_situations_text(solutions));
    ok = ok && write_file(folder + "/preflop_situations.txt", tv::sample::preflop_situations_text(solutions));
    ok = ok
        && write_file(
            folder + "/preflop_to_postflop_map.txt", tv::sample::preflop_to_postflop_map_text(solutions));
    const QString runs = folder + "/MonkerSolves/ConvertedRuns/";
    for (const auto& file : solutions.files)
        ok = ok
            && write_file(runs + QString::fromStdString(file.relative_path), tv::sample::run_file_text(file));
    // The build's stamp: newer than the generator even when no byte changed.
    QFile stamp(folder + "/preflop_situations.txt");
    ok = ok && stamp.open(QIODevice::ReadWrite)
        && stamp.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
    if (!ok) {
        std::fprintf(stderr, "tarnvale-sampledata: cannot write below %s\n", argv[1]);
        return 1;
    }
    return 0;
}

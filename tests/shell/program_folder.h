#pragma once

// A program folder that the real program starts from, the package that updates it, and what a start
// of the real program in it does.
#include "support/file_contents.h"
#include "update_store_helper.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace tv::test {

inline bool write_file_at(const QString& path, const QByteArray& bytes)
{
    return QDir().mkpath(QFileInfo(path).absolutePath()) && write_bytes(path, bytes);
}

// Names, kinds, modes, link targets and contents of everything below the folder, in one hash; the
// folders named in `left_out` (relative paths) and what they hold are not in it.
inline QByteArray folder_hash(const QString& folder, const QStringList& left_out = {})
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext())
        paths << it.next();
    paths.sort();
    for (const QString& path : paths) {
        const QString relative = QDir(folder).relativeFilePath(path);
        const bool skipped = std::any_of(left_out.begin(), left_out.end(),
            [&](const QString& out) { return relative == out || relative.startsWith(out + "/"); });
        if (skipped)
            continue;
        const QFileInfo info(path);
        hash.addData(relative.toUtf8());
        if (info.isSymLink()) {
            hash.addData("l" + info.symLinkTarget().toUtf8());
            continue;
        }
        hash.addData(QByteArray::number(int(info.permissions())) + (info.isDir() ? "d" : "f"));
        if (info.isFile())
            hash.addData(read_file(path));
    }
    return hash.result();
}

// What a start writes, left out where a folder is compared before and after one.
inline const QStringList START_WRITES = { QStringLiteral("Resources/Logs") };

inline QByteArray program_bytes()
{
    static const QByteArray bytes = read_file(QStringLiteral(TARNVALE_PROGRAM_DIR "/tarnvale"));
    return bytes;
}

// The real program with bytes of its own behind it: it still starts, and it is told apart.
inline QByteArray new_program_bytes()
{
    return program_bytes() + QByteArray("\nnew program\n");
}

// A program folder that the real program starts from: the program, its token key, catalogues,
// settings, style sheet, font folder and log folder, and a library.
inline bool make_program_folder(const QString& folder)
{
    const QString program = folder + "/tarnvale";
    bool ok = !program_bytes().isEmpty() && write_file_at(program, program_bytes())
        && QFile::setPermissions(program, QFile::permissions(TARNVALE_PROGRAM_DIR "/tarnvale"))
        && QDir().mkpath(folder + "/Resources/Logs")
        && QDir().mkpath(folder + "/ViewerGUI/GFX/Fonts/Montserrat")
        && write_file_at(folder + "/Resources/config.txt", "language=en\n")
        && write_file_at(folder + "/ViewerGUI/GFX/style-sheet.txt", "QWidget {}\n")
        && write_file_at(folder + "/UserLoginSystem/Keys/jwtRS256.key.pub", "old key\n")
        && write_file_at(folder + "/lib/libcore.so", "old core");
    for (const char* name :
        { "preflop_to_postflop_situations.txt", "preflop_situations.txt", "preflop_to_postflop_map.txt" })
        ok = ok
            && write_file_at(folder + "/MonkerConversion/" + name,
                read_file(QStringLiteral(TARNVALE_PROGRAM_DIR "/MonkerConversion/") + name));
    return ok;
}

// Replaces the token key (in a subfolder, first, so that a start reads it half installed), the
// program and the library, and brings a file in two new folders; the settings entry is left out.
inline std::vector<PackageEntry> update_entries()
{
    static const QByteArray library = noise(64 * 1024);
    return { { QStringLiteral("UserLoginSystem/Keys/jwtRS256.key.pub"), QByteArray("new key\n") },
        { QStringLiteral("tarnvale"), new_program_bytes(), PackageEntry::FILE, 0111 },
        { QStringLiteral("lib/libcore.so"), library },
        { QStringLiteral("plugins/extra/readme.txt"), QByteArray("new") },
        { QStringLiteral("Resources/config.txt"), QByteArray("language=de\n") } };
}

struct ProgramStart {
    bool finished = false;
    int exit_code = -1;
    QString output;
};

// Starts the real program in the folder up to its interface, as a user's start would, and waits for
// its end; 60 s is far above a sanitized start on a loaded machine.
inline ProgramStart start_program_in(const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(QDir::tempPath());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARNVALE_STARTUP_ONLY"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(folder + "/tarnvale", QStringList());
    ProgramStart start;
    start.finished = process.waitForFinished(60000);
    if (!start.finished) {
        process.kill();
        process.waitForFinished();
    }
    start.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    start.output = QString::fromUtf8(process.readAll());
    return start;
}

// The lines a start wrote to updater_log.txt, without their times.
inline QStringList updater_log_lines(const QString& folder)
{
    QStringList lines;
    for (const QByteArray& line : read_file(folder + "/Resources/Logs/updater_log.txt").split('\n')) {
        const int tag = line.indexOf("[UPDATER]");
        if (tag >= 0)
            lines << QString::fromUtf8(line.mid(tag));
    }
    return lines;
}

} // namespace tv::test

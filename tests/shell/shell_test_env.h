#pragma once

// A program folder for shell tests pointed at the stand-in server: its token key installed, a
// settings file, log files, and the server settings of the run.
#include "foundation/constants.h"
#include "foundation/logger.h"
#include "foundation/settings.h"
#include "server/server_settings.h"
#include "sources/error_handler.h"
#include "sources/preflop_files.h"
#include "support/devserver_fixture.h"
#include "support/file_contents.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace tv::test {

class ShellTestEnv {
public:
    bool set_up(const DevServerFixture& server)
    {
        const QString root = m_dir.path();
        QDir(root).mkpath("UserLoginSystem/Keys");
        QDir(root).mkpath("Resources/Logs");
        QDir(root).mkpath("ViewerGUI/GFX");
        if (!QFile::copy(server.public_key_file(), root + "/UserLoginSystem/Keys/jwtRS256.key.pub"))
            return false;
        // Icons, fonts and frames come from the source tree's data folder.
        for (const char* folder :
            { "Fonts", "Icons", "LoginIcons", "NavigationIcons", "FeatureIcons", "LI_image_seq" })
            QFile::link(QStringLiteral(TARNVALE_SOURCE_DIR "/data/ViewerGUI/GFX/") + folder,
                root + "/ViewerGUI/GFX/" + folder);
        QFile::copy(QStringLiteral(TARNVALE_SOURCE_DIR "/data/ViewerGUI/GFX/style-sheet.txt"),
            root + "/ViewerGUI/GFX/style-sheet.txt");
        init_folders_at(root.toStdString(), root.toStdString(), FolderLayout::DEVELOPMENT_RUN);
        if (!load_public_token_key())
            return false;
        set_config_file_path(settings_file_path());
        write_settings("language=en\n");
        init_path(log_file().toStdString());
        init_error_path(m_dir.filePath("Resources/Logs/errors.txt").toStdString());
        set_server_settings({ server.host().toStdString(), server.port(), server.ca_file().toStdString() });
        return true;
    }
    void write_settings(const QByteArray& text)
    {
        QFile file(QString::fromStdString(settings_file_path()));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
    }
    QString log_file() const { return m_dir.filePath("Resources/Logs/log.txt"); }
    QByteArray settings_text() const { return read_file(QString::fromStdString(settings_file_path())); }

private:
    QTemporaryDir m_dir;
};

// The stand-in server, this environment over it and the fonts. Empty on success, else what failed.
inline std::string start_server_and_env(
    std::unique_ptr<DevServerFixture>& server, ShellTestEnv& env, const DevServerOptions& options = {})
{
    server = std::make_unique<DevServerFixture>(options);
    if (!server->start())
        return server->error().toStdString();
    if (!env.set_up(*server))
        return "the program folder could not be set up";
    if (load_fonts() <= 0)
        return "no font was loaded";
    return {};
}

// What every window test needs before its first window: the stand-in server, this environment, the
// fonts and display values, and the process-wide reporter (taken first: the windows come and go).
// Empty on success, else what failed.
inline std::string start_window_tests(std::unique_ptr<DevServerFixture>& server, ShellTestEnv& env,
    AppController* reporter, const DevServerOptions& options = {})
{
    if (std::string failure = start_server_and_env(server, env, options); !failure.empty())
        return failure;
    init_device_constants(1920, 1080, 1.0, REF_DPI);
    init_error_handler(reporter);
    return {};
}

// The viewer pages need the run files, the table image and the suit icons of the built program in
// the test's program folder; then the preflop catalogues are read from there.
inline bool link_viewer_data()
{
    const QString base = QString::fromStdString(basedir());
    if (!QFile::link(QStringLiteral(TARNVALE_PROGRAM_DIR "/MonkerConversion"), base + "/MonkerConversion"))
        return false;
    for (const char* folder : { "Table", "CardIcons" })
        QFile::link(QStringLiteral(TARNVALE_SOURCE_DIR "/data/ViewerGUI/GFX/") + folder,
            base + "/ViewerGUI/GFX/" + folder);
    return read_preflop_catalogues();
}

} // namespace tv::test

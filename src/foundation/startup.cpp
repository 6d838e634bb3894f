/*
 * Takes the process from its command line to the running interface in two stages. run_program
 * calls load_program first, and a non-zero result ends the process there. Next comes the rights
 * check, and only a process that passes it goes on to start_program, whose result becomes the exit
 * code. Work of higher layers arrives as callbacks in StartupSteps and runs between the fixed
 * steps, so the order of the calls matters.
 */
#include "foundation/startup.h"

#include "foundation/constants.h"
#include "foundation/localizable.h"
#include "foundation/logger.h"
#include "foundation/privileges.h"
#include "foundation/settings.h"

#include <QFile>
#include <QFileInfo>

namespace tv {
namespace {

// Shared by all refusals here, so the exit code alone does not tell which file was at fault; the
// console line does.
constexpr int kMissingFileExit = 2;

int refuse_start(const std::string& what, const std::string& path)
{
    cprint("[STARTUP] Cannot start: " + what + ":", path);
    return kMissingFileExit;
}

bool is_readable_file(const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    return info.isFile() && info.isReadable();
}

// Creates the update client's own log empty, or empties it. A read-only data folder is no reason to stop.
void empty_update_client_log()
{
    QFile file(QString::fromStdString(UPDATER_PATH()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        oprint("[STARTUP] Could not empty the update client's log, going on:", UPDATER_PATH(),
            file.errorString());
        return;
    }
    file.close();
}

} // namespace

int load_program(const std::string& program_path, const StartupSteps& steps)
{
    init_folders(program_path);
    if (steps.undo_interrupted_install)
        steps.undo_interrupted_install();

    if (!load_public_token_key())
        return refuse_start("the token public key file is missing or unreadable", token_public_key_path());

    if (steps.read_preflop_catalogues && !steps.read_preflop_catalogues())
        return refuse_start("the preflop catalogues could not be read", monker_conversion_path());

    if (!is_readable_file(settings_file_path()))
        return refuse_start("the settings file is missing or unreadable", settings_file_path());
    Localizable::set_language();

    // The interface cannot be built without them: better a clear stop now than a broken window later.
    if (!is_readable_file(style_sheet_path()))
        return refuse_start("the style sheet is missing or unreadable", style_sheet_path());
    if (!QFileInfo(QString::fromStdString(fonts_path())).isDir())
        return refuse_start("the font folder is missing", fonts_path());

    // The step returns nothing, so a failed look-up cannot stop the start by its result.
    if (steps.resolve_server_host)
        steps.resolve_server_host();
    return 0;
}

int start_program(const StartupSteps& steps)
{
    if (steps.select_credential_store)
        steps.select_credential_store();
    // Under run_program this comes after the rights check, so a process that only asks for a
    // relaunch leaves the log as it was.
    empty_update_client_log();
    update_config_values();
    if (steps.init_solver_settings)
        steps.init_solver_settings(settings_file_path());
    constants::init_constants_from_config();
    init_path(LOGGER_PATH());
    init_error_path(LOGGER_ERROR_PATH());
    set_root_dir();
    if (!redirect_stdout_to(PRINT_PATH()))
        return refuse_start("the log folder does not take stdout.txt for appending", PRINT_PATH());
    if (!steps.start_gui)
        return 0;
    return steps.start_gui();
}

int run_program(int argc, char** argv, const StartupSteps& steps)
{
    // argc may be 0 and argv[0] null; building a std::string from a null pointer is undefined, so
    // an empty path stands in.
    const int loaded = load_program(argc > 0 && argv[0] ? argv[0] : "", steps);
    if (loaded != 0)
        return loaded;
    if (!has_admin_rights()) {
        request_elevated_relaunch(argc, argv);
        // If the call returns, this process ends with 0 whatever became of the request.
        return 0;
    }
    return start_program(steps);
}

} // namespace tv

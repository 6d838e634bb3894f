/*
 * Holds the run's start-up state in function-local statics: the two folders, the token key text,
 * the keep-logged-in flag and the display values. The start steps write that state and the small
 * getters read it back. Paths are not stored but built from the folders on each call, so
 * init_folders or init_folders_at has to run before anything that uses a path, such as loading the
 * key or the fonts. Until then the folders are empty and a path starts at the file system root, as
 * in "/Resources/config.txt".
 */
#include "foundation/constants.h"

#include "foundation/regular_file.h"

#include "foundation/error.h"
#include "foundation/logger.h"
#include "foundation/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>

#include <cmath>

namespace tv {
namespace {

struct Folders {
    FolderLayout layout = FolderLayout::INSTALLED_BUILD;
    std::string program_data;
    std::string install;
};

// Written on the main thread before any other thread exists, read-only afterwards.
Folders& folders()
{
    // Built on the first call, so code that runs early cannot meet it unconstructed;
    // init_folders_at assigns through the returned reference.
    static Folders value;
    return value;
}

std::string& token_key_text()
{
    static std::string text;
    return text;
}

bool& keep_logged_in_value()
{
    static bool value = false;
    return value;
}

DeviceConstants& device_values()
{
    static DeviceConstants values;
    return values;
}

// Adds the one separating slash, so `relative` carries none in front; a slash at its end survives,
// as in MONKER_SOLUTIONS_PATH.
std::string in_folder(const std::string& folder, const char* relative)
{
    return folder + "/" + relative;
}

// The folder of the path by which the program was started; a bare name was found on PATH, where only
// the running image tells the folder.
std::string executable_folder(const std::string& program_path)
{
    QString path = QString::fromStdString(program_path);
    if (!path.contains('/'))
        path = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    // A relative path is resolved against the current directory, so this must run before any
    // change of that directory: "./bin/app" started in /home/u gives /home/u/bin.
    return QDir::cleanPath(QFileInfo(path).absolutePath()).toStdString();
}

} // namespace

void init_folders(const std::string& program_path)
{
    const std::string folder = executable_folder(program_path);
    // The build tree lays out its program folder beside CMake's cache.
    const bool development = QFileInfo::exists(QString::fromStdString(folder + "/../CMakeCache.txt"));
    const FolderLayout layout = development ? FolderLayout::DEVELOPMENT_RUN : FolderLayout::INSTALLED_BUILD;
    cprint(development ? "[CONSTANTS] Development run from the build tree, program folder:"
                       : "[CONSTANTS] Installed build, program folder:",
        folder);
    init_folders_at(folder, folder, layout);
}

void init_folders_at(
    const std::string& program_data_folder, const std::string& install_folder, FolderLayout layout)
{
    // Must come before the next line: settings_file_path() reads the install folder stored here.
    folders() = Folders { layout, program_data_folder, install_folder };
    set_config_file_path(settings_file_path());
}

FolderLayout folder_layout()
{
    return folders().layout;
}
std::string basedir()
{
    return folders().program_data;
}
std::string root_dir()
{
    return folders().install;
}

std::string MONKER_SOLUTIONS_PATH()
{
    return in_folder(basedir(), MONKER_SOLUTIONS_RELATIVE_PATH);
}
std::string monker_conversion_path()
{
    return in_folder(basedir(), MONKER_CONVERSION_RELATIVE_PATH);
}
std::string token_public_key_path()
{
    return in_folder(basedir(), TOKEN_PUBLIC_KEY_RELATIVE_PATH);
}
std::string fonts_path()
{
    return in_folder(basedir(), FONTS_RELATIVE_PATH);
}
std::string style_sheet_path()
{
    return in_folder(basedir(), "ViewerGUI/GFX/style-sheet.txt");
}
std::string UPDATER_PATH()
{
    return in_folder(basedir(), UPDATE_CLIENT_LOG_RELATIVE_PATH);
}
std::string settings_file_path()
{
    return root_dir() + "/Resources/config.txt";
}
std::string logs_path()
{
    return root_dir() + "/Resources/Logs";
}
std::string LOGGER_PATH()
{
    return logs_path() + "/log.txt";
}
std::string LOGGER_ERROR_PATH()
{
    return logs_path() + "/errors.txt";
}
std::string LOGGER_UPDATER_PATH()
{
    return logs_path() + "/updater_log.txt";
}
std::string PRINT_PATH()
{
    return logs_path() + "/stdout.txt";
}
std::string SESSION_HISTORIES_PATH()
{
    return root_dir() + "/Resources/SessionHistories";
}

bool load_public_token_key()
{
    FileContent file = read_regular_file(token_public_key_path(), 64 * 1024);
    if (!file.ok())
        return false;
    // Reached only after a good read, so a failed load leaves the earlier text in place.
    token_key_text() = std::move(*file.bytes);
    return true;
}

std::string PUBLIC_RSA_TOKEN_KEY()
{
    return token_key_text();
}

namespace constants {
void init_constants_from_config()
{
    keep_logged_in_value() = read_keep_me_logged_in();
}
} // namespace constants

bool KEEP_ME_LOGGED_IN()
{
    return keep_logged_in_value();
}

// Changes no state despite its name; the folder was fixed by init_folders_at.
void set_root_dir()
{
    oprint("ROOT_DIR:", root_dir());
}

DeviceConstants compute_device_constants(int width, int height, double pixel_ratio, double logical_dpi)
{
    DeviceConstants values;
    values.screen_width = width;
    values.screen_height = height;
    // The fraction is cut, not rounded: a ratio of 1.75 is kept as 1.
    values.device_pixel_ratio = static_cast<int>(std::trunc(pixel_ratio));
    values.device_dpi = logical_dpi;
    values.dpi_scale_factor = logical_dpi / REF_DPI;
    // The width needs the factor above and the height needs the width, so the order matters. At 96
    // DPI the factor is 96 / 144 = 0.667, the width 666.67 and the height 666.67 * 19 / 32 =
    // 395.8, cut to 395.
    values.min_main_window_width = INITIAL_MIN_MAIN_WINDOW_WIDTH * values.dpi_scale_factor;
    values.min_main_window_height = static_cast<int>(values.min_main_window_width / GUI_APP_RATIO);
    return values;
}

void init_device_constants(int width, int height, double pixel_ratio, double logical_dpi)
{
    device_values() = compute_device_constants(width, height, pixel_ratio, logical_dpi);
}

// Before init_device_constants runs, this and the getters below return the DeviceConstants
// defaults, such as 1200 by 700.
int SCREEN_WIDTH()
{
    return device_values().screen_width;
}
int SCREEN_HEIGHT()
{
    return device_values().screen_height;
}
int DEVICE_PIXEL_RATIO()
{
    return device_values().device_pixel_ratio;
}
double DEVICE_DPI()
{
    return device_values().device_dpi;
}
double DPI_SCALE_FACTOR()
{
    return device_values().dpi_scale_factor;
}
double MIN_MAIN_WINDOW_WIDTH()
{
    return device_values().min_main_window_width;
}
int MIN_MAIN_WINDOW_HEIGHT()
{
    return device_values().min_main_window_height;
}

int load_fonts(FontFaces faces)
{
    const QDir dir(QString::fromStdString(fonts_path()));
    if (!dir.exists()) {
        log_error(ErrorDomain::INTERNAL, ErrorCases::INVALID_PARAM, ErrorProperties::FATAL,
            "[CONSTANTS] Font folder is missing: " + fonts_path());
        return 0;
    }
    int registered = 0;
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    for (const QString& name : names) {
        if (!name.contains(QLatin1String(".ttf")) || !QFileInfo(dir.filePath(name)).isFile())
            continue;
        const bool italic = name.contains(QLatin1String("_Italic"), Qt::CaseInsensitive);
        // UPRIGHT and ITALIC split the files without overlap, so loading one and then the other
        // covers the same set as ALL, with no file taken twice.
        if ((faces == FontFaces::UPRIGHT && italic) || (faces == FontFaces::ITALIC && !italic))
            continue;
        // Qt returns an id of 0 or more, or -1 on failure; a file it refuses is logged and the
        // loop goes on with the rest.
        if (QFontDatabase::addApplicationFont(dir.filePath(name)) >= 0)
            ++registered;
        else
            log_error(ErrorDomain::INTERNAL, ErrorCases::INVALID_PARAM, ErrorProperties::IGNORABLE,
                "[CONSTANTS] Font could not be registered: " + dir.filePath(name).toStdString());
    }
    return registered;
}

} // namespace tv

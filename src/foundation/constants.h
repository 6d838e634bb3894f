#pragma once

#include <string>

namespace tv {

// Program constants.
inline constexpr const char* APP_NAME = "Tarnvale";
inline constexpr const char* APP_VERSION = "1.6.5";
// Service and user name of the credential-store entry.
inline constexpr const char* PRODUCT_NAME = "Tarnvale";
inline constexpr const char* PRODUCT_USER_IDENTIFIER = "GenericUser";

// Fixed parts of the two folders' layout.
inline constexpr const char* TOKEN_PUBLIC_KEY_RELATIVE_PATH = "UserLoginSystem/Keys/jwtRS256.key.pub";
inline constexpr const char* FONTS_RELATIVE_PATH = "ViewerGUI/GFX/Fonts/Montserrat";
inline constexpr const char* MONKER_CONVERSION_RELATIVE_PATH = "MonkerConversion";
inline constexpr const char* MONKER_SOLUTIONS_RELATIVE_PATH = "MonkerConversion/MonkerSolves/ConvertedRuns/";
inline constexpr const char* UPDATE_CLIENT_LOG_RELATIVE_PATH = "Build/update_client_log.txt";

// Which layout a run uses. On this platform both folders are the executable's folder either way;
// a development run is one started from the build tree's program folder.
enum class FolderLayout { INSTALLED_BUILD, DEVELOPMENT_RUN };

// Load-time step: determines the layout from the path by which the program was started, writes one
// console line naming it, and fixes both folders and the derived paths for the run.
void init_folders(const std::string& program_path);
// The same with the folders given (tests, tools).
void init_folders_at(
    const std::string& program_data_folder, const std::string& install_folder, FolderLayout layout);

FolderLayout folder_layout();
// The program data folder (read-only data shipped with the program).
std::string basedir();
// The install folder (Resources/ with settings, logs, sessions).
std::string root_dir();

// Derived paths; each is fixed once the folders are. Values fixed at run time are functions.
std::string MONKER_SOLUTIONS_PATH(); // basedir + "/MonkerConversion/MonkerSolves/ConvertedRuns/"
std::string monker_conversion_path(); // basedir + "/MonkerConversion"
std::string token_public_key_path(); // basedir + "/UserLoginSystem/Keys/jwtRS256.key.pub"
std::string fonts_path(); // basedir + "/ViewerGUI/GFX/Fonts/Montserrat"
std::string style_sheet_path(); // basedir + "/ViewerGUI/GFX/style-sheet.txt"
std::string UPDATER_PATH(); // the update client's own log, in basedir + "/Build"
std::string settings_file_path(); // root_dir + "/Resources/config.txt"
std::string logs_path(); // root_dir + "/Resources/Logs"
std::string LOGGER_PATH(); // .../log.txt
std::string LOGGER_ERROR_PATH(); // .../errors.txt
std::string LOGGER_UPDATER_PATH(); // .../updater_log.txt
std::string PRINT_PATH(); // .../stdout.txt
std::string SESSION_HISTORIES_PATH(); // root_dir + "/Resources/SessionHistories"

// Load-time step: reads the token public key file whole. False when it cannot be read.
bool load_public_token_key();
// The whole text of the token public key file, empty until loaded.
std::string PUBLIC_RSA_TOKEN_KEY();

// Start step: reads keep_me_logged_in from the settings file into KEEP_ME_LOGGED_IN().
// The solver settings have a reader of the same name; the nested namespace keeps the two apart.
namespace constants {
void init_constants_from_config();
} // namespace constants
// False until read at start; a later rewrite of the file does not change it.
bool KEEP_ME_LOGGED_IN();

// Writes the "ROOT_DIR:" line with the install folder (console and log.txt).
void set_root_dir();

// Display constants.
inline constexpr int REF_DPI = 144;
inline constexpr double GUI_APP_RATIO = 32.0 / 19.0;
inline constexpr double INITIAL_MIN_MAIN_WINDOW_WIDTH = 1000.0;

struct DeviceConstants {
    int screen_width = 1200;
    int screen_height = 700;
    int device_pixel_ratio = 1;
    double device_dpi = REF_DPI;
    double dpi_scale_factor = 1.0;
    double min_main_window_width = INITIAL_MIN_MAIN_WINDOW_WIDTH;
    int min_main_window_height = static_cast<int>(INITIAL_MIN_MAIN_WINDOW_WIDTH / GUI_APP_RATIO);
};

// The values the first screen's width, height, pixel ratio and logical DPI give; the minimum width is
// scaled from its initial value, so the result never compounds.
DeviceConstants compute_device_constants(int width, int height, double pixel_ratio, double logical_dpi);
// Stores them for the run; called by the interface start-up with the first screen's values.
void init_device_constants(int width, int height, double pixel_ratio, double logical_dpi);

int SCREEN_WIDTH();
int SCREEN_HEIGHT();
int DEVICE_PIXEL_RATIO();
double DEVICE_DPI();
double DPI_SCALE_FACTOR();
double MIN_MAIN_WINDOW_WIDTH();
int MIN_MAIN_WINDOW_HEIGHT();

// Which faces of the fonts folder load_fonts registers; italic faces are the files named "..._Italic".
enum class FontFaces { ALL, UPRIGHT, ITALIC };

// Registers the ".ttf" files of the fonts folder with Qt's application font database (needs a
// QGuiApplication). Returns how many were registered; 0 when the folder is missing or holds none.
int load_fonts(FontFaces faces = FontFaces::ALL);

} // namespace tv

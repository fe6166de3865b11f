/*
 * Turns the command line into a running window. One pass over the arguments answers help and
 * version; a second takes out the language choice and passes the rest to QApplication, which
 * removes the toolkit's own options. What remains is checked as file names before the window is
 * built, then opened once it is shown. A bad argument ends the program with 2.
 */
#include "look/look.h"
#include "main_form/main_form.h"
#include "main_form/user_dialogs.h"
#include "qt_path/local_path.h"
#include "texts/language.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "Usage: ondulo [--lang en|ru] [FILE...]\n"
    "\n"
    "Opens the sound synthesiser's window in the current folder, which keeps default.set,\n"
    "default.bmp and default.wav. Each FILE is then opened by its extension: a .bmp file as\n"
    "the picture, a .set file as the sample settings, a .wav file as the sound to play.\n"
    "\n"
    "  --lang en|ru  the window's language for this start: English or Russian (the\n"
    "             default, or what its menu Справка > Язык keeps)\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

} // namespace

int main(int argc, char* argv[]) {
    // Answered before the window system is needed, so that they work without a display.
    for (int i = 1; i < argc; ++i) {
        // This pass runs before any argument is checked, so "--lang xx --help" prints the help and
        // returns 0.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("ondulo %s\n", ONDULO_VERSION);
            return 0;
        }
    }
    // --lang CODE or --lang=CODE, for this start only.
    std::optional<ondulo::Language> language;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--lang" || arg.rfind("--lang=", 0) == 0) {
            // The separate form steps i past its value, so that in "--lang ru" the "ru" is not
            // kept as a file; substr(7) drops the seven characters of "--lang=".
            const std::string code =
                arg == "--lang" ? (i + 1 < argc ? argv[++i] : "") : arg.substr(7);
            language = ondulo::language_of_code(QString::fromStdString(code));
            if (!language) {
                std::fprintf(stderr, "ondulo: --lang takes en or ru, not '%s'\n%s", code.c_str(),
                             kUsage);
                return 2;
            }
            continue;
        }
        rest.push_back(argv[i]);
    }
    argc = static_cast<int>(rest.size());
    // Added after argc is taken: argv ends in a null pointer that the count leaves out.
    rest.push_back(nullptr);
    argv = rest.data();
    // QApplication keeps references to argc and argv, so rest must outlive it and not be resized
    // from here on.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ondulo"));
    QApplication::setApplicationVersion(QStringLiteral(ONDULO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.example.ondulo"));
    ondulo::install_language(language.value_or(ondulo::kept_language()));
    // What the toolkit left of the arguments (its own options are gone), as the system's
    // bytes: a name that is no UTF-8 still opens.
    QStringList files;
    for (int i = 1; i < argc; ++i)
        files << ondulo::from_local_path(argv[i]);
    for (const QString& arg : files) {
        // A lone "-" counts as a file name.
        if (arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-")) {
            std::fprintf(stderr, "ondulo: unknown option %s\n%s", qPrintable(arg), kUsage);
            return 2;
        }
    }
    ondulo::QtUserDialogs dialogs;
    TF1 window(dialogs);
    ondulo::look::centreOnScreen(&window);
    window.show();
    window.openFiles(files);
    return app.exec();
}

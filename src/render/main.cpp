#include "render/render_command.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char* argv[]) {
    return ondulo::run_render(argc, argv, std::cout, std::cerr, ::isatty(STDERR_FILENO) != 0);
}

// The program's entry. With VANTORA_SCREENSHOT=path.png set, the main window
// is saved to that picture a second after it shows and the program ends.

#include "shell/Startup.h"

int main(int argc, char **argv)
{
    return RunProgram(argc, argv);
}

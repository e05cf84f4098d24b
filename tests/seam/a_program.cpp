// What a program sees of korvel: everything its one header brings in.
#include <korvel/korvel.h>

int main() {
    keyboard_init();
    shutdown();
}

// The browser build's code has no place in the program's memory: a routine's
// address is its slot in the WebAssembly function table, and the linker
// marks no sections of code. The keyboard and mouse services lock their code
// from a routine's address to the end of its section; here the sections end
// in the program's data, which lies above every slot of the table, so each
// such range holds its routines. Locking them costs nothing: this code is
// never paged out.
extern "C" {
extern const char __start_korvel_keyboard_code[1], __stop_korvel_keyboard_code[1];
extern const char __stop_korvel_mouse_code[1];
const char __start_korvel_keyboard_code[1] = {};
const char __stop_korvel_keyboard_code[1] = {};
const char __stop_korvel_mouse_code[1] = {};
}

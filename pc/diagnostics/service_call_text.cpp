/*
 * Turns one service call into a short text. A real-mode call is looked up in a function table
 * whose masks choose the registers printed before and after the arrow; without an entry, the two
 * register sets are compared instead. DPMI calls skip the table and have formatters of their own.
 */
#include "pc/diagnostics/service_call_text.h"

#include "pc/core/journal.h"
#include "platform/bios_services.h"

namespace pc {

namespace {

namespace regs = call_registers;

// The first match in table order wins, so an entry matched by vector alone hides later ones of
// that vector. For AX=2C00 a high_byte entry must hold 2C, a whole one 2C00. Null when none fits.
const regs::Function* function_of(uint8_t vector, const RealModeRegs& in) {
    for (const regs::Function& f : regs::functions) {
        if (f.vector != vector) continue;
        switch (f.by) {
        case regs::FunctionIn::none: return &f;
        case regs::FunctionIn::high_byte:
            if (in.ax() >> 8 == f.function) return &f;
            break;
        case regs::FunctionIn::whole:
            if (in.ax() == f.function) return &f;
            break;
        }
    }
    return nullptr;
}

struct Register {
    uint8_t bit;
    const char* name;
    uint16_t (*of)(const RealModeRegs&);
};

// Table order is print order, whatever the bits' order in the mask.
constexpr Register registers[] = {
    {regs::ax, "ax", [](const RealModeRegs& r) { return r.ax(); }},
    {regs::bx, "bx", [](const RealModeRegs& r) { return r.bx(); }},
    {regs::cx, "cx", [](const RealModeRegs& r) { return r.cx(); }},
    {regs::dx, "dx", [](const RealModeRegs& r) { return r.dx(); }},
    {regs::es, "es", [](const RealModeRegs& r) { return r.es; }},
};

std::string shown(uint8_t which, const RealModeRegs& r) {
    std::string text;
    for (const Register& g : registers)
        if (which & g.bit) text += format(" %s=%04X", g.name, unsigned(g.of(r)));
    return text;
}

} // namespace

std::string service_call_text(uint8_t vector, const RealModeRegs& in, const RealModeRegs& out) {
    const regs::Function* f = function_of(vector, in);
    uint8_t before = regs::ax, after = 0;
    if (f) {
        before = f->in;
        after = f->out;
    } else {
        // A register the call set to the value it already had is not shown; if nothing changed,
        // after stays 0 and the arrow is dropped.
        for (const Register& g : registers)
            if (g.of(in) != g.of(out)) after |= g.bit;
    }
    std::string text = format("int %02X", unsigned(vector)) + shown(before, in);
    if (after) text += " ->" + shown(after, out);
    return text;
}

namespace {

std::string far(FarPtr at) {
    return format("%04X:%08X", unsigned(at.selector), unsigned(at.offset));
}

std::string real(RealPtr at) {
    return format("%04X:%04X", unsigned(at.segment), unsigned(at.offset));
}

std::string refused(bool ok) {
    return ok ? "" : " -> carry";
}

} // namespace

std::string dpmi_vector_text(uint16_t function, uint8_t vector, FarPtr at, bool ok) {
    std::string text = format("dpmi ax=%04X bl=%02X", unsigned(function), unsigned(vector));
    // Here at is the answer and ok is not looked at; otherwise at is what the caller passed.
    if (function == dpmi_function::get_vector) return text + " -> cx:edx=" + far(at);
    return text + " cx:edx=" + far(at) + refused(ok);
}

std::string dpmi_region_text(uint16_t function, uint32_t linear, uint32_t length, bool ok) {
    // The high word comes first: linear 000A0000 prints as bx:cx=000A:0000.
    return format("dpmi ax=%04X bx:cx=%04X:%04X si:di=%04X:%04X", unsigned(function),
                  unsigned(linear >> 16), unsigned(linear & 0xFFFF), unsigned(length >> 16),
                  unsigned(length & 0xFFFF)) +
           refused(ok);
}

std::string dpmi_callback_text(uint16_t function, FarPtr routine, RealPtr at, bool ok) {
    // For an allocation at is the result, printed only if ok; otherwise it is the input and
    // routine is left out.
    if (function == dpmi_function::allocate_callback)
        return format("dpmi ax=%04X ds:esi=", unsigned(function)) + far(routine) +
               (ok ? " -> cx:dx=" + real(at) : refused(ok));
    return format("dpmi ax=%04X cx:dx=", unsigned(function)) + real(at) + refused(ok);
}

} // namespace pc

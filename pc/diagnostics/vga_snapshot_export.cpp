// The inspector's side of the browser build. The panel watches the machine
// only while it is open (korvel_inspect_watch), so a closed panel costs the
// program nothing; while it is open it asks a few times a second for a
// snapshot (korvel_inspect), which reaches the program's side of the page
// (web/program.js) as the one JSON text the Linux build's KORVEL_INSPECT
// writes, and the four planes, and goes from there to the panel by message.
#include "pc/diagnostics/vga_snapshot_export.h"

#include <emscripten.h>
#include <memory>
#include <string>

#include "pc/devices/vga/register_fields.h"
#include "pc/diagnostics/vga_watch.h"
#include "pc/front_ends/canvas/canvas.h"

// clang-format off
// The program's side of the page (web/program.js) tells the page's inspector
// that there is a machine to inspect.
EM_JS(void, korvel_inspect_offer, (), {
    if (Module.korvelOfferInspection) Module.korvelOfferInspection();
});
EM_JS(void, korvel_inspect_deliver, (const char* json, int json_length, const uint8_t* planes,
                                     int planes_length), {
    Module.korvelInspection = {
        json: UTF8ToString(json, json_length),
        planes: HEAPU8.slice(planes, planes + planes_length),
    };
});
EM_JS(void, korvel_inspect_deliver_fields, (const char* json, int json_length), {
    Module.korvelRegisterFields = JSON.parse(UTF8ToString(json, json_length));
});
// clang-format on

namespace {
std::unique_ptr<pc::VgaWatch> inspection;
}

// Starts (on != 0) or stops watching the machine's port writes. Returns
// whether the machine is there to watch: the one the page's canvas shows.
extern "C" EMSCRIPTEN_KEEPALIVE int korvel_inspect_watch(int on) {
    pc::Canvas* canvas = pc::Canvas::current();
    pc::HostPort* host = canvas ? canvas->host_port() : nullptr;
    if (!host) return 0;
    if (!on)
        inspection.reset();
    else if (!inspection)
        inspection = host->inspect();
    return 1;
}

// A snapshot now, handed to the page as Module.korvelInspection. Returns
// whether there was a machine to take it of.
extern "C" EMSCRIPTEN_KEEPALIVE int korvel_inspect() {
    if (!korvel_inspect_watch(1)) return 0;
    const pc::VgaSnapshot snapshot = inspection->snapshot();
    const std::string json = pc::snapshot_json(snapshot);
    korvel_inspect_deliver(json.data(), int(json.size()), snapshot.planes.data(),
                           int(snapshot.planes.size()));
    return 1;
}

// The registers' bit fields by name, handed to the page as
// Module.korvelRegisterFields, for the panel to decode the registers with.
extern "C" EMSCRIPTEN_KEEPALIVE void korvel_inspect_fields() {
    const std::string json = pc::vga::register_fields_json();
    korvel_inspect_deliver_fields(json.data(), int(json.size()));
}

namespace pc {

void offer_inspection() {
    korvel_inspect_offer();
}

} // namespace pc

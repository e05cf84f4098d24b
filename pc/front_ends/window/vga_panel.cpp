/*
 * Turns VGA snapshots into the inspector window's picture. show() brings the rows, the snapshot
 * and the plane textures up to date without drawing, so a draw() has to follow it; takes() feeds
 * the window's events to ImGui and draws again from what is already held. ImGui works in immediate
 * mode, so draw() builds the whole panel anew from that state each time. The ImGui calls and both
 * backends act on whichever context is current, hence a UseContext around them. The plane and DAC
 * helpers read the snapshot unchecked and rely on draw() calling them only when there is one.
 */
#include "pc/front_ends/window/vga_panel.h"

#include <SDL.h>
#include <imgui.h>

#include "backends/imgui_impl_sdl.h"
#include "backends/imgui_impl_sdlrenderer.h"
#include "pc/devices/vga/dac_colour.h"

namespace pc {

namespace {

// The panel's first size: room for the planes side by side and the rows.
constexpr int panel_width = 760, panel_height = 720;
// How tall a plane is drawn: its rows halved, so a whole plane of mode 1
// (819 rows of 80 bytes) fits beside the registers.
constexpr float plane_scale_x = 1.5f, plane_scale_y = 0.5f;

const ImVec4 changed_colour{1.0f, 0.85f, 0.2f, 1.0f};

// ImGui's contexts are per panel; the backends keep theirs in the context.
class UseContext {
  public:
    // Makes `c` current for a scope; the destructor puts back whatever was current before, on
    // early returns too.
    explicit UseContext(ImGuiContext* c) : before_(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(c);
    }
    ~UseContext() { ImGui::SetCurrentContext(before_); }

  private:
    ImGuiContext* before_;
};

} // namespace

std::unique_ptr<VgaPanel> VgaPanel::open(const std::string& title, bool on_gpu,
                                         std::string& error) {
    // Owned from the start, so that a failure further down returns null and the destructor frees
    // just the parts made so far.
    std::unique_ptr<VgaPanel> p(new VgaPanel);
    p->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  panel_width, panel_height, SDL_WINDOW_RESIZABLE);
    if (!p->window_) {
        error = SDL_GetError();
        return nullptr;
    }
    p->window_id_ = SDL_GetWindowID(p->window_);
    p->renderer_ = SDL_CreateRenderer(p->window_, -1,
                                      on_gpu ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE);
    if (!p->renderer_) {
        error = SDL_GetError();
        return nullptr;
    }
    p->context_ = ImGui::CreateContext();
    UseContext use(p->context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // no file of the panel's layout in the program's folder
    ImGui::StyleColorsDark();
    // Both backends store their state in the current context, so they come after UseContext, and
    // after the window and renderer they are given.
    ImGui_ImplSDL2_InitForSDLRenderer(p->window_);
    ImGui_ImplSDLRenderer_Init(p->renderer_);
    return p;
}

VgaPanel::~VgaPanel() {
    // Destroying a renderer frees its textures as well, so they have to go before it. The backends
    // too shut down while the renderer and window still exist, and with the panel's context
    // current.
    for (SDL_Texture*& t : planes_)
        if (t) SDL_DestroyTexture(t);
    if (context_) {
        UseContext use(context_);
        ImGui_ImplSDLRenderer_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(context_);
    }
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

bool VgaPanel::takes(const SDL_Event& e) {
    uint32_t id = 0;
    // Each kind of event keeps its window id in a different member of the union. Kinds not listed
    // here are left to the caller.
    switch (e.type) {
    case SDL_WINDOWEVENT: id = e.window.windowID; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: id = e.key.windowID; break;
    case SDL_TEXTINPUT: id = e.text.windowID; break;
    case SDL_MOUSEMOTION: id = e.motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: id = e.button.windowID; break;
    case SDL_MOUSEWHEEL: id = e.wheel.windowID; break;
    default: return false;
    }
    if (id != window_id_) return false;
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) {
        // Only marks the panel: the window stays until the owner destroys the object, which must
        // not happen inside this call. draw() does nothing from here on.
        closed_ = true;
        return true;
    }
    {
        UseContext use(context_);
        ImGui_ImplSDL2_ProcessEvent(&e);
    }
    // Drawn again for what a person does and for a window shown anew; the
    // window's other events change nothing on it.
    if (e.type != SDL_WINDOWEVENT || e.window.event == SDL_WINDOWEVENT_EXPOSED ||
        e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        draw();
    return true;
}

void VgaPanel::show(const VgaSnapshot& s, const BreakHit* hit) {
    // The rows are compared with the old snapshot in now_, so they are built before it is
    // overwritten. The first snapshot has nothing to be compared with. update_planes() then reads
    // the new one.
    view_ = vga_panel_rows(s, now_ ? &*now_ : nullptr, hit);
    now_ = s;
    update_planes();
}

// Gives each plane a texture with one pixel per byte, the byte taken as an index into the DAC's
// colours. The textures are made again only when the plane's dimensions change.
void VgaPanel::update_planes() {
    const VgaSnapshot& s = *now_;
    const uint32_t w = s.plane_row_bytes, h = s.plane_rows();
    if (w != plane_width_ || h != plane_height_) {
        for (SDL_Texture*& t : planes_) {
            if (t) SDL_DestroyTexture(t);
            t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  int(w), int(h));
        }
        plane_width_ = w;
        plane_height_ = h;
    }
    const HostColours colours = host_colours(s.dac, argb_order);
    for (int p = 0; p < 4; ++p) {
        if (!planes_[size_t(p)]) continue;
        void* pixels = nullptr;
        int pitch = 0;
        // A locked streaming texture need not hold its earlier pixels, so every one is written.
        // The pitch is in bytes and may be more than w * 4, hence the row address worked out
        // through a byte pointer.
        if (SDL_LockTexture(planes_[size_t(p)], nullptr, &pixels, &pitch) != 0) continue;
        const uint8_t* bytes = s.plane(p);
        for (uint32_t y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) +
                                                    size_t(y) * size_t(pitch));
            for (uint32_t x = 0; x < w; ++x) {
                const size_t at = size_t(y) * w + x;
                // Cells past the plane's end, where the rows cover more than it holds, become
                // opaque black instead of being read.
                row[x] = at < Vga::plane_size ? colours[bytes[at]] : 0xFF000000u;
            }
        }
        SDL_UnlockTexture(planes_[size_t(p)]);
    }
}

void VgaPanel::draw_planes() {
    const VgaSnapshot& s = *now_;
    const float w = float(plane_width_) * plane_scale_x, h = float(plane_height_) * plane_scale_y;
    for (int p = 0; p < 4; ++p) {
        if (p) ImGui::SameLine();
        ImGui::BeginGroup();
        ImGui::Text("plane %d", p);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        if (planes_[size_t(p)]) ImGui::Image(planes_[size_t(p)], ImVec2(w, h));
        // The pages: areas of one picture each from address 0.
        ImDrawList* d = ImGui::GetWindowDrawList();
        // Both are divisors or sizes that may be zero, and a zero row length would divide by zero
        // below.
        if (s.page_bytes && s.plane_row_bytes)
            for (uint32_t page = 0; page < s.page_count; ++page) {
                // The division gives whole rows, then scaled as the image is. With 80-byte rows
                // and pages of 16000 bytes, page 1 runs from row 200 to row 400, so from 100 to
                // 200 pixels below the top.
                const float top =
                    at.y + float(page * s.page_bytes / s.plane_row_bytes) * plane_scale_y;
                const float bottom =
                    at.y + float((page + 1) * s.page_bytes / s.plane_row_bytes) * plane_scale_y;
                // An empty optional equals no page. A page both displayed and drawn is marked as
                // shown only; the text under the planes names both.
                const bool shown = s.displayed_page == page, drawn = s.drawn_page == page;
                const ImU32 colour = shown   ? IM_COL32(80, 220, 80, 255)
                                     : drawn ? IM_COL32(230, 160, 40, 255)
                                             : IM_COL32(120, 120, 160, 255);
                d->AddRect(ImVec2(at.x, top), ImVec2(at.x + w, bottom - 1), colour);
                char label[32];
                std::snprintf(label, sizeof label, "%u%s", page,
                              shown   ? " shown"
                              : drawn ? " drawn"
                                      : "");
                d->AddText(ImVec2(at.x + 2, top + 2), colour, label);
            }
        ImGui::EndGroup();
    }
    ImGui::Text("displayed page: %s   drawn page: %s",
                s.displayed_page ? std::to_string(*s.displayed_page).c_str() : "none",
                s.drawn_page ? std::to_string(*s.drawn_page).c_str() : "none");
}

void VgaPanel::draw_dac() {
    const VgaSnapshot& s = *now_;
    ImDrawList* d = ImGui::GetWindowDrawList();
    const float cell = 14.0f;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    for (int i = 0; i < 256; ++i) {
        const Rgb8 c = dac_entry_rgb8(s.dac, uint8_t(i));
        // Sixteen colours to a row: entry 37 is in column 5, row 2, so 70 pixels across and 28
        // down. The pixel left off each square makes the grid's lines.
        const ImVec2 a(at.x + float(i % 16) * cell, at.y + float(i / 16) * cell);
        d->AddRectFilled(a, ImVec2(a.x + cell - 1, a.y + cell - 1),
                         IM_COL32(c.red, c.green, c.blue, 255));
    }
    // Shapes added to the draw list take no room in the layout. This button reserves the grid's
    // 224 by 224 pixels and gives the hover test an item to ask about.
    ImGui::InvisibleButton("dac", ImVec2(16 * cell, 16 * cell));
    if (ImGui::IsItemHovered()) {
        const ImVec2 m = ImGui::GetMousePos();
        const int x = int((m.x - at.x) / cell), y = int((m.y - at.y) / cell);
        // Keeps the index within 0 to 255 at the grid's edges. The tooltip gives the three bytes
        // as the snapshot has them, not the converted colour of the square.
        if (x >= 0 && x < 16 && y >= 0 && y < 16) {
            const size_t i = size_t(y * 16 + x);
            ImGui::SetTooltip("dac[%zu] = %02X %02X %02X", i, s.dac[i * 3], s.dac[i * 3 + 1],
                              s.dac[i * 3 + 2]);
        }
    }
}

void VgaPanel::draw() {
    if (closed_) return;
    UseContext use(context_);
    // The backends go first: they supply the window size, time and input that ImGui::NewFrame()
    // starts the frame from.
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    const ImGuiViewport* v = ImGui::GetMainViewport();
    // The one ImGui window fills the SDL window, and is fitted again at each draw, so it follows a
    // resize.
    ImGui::SetNextWindowPos(v->WorkPos);
    ImGui::SetNextWindowSize(v->WorkSize);
    ImGui::Begin("inspector", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings);
    if (!now_) {
        ImGui::TextUnformatted("waiting for the next frame");
    } else {
        if (ImGui::CollapsingHeader("Planes", ImGuiTreeNodeFlags_DefaultOpen)) draw_planes();
        if (ImGui::CollapsingHeader("DAC", ImGuiTreeNodeFlags_DefaultOpen)) draw_dac();
        for (const InspectorSection& section : view_) {
            if (!ImGui::CollapsingHeader(section.title.c_str(), ImGuiTreeNodeFlags_DefaultOpen))
                continue;
            // EndTable() may only be called when BeginTable() returned true, so a table that is
            // not begun is skipped whole.
            if (!ImGui::BeginTable(section.title.c_str(), 2, ImGuiTableFlags_RowBg)) continue;
            ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthFixed, 230.0f);
            for (const InspectorRow& row : section.rows) {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                // The colour stays pushed over both columns, and the pop below tests the same flag
                // to keep ImGui's style stack balanced.
                if (row.changed) ImGui::PushStyleColor(ImGuiCol_Text, changed_colour);
                ImGui::TextUnformatted(row.name.c_str());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(row.value.c_str());
                if (row.changed) ImGui::PopStyleColor();
            }
            ImGui::EndTable();
        }
    }
    // End() is due whatever Begin() returned. Render() then closes the frame and makes the draw
    // data, which the backend draws over the cleared background.
    ImGui::End();
    ImGui::Render();
    SDL_SetRenderDrawColor(renderer_, 20, 20, 24, 255);
    SDL_RenderClear(renderer_);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    SDL_RenderPresent(renderer_);
    ++draws_;
}

} // namespace pc

#include "host/drawing/panel_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include "host/formats/host_error.h"
#include "host/modules/module.h"

namespace host {

namespace {

void fill(cairo_t* cr, std::uint32_t rgb, double x, double y, double width, double height) {
    cairo_set_source_rgb(cr, (rgb >> 16 & 0xFF) / 255.0, (rgb >> 8 & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
}

// The size a placed gauge is drawn at: the panel's, or its own, or with a width alone
// its own proportions.
std::optional<PixelSize> placed_size(const PanelGauge& entry, std::optional<PixelSize> own) {
    if (entry.width && entry.height) return PixelSize{*entry.width, *entry.height};
    if (entry.width && own)
        return PixelSize{*entry.width, std::max(1, static_cast<int>(std::lround(double(*entry.width) * own->height / own->width)))};
    return own;
}

}  // namespace

LoadedModule load_module_by_name(const std::string& name, const ModuleSource& source, HostServices& services) {
    LoadedModule loaded;
    loaded.module = Module::load(source.module_dir + "/" + module_file_name(name), services.services_table());
    loaded.bitmaps = std::make_unique<BitmapLibrary>(*loaded.module);
    return loaded;
}

Panel::Panel(PanelConfig config, const ModuleSource& source, HostServices& services) : config_(std::move(config)) {
    for (const PanelWindow& window : config_.windows) {
        for (const PanelGauge& entry : window.gauges) {
            const std::string where = config_.path + ":" + std::to_string(entry.line) + ": ";
            try {
                auto found = modules_.find(entry.module);
                if (found == modules_.end())
                    found = modules_.emplace(entry.module, load_module_by_name(entry.module, source, services)).first;
                LoadedModule& loaded = found->second;
                const GaugeDecl* decl = loaded.module->declarations().find_gauge(entry.gauge);
                if (decl == nullptr) {
                    warnings_.push_back(where + loaded.module->path() + " has no gauge '" + entry.gauge + "'; left out");
                    continue;
                }
                placed_.push_back({&window, &entry, Gauge(*loaded.module, *decl, services), loaded.bitmaps.get(), {}});
            } catch (const HostError& e) {
                throw HostError(where + e.what());
            }
        }
    }
    for (Placed& placed : placed_) placed.gauge.start();
}

void Panel::update() {
    for (Placed& placed : placed_) placed.gauge.update();
}

Gauge* Panel::find(std::string_view gauge_name) {
    for (Placed& placed : placed_)
        if (placed.entry->gauge == gauge_name) return &placed.gauge;
    return nullptr;
}

void Panel::draw_window_onto(cairo_t* cr, const PanelWindow& window, double x, double y) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rectangle(cr, 0, 0, window.width, window.height);
    cairo_clip(cr);
    fill(cr, window.background_rgb, 0, 0, window.width, window.height);
    if (!window.file.empty()) {
        const std::string file = (std::filesystem::path(config_.path).parent_path() / window.file).string();
        Bitmap background;
        try {
            background = read_bmp_file(file);
        } catch (const HostError& e) {
            throw HostError(config_.path + ":" + std::to_string(window.line) + ": " + e.what());
        }
        const SurfaceHandle surface = surface_of(background, false);
        cairo_save(cr);
        cairo_scale(cr, double(window.width) / background.width, double(window.height) / background.height);
        cairo_set_source_surface(cr, surface.get(), 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    for (Placed& placed : placed_) {
        if (placed.window != &window) continue;
        const auto size = placed_size(*placed.entry, gauge_size(placed.gauge, *placed.bitmaps));
        draw_gauge_at(cr, placed.gauge, *placed.bitmaps, placed.entry->x, placed.entry->y, size, &placed.layer);
    }
    cairo_restore(cr);
}

// A picture of the panel's, its size checked before it is made.
Picture Panel::new_picture(int width, int height) const {
    try {
        return Picture(width, height);
    } catch (const HostError& e) {
        throw HostError(config_.path + ": " + e.what());
    }
}

Picture Panel::draw_window(int number) {
    const PanelWindow& window = config_.window(number);
    Picture picture = new_picture(window.width, window.height);
    draw_window_onto(picture.context().get(), window, 0, 0);
    return picture;
}

void Panel::draw_window(cairo_t* cr, int number, double x, double y) {
    draw_window_onto(cr, config_.window(number), x, y);
}

Picture Panel::draw_screen(bool every_window, const std::set<std::string>& opened_idents) {
    std::vector<const PanelWindow*> shown;
    for (const PanelWindow& window : config_.windows)
        if (every_window || window.visible || opened_idents.contains(window.ident)) shown.push_back(&window);
    if (shown.empty()) throw HostError(config_.path + ": no window is visible");

    // Each row is as tall as its tallest window; the screen as wide as the widest row.
    std::array<int, 3> row_height{}, row_width{};
    for (const PanelWindow* window : shown) {
        const int row = window->position / 3;
        row_height[row] = std::max(row_height[row], window->height);
        row_width[row] += window->width;
    }
    const int width = *std::max_element(row_width.begin(), row_width.end());
    const int height = row_height[0] + row_height[1] + row_height[2];
    Picture picture = new_picture(width, height);
    ContextHandle cr = picture.context();

    // The view out of the windscreen behind the windows.
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, height);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.33, 0.52, 0.78);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.72, 0.82, 0.90);
    cairo_set_source(cr.get(), sky);
    cairo_paint(cr.get());
    cairo_pattern_destroy(sky);

    const std::array<int, 3> row_top{0, row_height[0], row_height[0] + row_height[1]};
    for (const PanelWindow* window : shown) {
        const int row = window->position / 3, column = window->position % 3;
        const int x = column == 0 ? 0 : column == 1 ? (width - window->width) / 2 : width - window->width;
        const int y = row == 0 ? row_top[row] : row == 1 ? row_top[row] + (row_height[row] - window->height) / 2
                                                         : row_top[row] + row_height[row] - window->height;
        draw_window_onto(cr.get(), *window, x, y);
    }
    return picture;
}

Picture draw_contact_sheet(const std::vector<SheetEntry>& entries, int row_width) {
    constexpr int margin = 16, label_height = 22, empty_frame = 64;
    struct Cell {
        std::optional<PixelSize> size;
        int x, y, width, height;
    };
    std::vector<Cell> cells;
    int x = margin, y = margin, row_height = 0, width = 0;
    for (const SheetEntry& entry : entries) {
        const auto size = gauge_size(*entry.gauge, *entry.bitmaps);
        const int gauge_width = size ? size->width : empty_frame, gauge_height = size ? size->height : empty_frame;
        const int label_width = static_cast<int>(entry.gauge->declaration().name.size()) * 8;
        const int cell_width = std::max(gauge_width, label_width);
        if (x > margin && x + cell_width > row_width) {
            x = margin;
            y += row_height + margin;
            row_height = 0;
        }
        cells.push_back({size, x, y, cell_width, gauge_height});
        x += cell_width + margin;
        width = std::max(width, x);
        row_height = std::max(row_height, gauge_height + label_height);
    }
    Picture picture(std::max(width, 1), y + row_height + margin);
    ContextHandle cr = picture.context();
    fill(cr.get(), 0x303030, 0, 0, picture.width(), picture.height());
    cairo_set_font_face(cr.get(), text_font());
    cairo_set_font_size(cr.get(), 13);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Cell& cell = cells[i];
        if (cell.size) {
            draw_gauge_at(cr.get(), *entries[i].gauge, *entries[i].bitmaps, cell.x, cell.y);
        } else {
            cairo_set_source_rgb(cr.get(), 0.6, 0.6, 0.6);
            cairo_rectangle(cr.get(), cell.x + 0.5, cell.y + 0.5, empty_frame - 1, empty_frame - 1);
            cairo_stroke(cr.get());
        }
        cairo_set_source_rgb(cr.get(), 0.85, 0.85, 0.85);
        cairo_move_to(cr.get(), cell.x, cell.y + cell.height + 15);
        cairo_show_text(cr.get(), utf8_of_windows_text(entries[i].gauge->declaration().name).c_str());
    }
    return picture;
}

}  // namespace host

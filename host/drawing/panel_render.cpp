/*
 * Draws a running panel's windows with cairo and composes them onto one screen picture, redrawing
 * as little as each update allows. Each window keeps a still picture and a frame. frame() redraws
 * the still only when the settings or a still image's hidden flag changed. Otherwise it finds the
 * gauges whose moving elements now draw differently, adds any gauge whose box overlaps one of
 * them, restores those boxes from the still and draws their moving parts again. screen_frame
 * copies onto the screen only the boxes that frames recorded. draw_contact_sheet stands apart:
 * gauges at their own size in wrapped rows.
 */
#include "host/drawing/panel_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

#include "host/formats/host_error.h"
#include "host/formats/text.h"

namespace host {

namespace {

// The colour is 0xRRGGBB, one byte a channel; 0x303030 gives 48/255, about 0.19, in each.
void fill(cairo_t* cr, std::uint32_t rgb, double x, double y, double width, double height) {
    cairo_set_source_rgb(cr, (rgb >> 16 & 0xFF) / 255.0, (rgb >> 8 & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
}

// The size a placed gauge is drawn at: the panel's, or its own, or with a width alone
// its own proportions.
std::optional<PixelSize> placed_size(const PanelGauge& entry, std::optional<PixelSize> own) {
    // A panel width and height together override the gauge's own size.
    if (entry.width && entry.height) return PixelSize{*entry.width, *entry.height};
    // With a width alone the height keeps the gauge's own proportions: an own size of 200 x 100
    // placed 150 wide gives 150 * 100 / 200 = 75, and never less than 1.
    if (entry.width && own)
        return PixelSize{*entry.width, std::max(1, static_cast<int>(std::lround(double(*entry.width) * own->height / own->width)))};
    // Otherwise the gauge's own size, which may itself be empty.
    return own;
}

}  // namespace

// Gauges from one module share one BitmapLibrary, made when the first of them is met. The
// unique_ptr keeps each library's address fixed as the map grows, so the pointers kept in placed_
// stay valid.
PanelDrawing::PanelDrawing(Panel& panel) : panel_(&panel) {
    for (Panel::Placed& placed : panel.placed()) {
        std::unique_ptr<BitmapLibrary>& bitmaps = bitmaps_[placed.module];
        if (!bitmaps) bitmaps = std::make_unique<BitmapLibrary>(*placed.module);
        placed_.push_back({&placed, bitmaps.get()});
    }
}

namespace {

// A size in panel pixels at a scale, in whole pixels, at least one.
int scaled(int length, double scale) { return std::max(1, static_cast<int>(std::lround(length * scale))); }

// The area is taken in double, so no int overflow. NaN compares false, so a size that is not a
// number fails.
bool within_limits(double width, double height) {
    return width <= largest_picture_side && height <= largest_picture_side && width * height <= largest_picture_pixels;
}

// "window 0 would be 9600 x 3720 pixels; the largest picture is 8192 pixels a side and 16 megapixels".
std::string too_large(const std::string& what, double width, double height) {
    std::ostringstream text;
    text << "at that scale " << what << " would be ";
    // A huge scale can make the size infinite, which is reported in words rather than as a number.
    if (std::isfinite(width) && std::isfinite(height)) text << std::round(width) << " x " << std::round(height) << " pixels";
    else text << "beyond any size";
    // 16 << 20 pixels divided by 1 << 20 prints as 16.
    text << "; the largest picture is " << largest_picture_side << " pixels a side and "
         << largest_picture_pixels / (1 << 20) << " megapixels";
    return text.str();
}

// A cairo context keeps its first error, so one check after a run of drawing calls catches a
// failure in any of them.
void check_drawing(cairo_t* cr, const std::string& what) {
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) throw HostError(what + ": " + cairo_status_to_string(cairo_status(cr)));
}

// SOURCE replaces the pixels inside the box, alpha included, instead of blending over what was
// there. The clip keeps the copy to the box, and restore undoes both the clip and the operator.
void copy_box(cairo_t* cr, cairo_surface_t* from, int x0, int y0, int x1, int y1) {
    cairo_save(cr);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, from, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace

void PanelDrawing::set_drawing(const DrawSettings& settings) {
    // Written as !(scale >= smallest) so that NaN fails too; isfinite rejects infinity.
    if (!(settings.scale >= smallest_scale) || !std::isfinite(settings.scale)) {
        std::ostringstream text;
        text << "a scale is a number from " << smallest_scale << " up, not " << settings.scale;
        throw HostError(text.str());
    }
    // Every window is checked before anything changes, so a rejected scale leaves the drawing as
    // it was.
    for (const PanelWindow& window : panel_->config().windows) {
        const double width = window.width * settings.scale, height = window.height * settings.scale;
        if (!within_limits(width, height))
            throw HostError(panel_->config().path + ": " + too_large("window " + std::to_string(window.number), width, height));
    }
    // screen_size reads drawing_.scale through window_size, so the new settings are put in place
    // for that check and taken back if it fails.
    const DrawSettings before = drawing_;
    drawing_ = settings;
    // Every window is laid out, so the screen is checked at its largest, whatever windows open
    // later.
    const PixelSize screen = screen_size(true, ScreenLayout::every_window);
    if (!within_limits(screen.width, screen.height)) {
        drawing_ = before;
        throw HostError(panel_->config().path + ": " + too_large("the screen", screen.width, screen.height));
    }
}

// Sizes come from the gauges' bitmaps at the time of the call.
std::vector<PanelDrawing::PlacedGauge> PanelDrawing::placed_gauges() {
    std::vector<PlacedGauge> gauges;
    for (Placed& placed : placed_) {
        const auto size = placed_size(*placed.placed->entry, gauge_size(placed.placed->gauge, *placed.bitmaps));
        gauges.push_back({placed.placed->window, placed.placed->entry, &placed.placed->gauge, placed.bitmaps, size});
    }
    return gauges;
}

// Rounded and at least one pixel: a side of 1024 at scale 0.3 is 307.2, drawn 307.
PixelSize PanelDrawing::window_size(const PanelWindow& window) const {
    return {scaled(window.width, drawing_.scale), scaled(window.height, drawing_.scale)};
}

// Where a gauge goes on its window at the drawing's scale: its panel box scaled and
// widened to whole pixels, and the transform from its own pixels into that box.
void PanelDrawing::place(Placed& placed) {
    const double s = drawing_.scale;
    const PanelGauge& entry = *placed.placed->entry;
    const auto own = gauge_size(placed.placed->gauge, *placed.bitmaps);
    const auto size = placed_size(entry, own);
    const PixelSize window = window_size(*placed.placed->window);
    // The placement moves the gauge to its scaled panel position, then scales its own pixels to
    // the placed size at the drawing's scale. For example, own 100 x 100 placed at 200 x 200 with
    // scale 0.5 gives a factor of 1.
    cairo_matrix_init_translate(&placed.placement, entry.x * s, entry.y * s);
    if (size && own) {
        cairo_matrix_scale(&placed.placement, size->width * s / own->width, size->height * s / own->height);
        // floor and ceil widen the box to whole pixels that cover every partly touched pixel: x 3
        // at scale 0.5 starts the box at 1.
        placed.box = {static_cast<int>(std::floor(entry.x * s)), static_cast<int>(std::floor(entry.y * s)),
                      static_cast<int>(std::ceil((entry.x + size->width) * s)),
                      static_cast<int>(std::ceil((entry.y + size->height) * s))};
        // Clamped to the window, so the copies from the still and the overlap tests stay inside
        // the frame.
        placed.box = {std::clamp(placed.box.x0, 0, window.width), std::clamp(placed.box.y0, 0, window.height),
                      std::clamp(placed.box.x1, 0, window.width), std::clamp(placed.box.y1, 0, window.height)};
    } else {
        // Without a size of its own or the panel's, the gauge may reach anywhere on its window.
        cairo_matrix_scale(&placed.placement, s, s);
        placed.box = {0, 0, window.width, window.height};
    }
    const auto& elements = placed.placed->gauge.declaration().elements;
    // Only a leading run of static images goes into the still; the first element of any other kind
    // ends it, even if static images follow.
    placed.first_moving = 0;
    while (placed.first_moving < elements.size() && elements[placed.first_moving].kind == ElementKind::static_image)
        ++placed.first_moving;
    // The hidden flags as the still was drawn; frame() compares them later and draws a new still
    // when one differs.
    placed.still_hidden.clear();
    for (std::size_t i = 0; i < placed.first_moving; ++i)
        placed.still_hidden.push_back((elements[i].header->image_flags & image_flag::hidden) != 0);
    // The placement has changed, so the gauge's next frame must redraw it and the cached resampled
    // parts no longer fit.
    placed.drawn.reset();
    placed.resampled.clear();
}

// The window's unchanging picture: its colour and bitmap, and each gauge's leading static
// images drawn at the gauge's own size and scaled into its box with the best filter.
void PanelDrawing::draw_still(const PanelWindow& window, WindowPictures& pictures) {
    const PixelSize size = window_size(window);
    // Both pictures are made anew at the window's current size; frame() uses the frame made here.
    pictures.still.emplace(size.width, size.height);
    pictures.frame.emplace(size.width, size.height);
    const ContextHandle context = pictures.still->context();
    cairo_t* cr = context.get();
    const double s = drawing_.scale;
    const Lighting lighting = drawing_.lighting;
    // The colour goes first, so the background bitmap and the gauges lie on an opaque window.
    fill(cr, lit(window.background_rgb, panel_light(lighting)), 0, 0, size.width, size.height);
    if (!window.file.empty()) {
        const Bitmap background = read_window_background(panel_->config(), window);
        const SurfaceHandle surface = surface_of(background, false, panel_light(lighting));
        cairo_save(cr);
        // The bitmap is stretched to the window's panel size at the scale, whatever its own
        // proportions.
        cairo_scale(cr, window.width * s / background.width, window.height * s / background.height);
        cairo_set_source_surface(cr, surface.get(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    // Counted only for the progress messages, "gauge 3 of 12".
    const auto on_window = std::count_if(placed_.begin(), placed_.end(), [&](const Placed& p) { return p.placed->window == &window; });
    int done = 0;
    for (Placed& placed : placed_) {
        if (placed.placed->window != &window) continue;
        if (progress_)
            progress_("window " + std::to_string(window.number) + ", gauge " + std::to_string(++done) + " of " +
                      std::to_string(on_window));
        // Placements are worked out only here, so they change only when the still is drawn again.
        place(placed);
        if (placed.first_moving == 0) continue;
        const auto own = gauge_size(placed.placed->gauge, *placed.bitmaps);
        cairo_save(cr);
        cairo_rectangle(cr, placed.box.x0, placed.box.y0, placed.box.x1 - placed.box.x0, placed.box.y1 - placed.box.y0);
        cairo_clip(cr);
        const ElementDrawing still{.first = 0, .end = placed.first_moving, .lighting = lighting, .filter = CAIRO_FILTER_BEST};
        // With a size of its own, the gauge is drawn once at that size and resampled into its box
        // with the best filter. Without one, it is drawn straight through the placement.
        if (own) {
            Picture at_own_size(own->width, own->height);
            draw_gauge(at_own_size.context().get(), placed.placed->gauge, *placed.bitmaps, still);
            cairo_transform(cr, &placed.placement);
            cairo_set_source_surface(cr, at_own_size.surface(), 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
            cairo_paint(cr);
        } else {
            cairo_transform(cr, &placed.placement);
            draw_gauge(cr, placed.placed->gauge, *placed.bitmaps, still);
        }
        cairo_restore(cr);
    }
    check_drawing(cr, "drawing window " + std::to_string(window.number));
    // Recorded only after the check passes. If drawing throws, the old settings stay, so the next
    // frame tries the still again.
    pictures.drawn_with = drawing_;
}

// A gauge's moving part: every element from the first that can change, at its size on
// the panel, each resampled once, with the bilinear filter.
void PanelDrawing::draw_moving(cairo_t* cr, Placed& placed) {
    // The clip keeps moving parts inside the gauge's box, the only area the next frame restores
    // from the still.
    cairo_save(cr);
    cairo_rectangle(cr, placed.box.x0, placed.box.y0, placed.box.x1 - placed.box.x0, placed.box.y1 - placed.box.y0);
    cairo_clip(cr);
    cairo_transform(cr, &placed.placement);
    draw_gauge(cr, placed.placed->gauge, *placed.bitmaps,
               {.first = placed.first_moving, .lighting = drawing_.lighting, .filter = CAIRO_FILTER_BILINEAR,
                .resampled = &placed.resampled});
    cairo_restore(cr);
}

const Picture& PanelDrawing::frame(int number) {
    panel_->update_newly_opened();
    const PanelWindow& window = panel_->config().window(number);
    // operator[] adds an empty entry on a window's first frame; its empty drawn_with differs from
    // drawing_, so a still is drawn.
    WindowPictures& pictures = pictures_[number];

    // Which gauges to redraw: all when the still is new; else those whose moving part
    // changed, and with them any gauge whose box overlaps one that is redrawn.
    std::vector<Placed*> gauges;
    for (Placed& placed : placed_)
        if (placed.placed->window == &window) gauges.push_back(&placed);
    bool new_still = pictures.drawn_with != drawing_;
    for (const Placed* placed : gauges) {
        const auto& elements = placed->placed->gauge.declaration().elements;
        // Stops at the first hidden flag that has changed since the still was drawn.
        for (std::size_t i = 0; !new_still && i < placed->still_hidden.size(); ++i)
            new_still = placed->still_hidden[i] != ((elements[i].header->image_flags & image_flag::hidden) != 0);
    }
    if (new_still) draw_still(window, pictures);

    std::vector<bool> redraw(gauges.size(), false);
    for (std::size_t g = 0; g < gauges.size(); ++g) {
        Placed& placed = *gauges[g];
        const auto& elements = placed.placed->gauge.declaration().elements;
        std::vector<DrawnElement> now;
        now.reserve(elements.size() - placed.first_moving);
        for (std::size_t i = placed.first_moving; i < elements.size(); ++i)
            now.push_back(drawn_element(elements[i], placed.placed->gauge.element(i), *placed.bitmaps));
        // An empty drawn, which is how it starts and how redraw_every_gauge leaves it, never
        // equals now, so the gauge is redrawn.
        if (new_still || now != placed.drawn) redraw[g] = true;
        placed.drawn = std::move(now);
    }
    // Repeats until nothing is added. Restoring box A from the still wipes B's moving part where
    // they overlap, so B is redrawn; B's box may then reach C. A chain A-B-C ends with all three
    // redrawn.
    for (bool grown = true; grown;) {
        grown = false;
        for (std::size_t a = 0; a < gauges.size(); ++a)
            for (std::size_t b = 0; b < gauges.size(); ++b)
                if (redraw[a] && !redraw[b] && gauges[a]->box.overlaps(gauges[b]->box)) redraw[b] = grown = true;
    }

    const ContextHandle context = pictures.frame->context();
    cairo_t* cr = context.get();
    // A new still covers the whole frame, so the per-box copies below are skipped.
    if (new_still) {
        const PixelSize size = window_size(window);
        copy_box(cr, pictures.still->surface(), 0, 0, size.width, size.height);
        pictures.all_changed = true;
    }
    gauges_redrawn_ = 0;
    for (std::size_t g = 0; g < gauges.size(); ++g) {
        if (!redraw[g] || new_still) continue;
        const Box& box = gauges[g]->box;
        copy_box(cr, pictures.still->surface(), box.x0, box.y0, box.x1, box.y1);
    }
    // Drawn in placed_ order after every box has been restored, so a later gauge stays on top of
    // an earlier one where they overlap.
    for (std::size_t g = 0; g < gauges.size(); ++g) {
        if (!redraw[g]) continue;
        draw_moving(cr, *gauges[g]);
        ++gauges_redrawn_;
        // Boxes are recorded only while the screen still takes them one by one.
        if (!pictures.all_changed) pictures.changed.push_back(gauges[g]->box);
    }
    // Frames nobody puts on a screen would pile up boxes: past a few hundred, it is all.
    if (pictures.changed.size() > 256) {
        pictures.changed.clear();
        pictures.all_changed = true;
    }
    check_drawing(cr, "drawing window " + std::to_string(number));
    // Flushed so that anything reading the surface's pixels sees the finished frame.
    cairo_surface_flush(pictures.frame->surface());
    return *pictures.frame;
}

void PanelDrawing::redraw_every_gauge() {
    // With every drawn empty, each gauge's next frame compares unequal and is redrawn.
    for (Placed& placed : placed_) placed.drawn.reset();
}

Picture PanelDrawing::draw_window(int number) {
    // The copy belongs to the caller, so later frames do not change it.
    const Picture& drawn = frame(number);
    Picture picture(drawn.width(), drawn.height());
    copy_box(picture.context().get(), drawn.surface(), 0, 0, drawn.width(), drawn.height());
    return picture;
}

void PanelDrawing::draw_window(cairo_t* cr, int number, double x, double y) {
    const Picture& drawn = frame(number);
    cairo_save(cr);
    cairo_set_source_surface(cr, drawn.surface(), x, y);
    cairo_paint(cr);
    cairo_restore(cr);
}

namespace {

struct ScreenPlace {
    const PanelWindow* window;
    int x, y;
};

// Each row is as tall as its tallest window; the screen as wide as the widest row.
std::pair<PixelSize, std::vector<ScreenPlace>> lay_out(const std::vector<const PanelWindow*>& windows,
                                                             const std::function<PixelSize(const PanelWindow&)>& size_of) {
    std::array<int, 3> row_height{}, row_width{};
    for (const PanelWindow* window : windows) {
        // position / 3 is the row and position % 3 the column, so positions 0 to 8 fit the
        // three-row arrays.
        const int row = window->position / 3;
        row_height[row] = std::max(row_height[row], size_of(*window).height);
        // A row is as wide as its windows side by side.
        row_width[row] += size_of(*window).width;
    }
    const int width = *std::max_element(row_width.begin(), row_width.end());
    const int height = row_height[0] + row_height[1] + row_height[2];
    const std::array<int, 3> row_top{0, row_height[0], row_height[0] + row_height[1]};
    std::vector<ScreenPlace> places;
    for (const PanelWindow* window : windows) {
        const PixelSize size = size_of(*window);
        const int row = window->position / 3, column = window->position % 3;
        // Left at 0, centre at (width - w) / 2, right at width - w: on a screen 1000 wide, a
        // window 300 wide sits at 350 in the centre and at 700 on the right. Windows sharing a row
        // and column take the same place.
        const int x = column == 0 ? 0 : column == 1 ? (width - size.width) / 2 : width - size.width;
        // Within its row a window sits at the top, centred or at the bottom, by row.
        const int y = row == 0 ? row_top[row] : row == 1 ? row_top[row] + (row_height[row] - size.height) / 2
                                                         : row_top[row] + row_height[row] - size.height;
        places.push_back({window, x, y});
    }
    return {PixelSize{width, height}, places};
}

}  // namespace

PixelSize PanelDrawing::screen_size(bool every_window, ScreenLayout layout) const {
    std::vector<const PanelWindow*> laid;
    for (const PanelWindow& window : panel_->config().windows)
        if (layout == ScreenLayout::every_window || every_window || panel_->windows().is_open(window)) laid.push_back(&window);
    if (laid.empty()) throw HostError(panel_->config().path + ": no window is open");
    return lay_out(laid, [&](const PanelWindow& w) { return window_size(w); }).first;
}

const Picture& PanelDrawing::screen_frame(bool every_window, ScreenLayout layout) {
    std::vector<const PanelWindow*> laid;
    for (const PanelWindow& window : panel_->config().windows)
        if (layout == ScreenLayout::every_window || every_window || panel_->windows().is_open(window)) laid.push_back(&window);
    if (laid.empty()) throw HostError(panel_->config().path + ": no window is open");
    const auto [size, places] = lay_out(laid, [&](const PanelWindow& w) { return window_size(w); });
    if (!within_limits(size.width, size.height))
        throw HostError(panel_->config().path + ": " + too_large("the screen", size.width, size.height));
    // Only open windows are drawn unless every_window is set, so with every_window layout a closed
    // window leaves sky where it would be.
    std::vector<std::pair<int, std::array<int, 2>>> shown;
    for (const ScreenPlace& place : places)
        if (every_window || panel_->windows().is_open(*place.window))
            shown.push_back({place.window->number, {place.x, place.y}});

    // Composed anew when the windows shown, their places or the drawing change.
    const bool anew = !screen_.picture || screen_.picture->width() != size.width ||
                      screen_.picture->height() != size.height || screen_.windows != shown || screen_.drawn_with != drawing_;
    if (anew) {
        screen_.picture.emplace(size.width, size.height);
        screen_.windows = shown;
        screen_.drawn_with = drawing_;
        const ContextHandle cr = screen_.picture->context();
        // The view out of the windscreen behind the windows, in the daylight.
        const Light outside = outside_light(drawing_.lighting);
        const auto stop = [&](double offset, double red, double green, double blue) {
            // In full light the sky keeps its colours; otherwise each channel is scaled by the
            // light out of 256.
            if (outside.full()) return std::array<double, 4>{offset, red, green, blue};
            return std::array<double, 4>{offset, red * outside.red / 256, green * outside.green / 256, blue * outside.blue / 256};
        };
        // The gradient runs top to bottom, darker blue above.
        cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, size.height);
        for (const auto& [offset, r, g, b] : {stop(0, 0.33, 0.52, 0.78), stop(1, 0.72, 0.82, 0.90)})
            cairo_pattern_add_color_stop_rgb(sky, offset, r, g, b);
        cairo_set_source(cr.get(), sky);
        cairo_paint(cr.get());
        cairo_pattern_destroy(sky);
    }
    // Windows that overlap on the screen are each copied whole, in order, so that the later
    // stays on top; else only the boxes each frame redrew.
    bool overlapping = false;
    // Windows are tested pair by pair at their screen places and scaled sizes.
    for (std::size_t a = 0; a < shown.size(); ++a)
        for (std::size_t b = a + 1; b < shown.size(); ++b) {
            const PixelSize sa = window_size(panel_->config().window(shown[a].first));
            const PixelSize sb = window_size(panel_->config().window(shown[b].first));
            const Box box_a{shown[a].second[0], shown[a].second[1], shown[a].second[0] + sa.width, shown[a].second[1] + sa.height};
            const Box box_b{shown[b].second[0], shown[b].second[1], shown[b].second[0] + sb.width, shown[b].second[1] + sb.height};
            overlapping = overlapping || box_a.overlaps(box_b);
        }
    const ContextHandle cr = screen_.picture->context();
    for (const auto& [number, at] : shown) {
        // Calling frame here brings each shown window up to date before it is copied.
        const Picture& drawn = frame(number);  // opaque: filled with the window's colour first
        WindowPictures& pictures = pictures_[number];
        cairo_save(cr.get());
        cairo_translate(cr.get(), at[0], at[1]);
        // A new screen, windows that overlap, or a frame marked all changed is copied whole;
        // otherwise only its recorded boxes are.
        if (anew || overlapping || pictures.all_changed) copy_box(cr.get(), drawn.surface(), 0, 0, drawn.width(), drawn.height());
        else
            for (const Box& box : pictures.changed) copy_box(cr.get(), drawn.surface(), box.x0, box.y0, box.x1, box.y1);
        cairo_restore(cr.get());
        // Cleared once copied, so the next screen takes only boxes redrawn after this one.
        pictures.changed.clear();
        pictures.all_changed = false;
    }
    check_drawing(cr.get(), "drawing the screen");
    cairo_surface_flush(screen_.picture->surface());
    return *screen_.picture;
}

Picture PanelDrawing::draw_screen(bool every_window, ScreenLayout layout) {
    const Picture& screen = screen_frame(every_window, layout);
    Picture picture(screen.width(), screen.height());
    // The copy belongs to the caller and outlives later screen frames.
    copy_box(picture.context().get(), screen.surface(), 0, 0, screen.width(), screen.height());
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
        // The label width is estimated at 8 pixels a character.
        const int label_width = static_cast<int>(entry.gauge->declaration().name.size()) * 8;
        const int cell_width = std::max(gauge_width, label_width);
        // The test x > margin puts a cell wider than the row on a row of its own instead of
        // wrapping before it forever.
        if (x > margin && x + cell_width > row_width) {
            x = margin;
            y += row_height + margin;
            row_height = 0;
        }
        cells.push_back({size, x, y, cell_width, gauge_height});
        x += cell_width + margin;
        // x includes the trailing margin, so the widest row sets the width with a margin on its
        // right.
        width = std::max(width, x);
        row_height = std::max(row_height, gauge_height + label_height);
    }
    // The bottom row's height plus one margin closes the picture; std::max keeps an empty sheet at
    // least one pixel wide.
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
            // The half-pixel offset centres a one-pixel line on whole pixels, so it is drawn
            // sharp.
            cairo_rectangle(cr.get(), cell.x + 0.5, cell.y + 0.5, empty_frame - 1, empty_frame - 1);
            cairo_stroke(cr.get());
        }
        cairo_set_source_rgb(cr.get(), 0.85, 0.85, 0.85);
        // The name's baseline sits 15 pixels below the gauge, inside its 22-pixel label strip.
        cairo_move_to(cr.get(), cell.x, cell.y + cell.height + 15);
        cairo_show_text(cr.get(), utf8_of_windows_text(entries[i].gauge->declaration().name).c_str());
    }
    return picture;
}

}  // namespace host

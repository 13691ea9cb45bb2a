// Drawing gauges as the host draws them: bitmaps decoded from packed DIBs, and each
// element kind placed, turned, moved, keyed and hidden as its records say. Checked at
// the pixels where the drawing goes right or wrong.
#include <doctest/doctest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>

#include "test_support/drawing_fixture.h"
#include "test_support/scratch_folder.h"
#include "host/formats/bitmap.h"
#include "host/formats/host_error.h"

namespace {

using test::Bytes;
using test::make_dib;
using test::plain_dib;

constexpr std::uint32_t grey = 0x808080, red = 0xFF0000, white = 0xFFFFFF, blue = 0x0000FF;

using test::rgb;
bool is_red(std::uint32_t pixel) {
    return (pixel >> 16 & 0xFF) > 150 && (pixel >> 8 & 0xFF) < 90 && (pixel & 0xFF) < 90;
}

// Values the test callbacks hand to the host.
double needle_value = 0;
double x_value = 0, y_value = 0, rotation_value = 0;
const char* shown_text = "";

double GAUGE_CALL give_needle_value(ElementHeader*) { return needle_value; }
double GAUGE_CALL give_x(ElementHeader*) { return x_value; }
double GAUGE_CALL give_y(ElementHeader*) { return y_value; }
double GAUGE_CALL give_rotation(ElementHeader*) { return rotation_value; }
double GAUGE_CALL write_text(ElementHeader* element) {
    std::strcpy(element_as<StringElement>(element).text, shown_text);
    return 0;
}

}  // namespace

TEST_CASE("bitmaps decode from packed DIBs, and a broken one is a clear error") {
    // 3 wide: each row carries one byte of padding; stored bottom row first.
    const Bytes dib = make_dib(3, 2, {0x000000, red, 0x00FF00, blue}, [](int x, int y) {
        return static_cast<std::uint8_t>(y == 0 ? x + 1 : 0);
    });
    const host::Bitmap bitmap = host::decode_dib(dib, "test");
    CHECK(bitmap.width == 3);
    CHECK(bitmap.height == 2);
    CHECK(bitmap.at(0, 0) == red);
    CHECK(bitmap.at(2, 0) == blue);
    CHECK(bitmap.at(1, 1) == 0x000000);

    // Stored top row first when the height is negative.
    Bytes top_down = dib;
    const std::int32_t minus_two = -2;
    std::memcpy(&top_down[8], &minus_two, 4);
    CHECK(host::decode_dib(top_down, "test").at(0, 1) == red);

    struct Case {
        const char* what;
        std::function<void(Bytes&)> spoil;
        const char* message;
    };
    auto put32 = [](Bytes& b, std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); };
    const Case cases[] = {
        {"cut short in the header", [](Bytes& b) { b.resize(30); }, "too short"},
        {"header longer than the data", [&](Bytes& b) { put32(b, 0, 4000); }, "header size"},
        {"24 bits", [](Bytes& b) { b[14] = 24; }, "not an uncompressed 8-bit"},
        {"compressed", [&](Bytes& b) { put32(b, 16, 1); }, "not an uncompressed 8-bit"},
        {"no width", [&](Bytes& b) { put32(b, 4, 0); }, "not a bitmap size"},
        {"huge", [&](Bytes& b) { put32(b, 4, 0x7FFFFFFF); }, "not a bitmap size"},
        {"more colours than 256", [&](Bytes& b) { put32(b, 32, 300); }, "palette of 300"},
        {"palette past the end", [&](Bytes& b) { b.resize(40 + 8); }, "palette runs past"},
        {"rows past the end", [](Bytes& b) { b.pop_back(); }, "rows run past"},
        {"colour beyond the palette", [](Bytes& b) { b.back() = 9; b[b.size() - 2] = 9; }, "uses colour 9"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        Bytes spoilt = dib;
        c.spoil(spoilt);
        try {
            host::decode_dib(spoilt, "mainpanel.gau: bitmap 4173");
            FAIL("decoded");
        } catch (const host::HostError& e) {
            CHECK(std::string(e.what()).starts_with("mainpanel.gau: bitmap 4173: "));
            CHECK(std::string(e.what()).find(c.message) != std::string::npos);
        }
    }
}

TEST_CASE("bitmaps come from the module; .bmp files are read where their header says the rows are") {
    test::TestImage image;
    image.element(image.background.header, ElementKind::static_image, 1, {0, 0}, 0);
    image.chain({&image.background.header});
    host::HostServices services;
    test::FakeModule module(&image, sizeof image, reinterpret_cast<LinkageHead*>(&image.linkage), &image.import_table,
                            services, {{1, plain_dib(3, 3, blue)}});
    host::BitmapLibrary bitmaps(module);
    REQUIRE(bitmaps.bitmap(1) != nullptr);
    CHECK(bitmaps.bitmap(1)->at(0, 0) == blue);
    CHECK(bitmaps.bitmap(9) == nullptr);

    // A panel background file: the file header, the DIB's header and palette, two bytes
    // of gap, then the rows where the file header says.
    const test::ScratchFolder scratch("renderer-test-bmp");
    const std::filesystem::path& folder = scratch.path;
    const Bytes dib = plain_dib(2, 2, red);
    const std::size_t rows_at = 14 + 40 + 4 + 2;
    Bytes file = {'B', 'M'};
    for (std::uint32_t word : {std::uint32_t(14 + 2 + dib.size()), 0u, std::uint32_t(rows_at)})
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    file.insert(file.end(), dib.begin(), dib.begin() + 44);
    file.insert(file.end(), {0xEE, 0xEE});
    file.insert(file.end(), dib.begin() + 44, dib.end());
    std::ofstream(folder / "7.bmp", std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    std::ofstream(folder / "8.bmp", std::ios::binary) << "GIF89a";
    CHECK(host::read_bmp_file((folder / "7.bmp").string()).at(1, 1) == red);
    CHECK_THROWS_WITH_AS(host::read_bmp_file((folder / "8.bmp").string()),
                         ((folder / "8.bmp").string() + ": not a .bmp file").c_str(), host::HostError);
}

namespace {

// A needle on a 101 × 101 grey dial, pivot (50, 50). The tip side of the needle is
// red; its black surround is see-through.
struct NeedleDial {
    explicit NeedleDial(std::vector<NonlinearityPoint> points, Bytes needle_bitmap, PixelPoint pivot_in_bitmap) {
        image.element(image.background.header, ElementKind::static_image, 1, {0, 0}, 0);
        image.element(image.needle.header, ElementKind::needle, 2, {50, 50}, 0x3).offset = pivot_in_bitmap;
        image.needle.callback = give_needle_value;
        std::copy(points.begin(), points.end(), image.table);
        image.needle.nonlinearity = points.empty() ? nullptr : image.table;
        image.needle.nonlinearity_count = static_cast<std::uint32_t>(points.size());
        image.chain({&image.background.header, &image.needle.header});
        drawn.emplace(image, std::map<std::uint32_t, Bytes>{{1, plain_dib(101, 101, grey)}, {2, needle_bitmap}});
    }

    // True when the needle drawn for the value covers the point 30 pixels from the
    // pivot at the bearing, and not the points 20 degrees either side of it nor the
    // opposite one.
    bool points_at(double value, double bearing_degrees) {
        needle_value = value;
        const host::Picture picture = drawn->updated_picture(101, 101);
        auto red_at = [&](double degrees) {
            const double a = degrees * std::numbers::pi / 180;
            return is_red(picture.pixel(static_cast<int>(std::floor(50.5 + 30 * std::cos(a))),
                                        static_cast<int>(std::floor(50.5 + 30 * std::sin(a)))));
        };
        return red_at(bearing_degrees) && !red_at(bearing_degrees + 20) && !red_at(bearing_degrees - 20) &&
               !red_at(bearing_degrees + 180);
    }

    test::TestImage image;
    std::optional<test::DrawnGauge> drawn;
};

// Stored pointing right: 41 × 3, pivot (0, 1).
Bytes needle_pointing_right() {
    return make_dib(41, 3, {0x000000, red}, [](int x, int) { return std::uint8_t{x > 0}; });
}

double bearing_to(int x, int y) { return std::atan2(y - 50.0, x - 50.0) * 180 / std::numbers::pi; }

NonlinearityPoint point(std::int32_t x, std::int32_t y, double value) { return {.x = x, .y = y, .value = value}; }

}  // namespace

TEST_CASE("a needle with a table points at the table pixel of its value") {
    SUBCASE("uneven points: each value at its own pixel, and between them along the shorter arc") {
        NeedleDial dial({point(90, 50, 0), point(80, 80, 10), point(30, 85, 25), point(15, 30, 40)},
                        needle_pointing_right(), {0, 1});
        CHECK(dial.points_at(0, 0));
        CHECK(dial.points_at(10, bearing_to(80, 80)));
        CHECK(dial.points_at(25, bearing_to(30, 85)));
        CHECK(dial.points_at(40, bearing_to(15, 30)));
        CHECK(dial.points_at(17.5, (bearing_to(80, 80) + bearing_to(30, 85)) / 2));
    }
    // Right, down, left, up: a quarter turn per 50, two full turns from 0 to 400, with
    // 0, 200 and 400 on one pixel.
    std::vector<NonlinearityPoint> two_turns;
    const PixelPoint quarter[] = {{90, 50}, {50, 90}, {10, 50}, {50, 10}};
    for (int i = 0; i <= 8; ++i) two_turns.push_back(point(quarter[i % 4].x, quarter[i % 4].y, 50.0 * i));
    struct Case {
        double value;
        double bearing;
    };
    const Case sweep[] = {{0, 0}, {25, 45}, {100, 180}, {175, 315}, {200, 0}, {225, 45}, {325, 225}, {400, 0}};
    SUBCASE("a table that sweeps two turns") {
        NeedleDial dial(two_turns, needle_pointing_right(), {0, 1});
        for (const Case& c : sweep) {
            CAPTURE(c.value);
            CHECK(dial.points_at(c.value, c.bearing));
        }
    }
    SUBCASE("the same table listed from the highest value down") {
        NeedleDial dial({two_turns.rbegin(), two_turns.rend()}, needle_pointing_right(), {0, 1});
        for (const Case& c : sweep) {
            CAPTURE(c.value);
            CHECK(dial.points_at(c.value, c.bearing));
        }
    }
}

TEST_CASE("a needle without a table turns clockwise by its value about its pivot") {
    SUBCASE("stored pointing right: -90 points up, 90 down") {
        NeedleDial dial({}, needle_pointing_right(), {0, 1});
        CHECK(dial.points_at(-90, -90));
        CHECK(dial.points_at(90, 90));
        CHECK(dial.points_at(1000, 1000));  // many turns
    }
    SUBCASE("stored pointing up with its pivot near the foot: 180 points down") {
        // 3 × 45, tip at the top, pivot (1, 40): five pixels of tail below the pivot.
        const Bytes up = make_dib(3, 45, {0x000000, red}, [](int, int y) { return std::uint8_t{y < 40}; });
        NeedleDial dial({}, up, {1, 40});
        CHECK(dial.points_at(0, -90));
        CHECK(dial.points_at(180, 90));
        CHECK(dial.points_at(45, -45));
    }
}

TEST_CASE("angles are drawn within a turn in twentieths of a degree, as short decimals") {
    struct Case {
        double degrees, drawn;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0.024, 0},      {0.026, 0.05},  {-0.01, 0},       {12.3456, 12.35}, {-90.0001, -90},
        {359.99, 0},     {-359.98, 0},   {720.05, 0.05},   {1e10 + 0.3, 280.3},
        {nan, 0},        {inf, 0},       {-inf, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.degrees);
        const double drawn = host::drawn_angle(c.degrees);
        CHECK(drawn == doctest::Approx(c.drawn).epsilon(1e-12));
        if (drawn == 0) CHECK_FALSE(std::signbit(drawn));  // never -0
        // A step is k / 20: the nearest double to a short decimal, which travels as one.
        CHECK(drawn == std::round(drawn * 20) / 20);
    }
}

TEST_CASE("pure black is see-through under flag 0x1, and hidden elements are not drawn") {
    // A 20 × 20 grey background; over it a plate black on the left half and white on
    // the right; over that a small red square.
    const Bytes half_black = make_dib(20, 20, {0x000000, white}, [](int x, int) { return std::uint8_t{x >= 10}; });
    struct Case {
        std::uint32_t plate_flags;
        std::uint32_t left, right;  // the plate's two halves as drawn
    };
    const Case cases[] = {
        {0x0, 0x000000, white},
        {0x2, 0x000000, white},
        {0x1, grey, white},
        {0x3, grey, white},
        {0x40000000, grey, grey},
        {0x40000001, grey, grey},
    };
    for (const Case& c : cases) {
        CAPTURE(c.plate_flags);
        test::TestImage image;
        image.element(image.background.header, ElementKind::static_image, 1, {0, 0}, 0);
        image.element(image.overlay.header, ElementKind::static_image, 2, {0, 0}, c.plate_flags);
        image.element(image.cover.header, ElementKind::static_image, 3, {12, 12}, 0x1);
        image.chain({&image.background.header, &image.overlay.header, &image.cover.header});
        test::DrawnGauge drawn(image, {{1, plain_dib(20, 20, grey)}, {2, half_black}, {3, plain_dib(4, 4, red)}});
        const host::Picture picture = drawn.updated_picture(20, 20);
        CHECK(rgb(picture.pixel(3, 5)) == c.left);
        CHECK(rgb(picture.pixel(16, 5)) == c.right);
        // A hidden element's child is still drawn.
        CHECK(rgb(picture.pixel(13, 13)) == red);
    }
}

TEST_CASE("an icon shows bitmap_id + value, and nothing when that bitmap is absent") {
    test::TestImage image;
    image.element(image.background.header, ElementKind::static_image, 1, {0, 0}, 0);
    image.element(image.icon.header, ElementKind::icon, 10, {2, 2}, 0x3);
    image.icon.callback = give_needle_value;
    image.icon.icon_count = 3;
    image.chain({&image.background.header, &image.icon.header});
    test::DrawnGauge drawn(image, {{1, plain_dib(10, 10, grey)}, {10, plain_dib(4, 4, white)}, {11, plain_dib(4, 4, red)}});
    const std::pair<double, std::uint32_t> cases[] = {{0, white}, {1, red}, {2, grey}, {-1, grey}};
    for (const auto& [value, shown] : cases) {
        CAPTURE(value);
        needle_value = value;
        const host::Picture picture = drawn.updated_picture(10, 10);
        CHECK(rgb(picture.pixel(3, 3)) == shown);
        CHECK(rgb(picture.pixel(8, 8)) == grey);
    }
}

TEST_CASE("a slider moves by value times scale, in whole pixels") {
    test::TestImage image;
    image.element(image.background.header, ElementKind::static_image, 1, {0, 0}, 0);
    image.element(image.slider.header, ElementKind::slider, 2, {10, 10}, 0x3);
    image.slider.x_callback = give_x;
    image.slider.y_callback = give_y;
    image.slider.x_scale = 0.5;
    image.slider.y_scale = -0.4;
    image.chain({&image.background.header, &image.slider.header});
    test::DrawnGauge drawn(image, {{1, plain_dib(40, 40, grey)}, {2, plain_dib(1, 1, red)}});
    struct Case {
        double x, y;
        int drawn_x, drawn_y;
    };
    const Case cases[] = {{0, 0, 10, 10}, {20, 0, 20, 10}, {0, 25, 10, 0}, {-16, -40, 2, 26}};
    for (const Case& c : cases) {
        CAPTURE(c.x);
        CAPTURE(c.y);
        x_value = c.x;
        y_value = c.y;
        const host::Picture picture = drawn.updated_picture(40, 40);
        CHECK(rgb(picture.pixel(c.drawn_x, c.drawn_y)) == red);
        CHECK(rgb(picture.pixel(c.drawn_x + 1, c.drawn_y)) == grey);
    }
}

namespace {

// A 40 × 4 strip whose column k is colour 10 + 5k in red, behind a 10 × 4 window at
// (20, 10); the window's last column is not black, so the strip never shows there.
struct StripBehindWindow {
    explicit StripBehindWindow(bool vertical) {
        image.element(image.background.header, ElementKind::static_image, 1, {0, 0}, 0);
        image.element(image.moving.header, ElementKind::moving_image, 2, {20, 10}, 0x3);
        image.moving.x_callback = give_x;
        image.moving.y_callback = give_y;
        (vertical ? image.moving.y_min : image.moving.x_min) = -15;
        (vertical ? image.moving.y_max : image.moving.x_max) = 15;
        image.chain({&image.background.header, &image.moving.header});
        std::vector<std::uint32_t> palette;
        for (int k = 0; k < 40; ++k) palette.push_back(static_cast<std::uint32_t>(10 + 5 * k) << 16 | 0x40);
        const int w = vertical ? 4 : 40, h = vertical ? 40 : 4;
        const Bytes strip = make_dib(w, h, palette, [=](int x, int y) { return static_cast<std::uint8_t>(vertical ? y : x); });
        const Bytes mask = make_dib(vertical ? 4 : 10, vertical ? 10 : 4, {0x000000, white}, [=](int x, int y) {
            return std::uint8_t{(vertical ? y : x) == 9};
        });
        drawn.emplace(image, std::map<std::uint32_t, Bytes>{{1, plain_dib(80, 80, grey)}, {2, strip}, {3, mask}});
    }

    // The strip's row or column seen at the window's n-th pixel, or -1 for none.
    int seen_at(const host::Picture& picture, int n, bool vertical) const {
        const std::uint32_t pixel = rgb(vertical ? picture.pixel(21, 10 + n) : picture.pixel(20 + n, 11));
        if ((pixel & 0xFFFF) != 0x40) return -1;
        return static_cast<int>(((pixel >> 16) - 10) / 5);
    }

    test::TestImage image;
    std::optional<test::DrawnGauge> drawn;
};

}  // namespace

TEST_CASE("a moving image shows through its window, min to max mapped edge to edge") {
    struct Case {
        double value;
        int first_seen;  // the strip's column (or row) at the window's first pixel
    };
    // 30 pixels of travel over the range -15 to 15; beyond it the strip holds at the end.
    const Case cases[] = {{-15, 0}, {15, 30}, {0, 15}, {-5, 10}, {99, 30}, {-99, 0}};
    for (bool vertical : {false, true}) {
        CAPTURE(vertical);
        StripBehindWindow strip(vertical);
        for (const Case& c : cases) {
            CAPTURE(c.value);
            (vertical ? y_value : x_value) = c.value;
            (vertical ? x_value : y_value) = 123;  // the other channel's min = max: it never moves
            const host::Picture picture = strip.drawn->updated_picture(80, 80);
            CHECK(strip.seen_at(picture, 0, vertical) == c.first_seen);
            CHECK(strip.seen_at(picture, 8, vertical) == c.first_seen + 8);
            // The window's non-black column, and everything outside it, show the background.
            CHECK(strip.seen_at(picture, 9, vertical) == -1);
            CHECK(strip.seen_at(picture, -1, vertical) == -1);
            CHECK(rgb(vertical ? picture.pixel(25, 12) : picture.pixel(22, 15)) == grey);
        }
    }
}

namespace {

// A 21 × 21 grey texture with one red pixel 5 to the right of its middle pixel (10, 10),
// centred on the gauge point (30, 30) behind a 60 × 60 mask that is black except for
// the columns from 50 on.
struct TurnedCard {
    TurnedCard() {
        image.element(image.background.header, ElementKind::static_image, 1, {0, 0}, 0);
        image.element(image.sprite.header, ElementKind::sprite, 2, {0, 0}, 0x3).offset = {30, 30};
        image.sprite.x_callback = give_x;
        image.sprite.y_callback = give_y;
        image.sprite.rotation_callback = give_rotation;
        image.sprite.x_scale = 1;
        image.sprite.y_scale = -1;
        image.sprite.rotation_scale = 2;
        image.chain({&image.background.header, &image.sprite.header});
        const Bytes texture = make_dib(21, 21, {grey, red}, [](int x, int y) { return std::uint8_t{x == 15 && y == 10}; });
        const Bytes mask = make_dib(60, 60, {0x000000, white}, [](int x, int) { return std::uint8_t{x >= 50}; });
        drawn.emplace(image, std::map<std::uint32_t, Bytes>{{1, plain_dib(60, 60, blue)}, {2, texture}, {3, mask}});
    }

    host::Picture drawn_with(double x, double y, double rotation) {
        x_value = x;
        y_value = y;
        rotation_value = rotation;
        return drawn->updated_picture(60, 60);
    }

    test::TestImage image;
    std::optional<test::DrawnGauge> drawn;
};

}  // namespace

TEST_CASE("a sprite is shifted along its own axes and turned about the texture centre, behind its mask") {
    TurnedCard card;
    struct Case {
        const char* what;
        double x, y, rotation;
        PixelPoint red_at;
    };
    const Case cases[] = {
        {"as stored", 0, 0, 0, {35, 30}},
        {"turned 90 degrees clockwise", 0, 0, 45, {30, 35}},
        {"turned -90 degrees", 0, 0, -45, {30, 25}},
        {"half a turn", 0, 0, 90, {25, 30}},
        {"shifted 3 along x, then turned 90", 3, 0, 45, {30, 38}},
        {"shifted 4 up the texture (y scale -1), then turned 90", 0, 4, 45, {34, 35}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        const host::Picture picture = card.drawn_with(c.x, c.y, c.rotation);
        CHECK(rgb(picture.pixel(c.red_at.x, c.red_at.y)) == red);
        CHECK(rgb(picture.pixel(c.red_at.x + 1, c.red_at.y)) == grey);
        CHECK(rgb(picture.pixel(c.red_at.x, c.red_at.y + 1)) == grey);
        // Beyond its 21 pixels the texture's edge colour goes on: no card shows its edge.
        CHECK(rgb(picture.pixel(5, 5)) == grey);
    }
    // Behind the mask's non-black columns the texture does not show.
    const host::Picture shifted = card.drawn_with(17, 0, 0);
    CHECK(rgb(shifted.pixel(47, 30)) == grey);
    CHECK(rgb(shifted.pixel(52, 30)) == blue);

    // The texture is scaled about its middle: twice as wide puts the red pixel 10 out.
    card.image.sprite.texture_scale_x = 2;
    const host::Picture wide = card.drawn_with(0, 0, 0);
    CHECK(rgb(wide.pixel(40, 30)) == red);
    CHECK(rgb(wide.pixel(35, 30)) == grey);
    // Squashed flat there is nothing to draw.
    card.image.sprite.texture_scale_y = 0;
    CHECK(rgb(card.drawn_with(0, 0, 0).pixel(30, 30)) == blue);
}

namespace {

struct TextBox {
    explicit TextBox(std::uint32_t text_format) {
        image.element(image.background.header, ElementKind::static_image, 1, {0, 0}, 0);
        image.element(image.text.header, ElementKind::string, -1, {10, 20}, 0x6);
        image.text.box_width = 43;
        image.text.box_height = 24;
        image.text.text_colour = 0x00BEBEBE;
        image.text.background_colour = 0x00000080;  // dark red, 0x00BBGGRR
        std::strcpy(image.text.font_name, "Courier New");
        image.text.font_weight = 400;
        image.text.text_format = text_format;
        image.text.char_count = 3;
        image.text.callback = write_text;
        image.chain({&image.background.header, &image.text.header});
        drawn.emplace(image, std::map<std::uint32_t, Bytes>{{1, plain_dib(80, 60, grey)}});
    }

    // The box of the pixels drawn in the text colour (light: all channels above 0x80).
    struct Ink {
        int left = 1000, right = -1, top = 1000, bottom = -1;
    };
    Ink ink_of(const host::Picture& picture) const {
        Ink ink;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const std::uint32_t p = picture.pixel(x, y);
                if ((p >> 16 & 0xFF) > 0xA0 && (p >> 8 & 0xFF) > 0xA0 && (p & 0xFF) > 0xA0) {
                    ink.left = std::min(ink.left, x);
                    ink.right = std::max(ink.right, x);
                    ink.top = std::min(ink.top, y);
                    ink.bottom = std::max(ink.bottom, y);
                }
            }
        return ink;
    }

    test::TestImage image;
    std::optional<test::DrawnGauge> drawn;
};

}  // namespace

TEST_CASE("a text element fills its box with its background and draws its text in it") {
    SUBCASE("single line, centred both ways (0x25)") {
        TextBox box(0x25);
        shown_text = "123";
        const host::Picture picture = box.drawn->updated_picture(80, 60);
        const TextBox::Ink ink = box.ink_of(picture);
        // Inside the box (10..52, 20..43), its middle near the box's middle.
        CHECK(ink.left >= 10);
        CHECK(ink.right <= 52);
        CHECK(ink.top >= 20);
        CHECK(ink.bottom <= 43);
        CHECK(std::abs((ink.left + ink.right) / 2.0 - 31) <= 2);
        CHECK(std::abs((ink.top + ink.bottom) / 2.0 - 31.5) <= 3);
        // Three digits cover most of the box's width.
        CHECK(ink.right - ink.left >= 25);
        CHECK(rgb(picture.pixel(10, 20)) == 0x800000);
        CHECK(rgb(picture.pixel(52, 43)) == 0x800000);
        CHECK(rgb(picture.pixel(9, 20)) == grey);
        CHECK(rgb(picture.pixel(53, 44)) == grey);
    }
    SUBCASE("left and right alignment") {
        shown_text = "1";
        TextBox left(0x24);
        const TextBox::Ink at_left = left.ink_of(left.drawn->updated_picture(80, 60));
        TextBox right(0x26);
        const TextBox::Ink at_right = right.ink_of(right.drawn->updated_picture(80, 60));
        CHECK(at_left.right < 10 + 43 / 3);
        CHECK(at_right.left > 52 - 43 / 3);
    }
    SUBCASE("a box larger than its gauge paints the gauge's rectangle and nothing beyond") {
        TextBox box(0x25);
        box.image.text.box_width = 3000;
        box.image.text.box_height = 3000;
        box.drawn->gauge.update();
        host::Picture panel(200, 200);  // the gauge at (50, 50), its neighbours around it
        host::draw_gauge_at(panel.context().get(), box.drawn->gauge, box.drawn->library, 50, 50);
        CHECK(rgb(panel.pixel(60, 70)) == 0x800000);
        CHECK(rgb(panel.pixel(129, 109)) == 0x800000);
        for (const PixelPoint outside : {PixelPoint{130, 70}, PixelPoint{60, 110}, PixelPoint{199, 199}, PixelPoint{49, 49}})
            CHECK(panel.pixel(outside.x, outside.y) == 0);
    }
    SUBCASE("text too long for the box stays inside it, and any byte is drawn") {
        TextBox box(0x25);
        shown_text = "\xC8\xFF 88888888";
        const TextBox::Ink ink = box.ink_of(box.drawn->updated_picture(80, 60));
        CHECK(ink.left >= 10);
        CHECK(ink.right <= 52);
    }
}

TEST_CASE("missing bitmaps and wild values draw nothing wrong and leave the drawing sound") {
    // Every kind of element over a grey background, all drawing bitmaps the module does
    // not carry, or (the slider and the sprite) carrying values that are no numbers.
    test::TestImage image;
    image.element(image.background.header, ElementKind::static_image, 1, {0, 0}, 0);
    image.element(image.needle.header, ElementKind::needle, 50, {10, 10}, 0x3);
    image.element(image.icon.header, ElementKind::icon, 60, {0, 0}, 0x3);
    image.element(image.moving.header, ElementKind::moving_image, 4, {0, 0}, 0x3);  // image 4 without mask 5
    image.element(image.slider.header, ElementKind::slider, 3, {0, 0}, 0x3);
    image.element(image.sprite.header, ElementKind::sprite, 6, {0, 0}, 0x3).offset = {15, 5};
    image.element(image.cover.header, ElementKind::static_image, 8, {18, 18}, 0);
    image.icon.callback = give_x;
    image.sprite.x_callback = give_x;
    image.sprite.rotation_callback = give_rotation;
    image.sprite.x_scale = 1;
    image.sprite.rotation_scale = 1;
    image.slider.x_callback = give_x;
    image.slider.y_callback = give_y;
    image.slider.x_scale = 1;
    image.slider.y_scale = 1;
    image.chain({&image.background.header, &image.needle.header, &image.icon.header, &image.moving.header,
                 &image.slider.header, &image.sprite.header, &image.cover.header});
    test::DrawnGauge drawn(image, {{1, plain_dib(20, 20, grey)},
                                   {3, plain_dib(1, 1, red)},
                                   {4, plain_dib(30, 30, red)},
                                   {6, plain_dib(5, 5, red)},
                                   // the sprite's window: the upper right, clear of (0, 0) and (10, 10)
                                   {7, make_dib(20, 20, {0x000000, white},
                                                [](int x, int y) { return std::uint8_t{x < 12 || y > 8}; })},
                                   {8, plain_dib(2, 2, white)}});
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x, y, rotation;
        PixelPoint slider;  // where the 1-pixel slider is drawn
    };
    // A value that is no number leaves a part where it last stood (at rest at first);
    // one far out holds the slider at the gauge's nearer edge, so it is not lost. 2^24
    // pixels is where cairo's fixed-point coordinates would wrap round to 0.
    const Case cases[] = {{nan, nan, nan, {0, 0}},
                          {1e308, -1e308, inf, {19, 0}},
                          {nan, 3, nan, {19, 3}},
                          {-inf, inf, -inf, {0, 19}},
                          {-16777216, -16777216, 1e300, {0, 0}}};
    for (const Case& c : cases) {
        CAPTURE(c.x);
        x_value = c.x;
        y_value = c.y;
        rotation_value = c.rotation;
        const host::Picture picture = drawn.updated_picture(20, 20);
        CHECK(rgb(picture.pixel(c.slider.x, c.slider.y)) == red);
        CHECK(rgb(picture.pixel(c.slider.x == 0 ? 19 : 0, 10)) == grey);
        // Wherever the sprite's texture has gone, its edge colour fills the window.
        CHECK(rgb(picture.pixel(15, 5)) == red);
        CHECK(rgb(picture.pixel(10, 10)) == grey);
        // Drawn after them all: the drawing is still sound.
        CHECK(rgb(picture.pixel(19, 19)) == white);
    }
}

TEST_CASE("a gauge is as large as its background bitmap, and scales to the size asked for") {
    test::TestImage image;
    image.element(image.background.header, ElementKind::static_image, 1, {0, 0}, 0);
    image.element(image.cover.header, ElementKind::static_image, 2, {10, 5}, 0);
    image.chain({&image.background.header, &image.cover.header});
    test::DrawnGauge drawn(image, {{1, plain_dib(40, 20, grey)}, {2, plain_dib(10, 5, red)}});
    drawn.gauge.update();
    const auto size = host::gauge_size(drawn.gauge, drawn.library);
    REQUIRE(size);
    CHECK(size->width == 40);
    CHECK(size->height == 20);

    host::Picture picture(120, 40);
    host::SurfaceHandle layer;
    host::draw_gauge_at(picture.context().get(), drawn.gauge, drawn.library, 0, 0, host::PixelSize{120, 40}, &layer);
    CHECK(rgb(picture.pixel(31, 11)) == red);   // the cover's corner, tripled and doubled
    CHECK(rgb(picture.pixel(58, 18)) == red);
    CHECK(rgb(picture.pixel(28, 11)) == grey);
    CHECK(rgb(picture.pixel(61, 21)) == grey);
    // The layer kept for the next drawing starts clear each time.
    image.background.header.image_flags = image_flag::hidden;
    image.cover.header.image_flags = image_flag::hidden;
    host::Picture again(120, 40);
    host::draw_gauge_at(again.context().get(), drawn.gauge, drawn.library, 0, 0, host::PixelSize{120, 40}, &layer);
    CHECK(again.pixel(31, 11) == 0);

    // Without its background bitmap a gauge has no size of its own.
    test::TestImage bare;
    bare.element(bare.background.header, ElementKind::static_image, 1, {0, 0}, 0);
    bare.chain({&bare.background.header});
    test::DrawnGauge without(bare, {});
    CHECK_FALSE(host::gauge_size(without.gauge, without.library));
}

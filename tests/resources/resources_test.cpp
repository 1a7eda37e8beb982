// The embedded bitmaps: every id decodes to its size, the strips have their
// frames, and the panel carries what the controls expect under them.
#include "resources.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Pixel {
    int r, g, b;
    bool white() const { return r == 255 && g == 255 && b == 255; }
    double luma() const { return 0.299 * r + 0.587 * g + 0.114 * b; }
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b; }
};

// A decoded bitmap, read through cairo as the kit reads it.
class Bitmap {
  public:
    explicit Bitmap(int id, int scale = 1) {
        const k27::Resource* res = k27::findResource(id, scale);
        if (!res) return;
        Reader reader{res->png, res->size};
        surface_.reset(cairo_image_surface_create_from_png_stream(&Reader::read, &reader));
        if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) surface_.reset();
    }
    bool ok() const { return surface_ != nullptr; }
    int width() const { return cairo_image_surface_get_width(surface_.get()); }
    int height() const { return cairo_image_surface_get_height(surface_.get()); }
    Pixel at(int x, int y) const {
        const unsigned char* row = cairo_image_surface_get_data(surface_.get()) +
                                   y * cairo_image_surface_get_stride(surface_.get());
        uint32_t v;
        std::memcpy(&v, row + 4 * x, 4);
        return {int((v >> 16) & 0xff), int((v >> 8) & 0xff), int(v & 0xff)};
    }
    // True when every pixel of the rectangle satisfies `pred`; names the first
    // one that does not.
    template <class Pred>
    testing::AssertionResult all(int x0, int y0, int w, int h, Pred pred) const {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (!pred(at(x, y)))
                    return testing::AssertionFailure()
                           << "pixel (" << x << ", " << y << ") = " << at(x, y).r << ","
                           << at(x, y).g << "," << at(x, y).b;
        return testing::AssertionSuccess();
    }

  private:
    struct Reader {
        const unsigned char* data;
        size_t left;
        static cairo_status_t read(void* self, unsigned char* out, unsigned int length) {
            auto* r = static_cast<Reader*>(self);
            if (length > r->left) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(out, r->data, length);
            r->data += length;
            r->left -= length;
            return CAIRO_STATUS_SUCCESS;
        }
    };
    struct Destroy {
        void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    };
    std::unique_ptr<cairo_surface_t, Destroy> surface_;
};

struct Size {
    int id, width, height;
};
constexpr Size kSizes[] = {
    {10000, 32, 32}, {10001, 901, 223}, {10014, 320, 202}, {10015, 120, 96},
    {10016, 29, 39}, {10017, 29, 39},   {10108, 7, 162},   {10109, 7, 162},
    {11503, 3, 3},   {12604, 4, 4},     {21503, 15, 15},   {22604, 26, 26},
};

TEST(Resources, EveryIdDecodesToItsSize) {
    for (const Size& s : kSizes) {
        SCOPED_TRACE(s.id);
        ASSERT_NE(k27::findResource(s.id), nullptr);
        EXPECT_EQ(k27::findResource(s.id)->id, s.id);
        Bitmap b(s.id);
        ASSERT_TRUE(b.ok());
        EXPECT_EQ(b.width(), s.width);
        EXPECT_EQ(b.height(), s.height);
    }
    for (int missing : {0, -1, 10002, 99999})
        EXPECT_EQ(k27::findResource(missing), nullptr);
    EXPECT_EQ(k27::findResource(10001, 3), nullptr);
}

// Every bitmap is also drawn at twice its size for dense screens: the same
// picture (averaged back down it matches the normal one), drawn afresh rather
// than enlarged (the panel's captions show detail inside 2 x 2 blocks that an
// enlarged picture would not have).
TEST(Resources, EveryBitmapHasADoubleSizePictureOfTheSameImage) {
    for (const Size& s : kSizes) {
        SCOPED_TRACE(s.id);
        const k27::Resource* res = k27::findResource(s.id, 2);
        ASSERT_NE(res, nullptr);
        EXPECT_EQ(res->scale, 2);
        Bitmap one(s.id), two(s.id, 2);
        ASSERT_TRUE(two.ok());
        ASSERT_EQ(two.width(), 2 * s.width);
        ASSERT_EQ(two.height(), 2 * s.height);
        // Compared where neither picture is transparent.
        double difference = 0;
        int compared = 0;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                double mean = 0;
                bool opaque = !one.at(x, y).white();
                for (int d = 0; d < 4; ++d) {
                    const Pixel p = two.at(2 * x + d % 2, 2 * y + d / 2);
                    opaque = opaque && !p.white();
                    mean += p.luma() / 4;
                }
                if (!opaque) continue;
                difference += std::abs(mean - one.at(x, y).luma());
                ++compared;
            }
        ASSERT_GT(compared, 0);
        // Small words are hinted differently at the two sizes; a shifted or
        // different picture is far off.
        EXPECT_LT(difference / compared, 16.0);
    }
    // The top bar's "Favorites" caption (left of the strip at 191, 6).
    Bitmap two(10001, 2);
    int detailed = 0, blocks = 0;
    for (int y = 4; y < 18; ++y)
        for (int x = 130; x < 186; ++x, ++blocks) {
            const Pixel a = two.at(2 * x, 2 * y), b = two.at(2 * x + 1, 2 * y + 1);
            if (std::abs(a.luma() - b.luma()) > 40) ++detailed;
        }
    EXPECT_GT(detailed, blocks / 20);
}

// Bitmaps drawn with white as the transparent colour: their corners are
// transparent, and the pixels along a transparent edge are not a light fringe
// (an edge anti-aliased towards white instead of towards the panel).
TEST(Resources, TransparentBitmapsHaveCleanEdges) {
    for (int id : {22604, 21503, 12604, 11503, 10016, 10017}) {
        SCOPED_TRACE(id);
        Bitmap b(id);
        ASSERT_TRUE(b.ok());
        // A cap is a disc in a square: its corners must be transparent. (Handles
        // and buttons blend their corner pixels with what lies under them instead.)
        if (id == 22604 || id == 21503) {
            EXPECT_TRUE(b.at(0, 0).white());
            EXPECT_TRUE(b.at(b.width() - 1, b.height() - 1).white());
        }
        EXPECT_FALSE(b.at(b.width() / 2, b.height() / 2).white());
        for (int y = 0; y < b.height(); ++y) {
            for (int x = 0; x < b.width(); ++x) {
                const Pixel p = b.at(x, y);
                if (p.white()) continue;
                const bool edge = (x > 0 && b.at(x - 1, y).white()) ||
                                  (y > 0 && b.at(x, y - 1).white()) ||
                                  (x + 1 < b.width() && b.at(x + 1, y).white()) ||
                                  (y + 1 < b.height() && b.at(x, y + 1).white());
                if (edge) {
                    EXPECT_LT(p.luma(), 200) << "fringe at " << x << "," << y;
                }
            }
        }
    }
    // The handles are red dots.
    for (int id : {12604, 11503}) {
        const Pixel c = Bitmap(id).at(1, 1);
        EXPECT_GT(c.r, 150) << id;
        EXPECT_LT(c.g, 80) << id;
    }
}

TEST(Resources, StripsHaveTheirFrames) {
    // Favourites: 8 identical frames of 12 rows; cells 14 wide, a grey line every 15th column;
    // the cells are near white but never the transparent white.
    Bitmap fav(10015);
    ASSERT_TRUE(fav.ok());
    for (int f = 1; f < 8; ++f)
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 120; ++x)
                ASSERT_EQ(fav.at(x, y), fav.at(x, f * 12 + y));
    for (int x = 0; x < 120; ++x) {
        const Pixel p = fav.at(x, 5);
        EXPECT_FALSE(p.white()) << x;
        if (x % 15 == 14) {
            EXPECT_LT(p.luma(), 200) << "line at " << x;
        } else {
            EXPECT_GT(p.luma(), 235) << "cell at " << x;
        }
    }

    // Set and copy: 3 frames of 13 rows, pale, normal and red, all different.
    for (int id : {10016, 10017}) {
        SCOPED_TRACE(id);
        Bitmap b(id);
        ASSERT_TRUE(b.ok());
        auto average = [&](int frame) {
            double r = 0, g = 0, bl = 0;
            int n = 0;
            for (int y = frame * 13 + 2; y < frame * 13 + 11; ++y)
                for (int x = 2; x < 27; ++x) {
                    const Pixel p = b.at(x, y);
                    r += p.r, g += p.g, bl += p.b, ++n;
                }
            return Pixel{int(r / n), int(g / n), int(bl / n)};
        };
        const Pixel pale = average(0), normal = average(1), red = average(2);
        EXPECT_FALSE(pale == normal);
        EXPECT_GT(red.r, red.g + 80);
        EXPECT_LT(std::abs(normal.r - normal.g), 60);
        // The word must stand out more on the normal face than on the pale one.
        auto contrast = [&](int frame) {
            double lo = 255, hi = 0;
            for (int y = frame * 13 + 2; y < frame * 13 + 11; ++y)
                for (int x = 4; x < 25; ++x) {
                    lo = std::min(lo, b.at(x, y).luma());
                    hi = std::max(hi, b.at(x, y).luma());
                }
            return hi - lo;
        };
        EXPECT_GT(contrast(1), contrast(0));
    }
}

TEST(Resources, MetersShareTheirFrameAndFillWithTheEditorColours) {
    Bitmap lit(10108), unlit(10109);
    ASSERT_TRUE(lit.ok() && unlit.ok());
    for (int y = 0; y < 162; ++y) {
        for (int x = 0; x < 7; ++x) {
            const bool frame = x == 0 || x == 6 || y == 0 || y == 161;
            if (frame) {
                ASSERT_EQ(lit.at(x, y), unlit.at(x, y)) << x << "," << y;
                ASSERT_FALSE(lit.at(x, y).white());
            } else {
                ASSERT_EQ(lit.at(x, y), (Pixel{208, 23, 15})) << x << "," << y;
                ASSERT_EQ(unlit.at(x, y), (Pixel{189, 177, 115})) << x << "," << y;
            }
        }
    }
}

// Where the panel must be white (value fields, program and name boxes) it is,
// and nowhere else: a stray white pixel would show as a hole if the panel is
// ever drawn with transparency, and a missing box would leave a field on khaki.
TEST(Resources, PanelIsWhiteExactlyUnderTheFields) {
    Bitmap bg(10001);
    ASSERT_TRUE(bg.ok());
    struct Rect {
        int x, y, w, h;
        bool contains(int px, int py) const {
            return px >= x && py >= y && px < x + w && py < y + h;
        }
    };
    const int fields[][2] = {
        {55, 104},  {55, 198},  {147, 104}, {122, 198}, {172, 198}, {331, 104},
        {306, 198}, {356, 198}, {438, 104}, {526, 198}, {526, 104}, {595, 198},
        {595, 104}, {413, 198}, {463, 198}, {664, 198}, {664, 104}, {733, 198},
        {733, 104}, {239, 104}, {806, 198}, {806, 104},
    };
    std::vector<Rect> white;
    for (const auto& f : fields)
        white.push_back({f[0], f[1], 38, 13});
    const Rect programText{433, 5, 41 - 9, 14};
    const Rect name{495, 5, 224, 14};
    white.push_back(programText);
    white.push_back(name);
    for (const Rect& r : white)
        EXPECT_TRUE(bg.all(r.x, r.y, r.w, r.h, [](Pixel p) { return p.white(); }))
            << "box at " << r.x << "," << r.y;

    // The program box keeps a red arrow in its right 9 pixels.
    bool redArrow = false;
    for (int y = 5; y < 19; ++y)
        for (int x = 465; x < 474; ++x)
            if (bg.at(x, y).r > 180 && bg.at(x, y).g < 80) redArrow = true;
    EXPECT_TRUE(redArrow);

    int stray = 0;
    for (int y = 0; y < bg.height(); ++y)
        for (int x = 0; x < bg.width(); ++x) {
            if (!bg.at(x, y).white()) continue;
            bool inBox = (x >= 433 && x < 474 && y >= 5 && y < 19); // whole program box
            for (const Rect& r : white)
                inBox = inBox || r.contains(x, y);
            if (!inBox) ++stray;
        }
    EXPECT_EQ(stray, 0);
}

// The panel under the other controls: dark slots under the meters, a knob
// skirt round every cap, a bezel round the indicator, the shield under the
// about area.
TEST(Resources, PanelCarriesTheControlsSurroundings) {
    Bitmap bg(10001);
    ASSERT_TRUE(bg.ok());
    auto dark = [](Pixel p) { return p.luma() < 90; };
    for (int x : {9, 19, 874, 884})
        EXPECT_TRUE(bg.all(x, 51, 7, 162, dark)) << "meter at " << x;

    // Knob positions (top-left of the cap) and cap sizes: the ring just inside
    // the cap's edge lies on the skirt, which is darker than the panel.
    const int knobs[][3] = {
        {62, 59, 26},   {154, 59, 26},  {246, 59, 26},  {338, 59, 26},  {445, 59, 26},
        {533, 59, 26},  {602, 59, 26},  {671, 59, 26},  {740, 59, 26},  {813, 59, 26},
        {67, 168, 15},  {134, 168, 15}, {184, 168, 15}, {318, 168, 15}, {368, 168, 15},
        {425, 168, 15}, {475, 168, 15}, {538, 168, 15}, {607, 168, 15}, {676, 168, 15},
        {745, 168, 15}, {818, 168, 15},
    };
    for (const auto& k : knobs) {
        const int x = k[0], y = k[1], s = k[2];
        SCOPED_TRACE(testing::Message() << "knob at " << x << "," << y);
        for (auto [px, py] : {std::pair{x + s / 2, y},
                              {x + s / 2, y + s - 1},
                              {x, y + s / 2},
                              {x + s - 1, y + s / 2}})
            EXPECT_LT(bg.at(px, py).luma(), 110) << px << "," << py;
    }

    // Indicator 7 x 7 at (453, 173): its corner pixels, which the indicator
    // leaves alone, belong to a dark bezel.
    for (auto [px, py] : {std::pair{453, 173}, {459, 173}, {453, 179}, {459, 179}})
        EXPECT_LT(bg.at(px, py).luma(), 140) << px << "," << py;

    // About area 54 x 64 at (232, 148): the shield, not plain panel.
    const Pixel panel = bg.at(300, 215);
    int shield = 0;
    for (int y = 148; y < 212; ++y)
        for (int x = 232; x < 286; ++x)
            if (std::abs(bg.at(x, y).luma() - panel.luma()) > 40) ++shield;
    EXPECT_GT(shield, 54 * 64 / 2);
}

// The about screen is drawn opaque, and the editor writes its red version line
// into rows 34..64: those rows stay light so the line reads.
TEST(Resources, AboutPictureLeavesTheVersionBandReadable) {
    Bitmap about(10014);
    ASSERT_TRUE(about.ok());
    EXPECT_TRUE(about.all(0, 0, 320, 202, [](Pixel p) { return !p.white(); }));
    EXPECT_TRUE(about.all(12, 34, 296, 31, [](Pixel p) { return p.luma() > 190; }));
}

} // namespace

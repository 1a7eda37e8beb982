// k27-draw-resources OUTDIR: draws every bitmap of the editor into OUTDIR as
// <id>.png (24-bit RGB; pure white is the kit's transparent colour), and each
// once more at twice its size as <id>@2x.png for dense screens. The double-size
// set is drawn afresh from the same shapes and text at double resolution, not
// enlarged from the normal set.
//
// The PNGs in resources/ are this program's output and are committed; the
// library k27_resources embeds them at build time. To redraw them after a
// change here, from the repository root:
//
//   cmake --build build --target k27-draw-resources
//   build/tools/draw-resources/k27-draw-resources resources
//
// (or `cmake --build build --target redraw-resources`, which does both).
// Needs the Liberation Sans font (Debian package fonts-liberation).
#include "painters.h"
#include "panel_layout.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

// Cairo asks fontconfig for the face by name and silently substitutes another
// when it is missing; the captions would then change width and could collide.
bool liberationSansInstalled() {
    if (!FcInit()) return false;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Liberation Sans"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    bool found = false;
    FcChar8* family = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
        found = std::string(reinterpret_cast<const char*>(family)) == "Liberation Sans";
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return found;
}

// Every bitmap at `scale` (1 or 2).
int drawSet(const std::string& dir, int scale) {
    using namespace k27::art;
    Image background(kPanelWidth, kPanelHeight, scale);
    paintBackground(background);
    Image largeCap(kLargeKnob, kLargeKnob, scale), smallCap(kSmallKnob, kSmallKnob, scale);
    paintLargeCap(largeCap, background);
    paintSmallCap(smallCap, background);
    Image largeHandle(4, 4, scale), smallHandle(3, 3, scale);
    paintLargeHandle(largeHandle, largeCap);
    paintSmallHandle(smallHandle, smallCap);
    Image meterLit(7, 162, scale), meterUnlit(7, 162, scale);
    paintMeter(meterLit, true);
    paintMeter(meterUnlit, false);
    Image favourites(120, 96, scale);
    paintFavourites(favourites);
    Image setButton(29, 39, scale), copyButton(29, 39, scale);
    paintButton(setButton, background, kSetButton.x, kSetButton.y, "set");
    paintButton(copyButton, background, kCopyButton.x, kCopyButton.y, "copy");
    Image about(320, 202, scale), logo(32, 32, scale);
    paintAbout(about);
    paintLogo(logo);

    const struct {
        int id;
        const Image& image;
    } outputs[] = {
        {10000, logo},        {10001, background},  {10014, about},    {10015, favourites},
        {10016, setButton},   {10017, copyButton},  {10108, meterLit}, {10109, meterUnlit},
        {11503, smallHandle}, {12604, largeHandle}, {21503, smallCap}, {22604, largeCap},
    };
    int status = 0;
    for (const auto& o : outputs) {
        const std::string path =
            dir + "/" + std::to_string(o.id) + (scale == 1 ? "" : "@2x") + ".png";
        if (!o.image.writePng(path)) {
            std::fprintf(stderr, "k27-draw-resources: cannot write %s\n", path.c_str());
            status = 1;
            break;
        }
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: k27-draw-resources OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "k27-draw-resources: %s is not a directory\n", dir.c_str());
        return 1;
    }
    if (!liberationSansInstalled()) {
        std::fprintf(stderr, "k27-draw-resources: font Liberation Sans not found "
                             "(install fonts-liberation)\n");
        return 1;
    }

    int status = 0;
    for (int scale : {1, 2})
        if (status == 0) status = drawSet(dir, scale);
    // Release cairo's and fontconfig's caches so leak checkers see a clean exit.
    cairo_debug_reset_static_data();
    FcFini();
    return status;
}

// One painter per bitmap. Each fills an Image of the bitmap's size.
#pragma once

#include "canvas.h"

namespace k27::art {

// The product's shield: the about area on the panel, the about picture, the logo.
void drawShield(cairo_t* cr, double x, double y, double w, double h, bool withText);

// A small rounded push-button face with a word: the set and copy strips and the
// file menu's face on the panel. Styles: 0 pale, 1 normal, 2 red.
void drawButtonFace(cairo_t* cr, double x, double y, double w, double h, int style,
                    const char* word);

void paintBackground(Image& out); // 10001, 901 x 223

// Bitmaps that sit on the background take its pixels to blend their edges.
void paintLargeCap(Image& out, const Image& background); // 22604
void paintSmallCap(Image& out, const Image& background); // 21503
void paintLargeHandle(Image& out, const Image& cap);     // 12604
void paintSmallHandle(Image& out, const Image& cap);     // 11503
void paintMeter(Image& out, bool lit);                   // 10108 lit, 10109 unlit
void paintFavourites(Image& out);                        // 10015
void paintButton(Image& out, const Image& background, int atX, int atY, const char* word);
void paintAbout(Image& out); // 10014
void paintLogo(Image& out);  // 10000

} // namespace k27::art

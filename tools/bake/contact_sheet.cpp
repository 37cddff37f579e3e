// Review pages: every picture of an archive on one sheet, and two screens
// composed from the baked pictures at their game positions.
#include "contact_sheet.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "canvas.h"

namespace brakkon::bake {
namespace {

// Every contact sheet has this fixed width in pixels; its height grows with the number of rows the
// layout needs.
constexpr int kSheetWidth = 1600;
// The margin is used on the left, right and bottom, and it also sets the widest slot allowed: 1600
// - 2 * 16 = 1568.
constexpr int kMargin = 16;
// The caption band above each picture. The label baseline sits 16 px into the slot and the image
// starts 12 px before the band ends (22 px in), so a slot's height of image + 34 leaves a 12 px
// gap below the image.
constexpr int kLabelHeight = 34;

// One laid-out picture. WriteContactSheet fills these in a first pass so the canvas height is
// known before anything is drawn, then draws them in a second pass.
struct Slot {
  // Points into the PictureSet passed to WriteContactSheet; it is only used while that call runs.
  const Picture* picture;
  double scale;
  int x, y, w, h;  // the slot, label included
};

// Fills the rectangle with 8 px squares in two alternating tones so transparent pixels of a sprite
// stand out. The loops also cover a partial square at the right and bottom edges, and the clip
// trims it to the rectangle. The save/restore pair removes the clip again.
void Checker(cairo_t* cr, double x, double y, double w, double h) {
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  for (int j = 0; j * 8 < h; ++j) {
    for (int i = 0; i * 8 < w; ++i) {
      SetColor(cr, ((i + j) % 2) ? Hex(0x3A2A48) : Hex(0x2C2038));
      cairo_rectangle(cr, x + i * 8, y + j * 8, 8, 8);
      cairo_fill(cr);
    }
  }
  cairo_restore(cr);
}

// Draws one slot: the caption, a checkerboard the size of the scaled image, the image over it, and
// for multi-cell strips a cyan divider at every cell edge.
void DrawPictureSlot(Canvas& canvas, const Slot& s) {
  cairo_t* cr = canvas.Cr();
  const Picture& p = *s.picture;
  // A strip is labelled with its cell size and cell count, for example "Car  52x96 x3". A single
  // picture shows its full image size instead.
  std::string label =
      p.PatternCount() > 1
          ? fmt::format("{}  {}x{} x{}", p.name, p.CellWidth(), p.CellHeight(), p.PatternCount())
          : fmt::format("{}  {}x{}", p.name, p.image.width, p.image.height);
  if (!p.transparent) label += "  opaque";
  // The scale is shown as a whole percentage: 0.5 gives "(50%)" and 3 gives "(300%)".
  if (s.scale != 1.0) label += fmt::format("  ({:.0f}%)", s.scale * 100);
  FillText(cr, TextStyle{15, 0, 1, true}, label, s.x, s.y + 16, Hex(0xE8ECF4));
  double iw = p.image.width * s.scale, ih = p.image.height * s.scale;
  double iy = s.y + kLabelHeight - 12;
  // The checkerboard uses the same scaled size as the picture, so it shows only through the
  // picture's transparent pixels.
  Checker(cr, s.x, iy, iw, ih);
  canvas.DrawPicture(p.image, s.x, iy, s.scale, p.transparent);
  if (p.PatternCount() > 1) {
    cairo_set_line_width(cr, 1);
    SetColor(cr, Hex(0x30E0FF), 0.7);
    // The loop runs up to PatternCount inclusive so that both outer edges get a line: 3 cells
    // produce 4 lines.
    for (int k = 0; k <= p.PatternCount(); ++k) {
      // Rounding and then adding 0.5 centres each 1 px line on a pixel column so it stays sharp.
      // Example: s.x 16, cell 52, scale 2, k 1 gives 16 + 104 = 120, drawn at 120.5.
      double x = std::round(s.x + k * p.CellWidth() * s.scale) + 0.5;
      cairo_move_to(cr, x, iy - 4);
      cairo_line_to(cr, x, iy + ih + 4);
    }
    // All the divider segments are stroked in one call, after the loop has added them to the path.
    cairo_stroke(cr);
  }
}

}  // namespace

// Lays out every picture left to right in rows, sizes the canvas to the final row, paints the
// title and the slots, and writes a PNG. It throws std::runtime_error if the file cannot be
// written. With an empty set the sheet is 60 + 0 + 16 = 76 px tall and holds only the title.
void WriteContactSheet(const PictureSet& pictures, const std::string& title,
                       const std::string& path) {
  std::vector<Slot> slots;
  // The first row starts at y 60, below the title, whose baseline is at 40.
  int x = kMargin, y = 60, rowHeight = 0;
  for (const Picture& p : pictures) {
    double scale = 1.0;
    const int maxW = kSheetWidth - 2 * kMargin;
    // A picture wider than 1568 px is shrunk to fit one row.
    if (p.image.width > maxW) scale = static_cast<double>(maxW) / p.image.width;
    // Large pictures, taller than 300 and wider than 200, are drawn at no more than half size.
    if (p.image.height > 300 && p.image.width > 200) scale = std::min(scale, 0.5);
    // Small sprites are enlarged so their pixels can be judged.
    if (p.image.width * 3 <= 360 && p.image.height * 3 <= 420) {
      scale = 3;
    } else if (p.image.width * 2 <= 720 && p.image.height * 2 <= 300) {
      scale = 2;
    }
    // A slot is at least 260 px wide so the caption has room. For example, a 40 px sprite at 3x is
    // 120 px wide and still gets a 260 px slot.
    int w = std::max(static_cast<int>(std::ceil(p.image.width * scale)), 260);
    int h = static_cast<int>(std::ceil(p.image.height * scale)) + kLabelHeight;
    // The layout wraps when the slot would cross the right margin. The next row starts below the
    // tallest slot of the current row, plus a 14 px gap.
    if (x + w > kSheetWidth - kMargin) {
      x = kMargin;
      y += rowHeight + 14;
      rowHeight = 0;
    }
    slots.push_back(Slot{&p, scale, x, y, w, h});
    // Slots in a row are 18 px apart.
    x += w + 18;
    rowHeight = std::max(rowHeight, h);
  }
  // The canvas height runs to the bottom of the last row plus the margin.
  Canvas canvas(kSheetWidth, y + rowHeight + kMargin);
  cairo_t* cr = canvas.Cr();
  SetColor(cr, Hex(0x181820));
  cairo_paint(cr);
  FillText(cr, TextStyle{30, 0, 1, true}, title, kMargin, 40, Hex(0xFFC040));
  for (const Slot& s : slots) DrawPictureSlot(canvas, s);
  if (cairo_surface_write_to_png(canvas.Surface(), path.c_str()) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot write " + path);
  }
}

namespace {

// Draws a text glyph by glyph with the game's pen rules; returns the pen after it.
int DrawBitmapText(Canvas& canvas, const Picture& font, std::string_view text, int x, int y) {
  // Only a font whose cells are 40 px wide takes the big advance table and a kern of -0.05 * 40 =
  // -2 px per glyph. Every other font uses kMediumAdvance with no kern.
  const bool big = font.patternWidth == 40;
  const AdvanceTable& adv = big ? kBigAdvance : kMediumAdvance;
  const double kern = big ? -0.05 * font.patternWidth : 0.0;
  double pen = x;
  for (char c : text) {
    if (c == ' ') {
      // A space moves the pen by a fifth of the cell width and draws nothing. A 40 px cell gives 8
      // px.
      pen = std::trunc(pen + 0.2 * font.patternWidth);
      continue;
    }
    // Glyph index = character code - 47, so '/' is cell 0 and '0' is cell 1. Indices 0..43 cover
    // '/' through 'Z'. Any other character, lowercase included, is skipped and does not move the
    // pen.
    int k = static_cast<unsigned char>(c) - 47;
    if (k < 0 || k >= 44) continue;
    // The source rectangle picks cell k out of the font strip, drawn at 1:1 scale.
    canvas.DrawPicture(font.image, pen, y, 1.0, true, k * font.patternWidth, 0, font.patternWidth,
                       font.patternHeight);
    // The pen is truncated after every glyph, so the fractional part of each advance plus kern is
    // dropped one glyph at a time.
    pen = std::trunc(pen + adv[k] + kern);
  }
  // Callers use the returned pen to place what comes next, such as the name cursor.
  return static_cast<int>(pen);
}

// Draws cell `pattern` of a named picture at 1:1 scale. Coordinates are floored to whole pixels,
// so a fractional lane centre such as 421.5 is drawn at 421.
void Put(Canvas& canvas, const PictureSet& set, const std::string& name, double x, double y,
         int pattern = 0) {
  const Picture& p = FindPicture(set, name);
  canvas.DrawPicture(p.image, std::floor(x), std::floor(y), 1.0, p.transparent,
                     pattern * p.CellWidth(), 0, p.CellWidth(), p.CellHeight());
}

// Writes the canvas as a PNG and throws std::runtime_error on any cairo error status.
void Save(const Canvas& canvas, const std::string& path) {
  if (cairo_surface_write_to_png(canvas.Surface(), path.c_str()) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot write " + path);
  }
}

}  // namespace

// Composes the options screen in painter's order: background, options panel, top and bottom
// panels, option rows, menu buttons, then text and cursor. Each later layer covers the earlier
// ones.
void WriteMenuMockup(const PictureSet& menu, const std::string& path) {
  Canvas canvas(800, 600);
  cairo_t* cr = canvas.Cr();
  SetColor(cr, Hex(0x000000));
  cairo_paint(cr);
  Put(canvas, menu, "MainMenuBackground", 0, 0);
  Put(canvas, menu, "OptionsBackground", 14, 115);
  Put(canvas, menu, "UpPanel", 0, 0);
  Put(canvas, menu, "DownPanel", 0, 530);
  // The four option rows are 48 px apart. Only the first is drawn in its active state.
  const int rowY[] = {140, 188, 236, 284};
  for (int i = 0; i < 4; ++i) {
    Put(canvas, menu, i == 0 ? "OptionButton_Active" : "OptionButton_Inactive", 22, rowY[i]);
  }
  const int slotY[] = {115, 175, 238, 300, 362};
  // Menu button k uses cell k of a five-cell strip. Slot 1 takes its cell from the active strip;
  // the others take theirs from the inactive strip.
  for (int k = 0; k < 5; ++k) {
    Put(canvas, menu, k == 1 ? "MainMenuButtons_Active" : "MainMenuButtons_Inactive", 555, slotY[k],
        k);
  }
  Put(canvas, menu, "MainMenu_ExitInactive", 555, 424);

  const Picture& big = FindPicture(menu, "Font_big");
  const Picture& active = FindPicture(menu, "Font_medium_Active");
  const Picture& inactive = FindPicture(menu, "Font_medium_inactive");
  // Setting names use the big font. Each choice is drawn with the active or inactive medium font
  // to show which one is selected.
  DrawBitmapText(canvas, big, "DISPLAY:", 35, 145);
  DrawBitmapText(canvas, big, "MUSIC:", 35, 193);
  DrawBitmapText(canvas, big, "SOUND:", 35, 241);
  DrawBitmapText(canvas, active, "WINDOW", 265, 145);
  DrawBitmapText(canvas, inactive, "/", 367, 145);
  DrawBitmapText(canvas, inactive, "FULL SCREEN", 379, 145);
  DrawBitmapText(canvas, active, "ON", 265, 193);
  DrawBitmapText(canvas, inactive, "/", 299, 193);
  DrawBitmapText(canvas, inactive, "OFF", 312, 193);
  DrawBitmapText(canvas, inactive, "ON", 265, 241);
  DrawBitmapText(canvas, inactive, "/", 299, 241);
  DrawBitmapText(canvas, active, "OFF", 312, 241);
  DrawBitmapText(canvas, big, "YOUR COUNTRY:", 35, 289);
  int end = DrawBitmapText(canvas, big, "NORWAY", 265, 289);
  // The cursor follows the end of the name. The max keeps it at 264 or beyond even if the text had
  // no width.
  Put(canvas, menu, "Cursor", std::max(end, 264), 312);
  Save(canvas, path);
}

// Writes five more screens into `dir`, each on a fresh canvas. The `frame` lambda lays down the
// shared background and, if asked, the panels with all five menu buttons inactive. Each screen
// then overdraws the button that is meant to look selected.
void WriteExtraMockups(const PictureSet& menu, const std::string& dir) {
  const Picture& big = FindPicture(menu, "Font_big");
  const Picture& active = FindPicture(menu, "Font_medium_Active");
  auto frame = [&](Canvas& canvas, bool panels) {
    SetColor(canvas.Cr(), Hex(0x000000));
    cairo_paint(canvas.Cr());
    Put(canvas, menu, "MainMenuBackground", 0, 0);
    if (!panels) return;
    Put(canvas, menu, "UpPanel", 0, 0);
    Put(canvas, menu, "DownPanel", 0, 530);
    const int slotY[] = {115, 175, 238, 300, 362};
    for (int k = 0; k < 5; ++k) Put(canvas, menu, "MainMenuButtons_Inactive", 555, slotY[k], k);
    Put(canvas, menu, "MainMenu_ExitInactive", 555, 424);
  };
  {
    Canvas canvas(800, 600);
    frame(canvas, true);
    // Cell 0 of the active strip is drawn over slot 0 (y 115), replacing its inactive look.
    Put(canvas, menu, "MainMenuButtons_Active", 555, 115, 0);
    Put(canvas, menu, "StartCaption", 30, 190);
    Save(canvas, dir + "/mockup-menu-rest.png");
  }
  {
    Canvas canvas(800, 600);
    frame(canvas, true);
    Put(canvas, menu, "MainMenuButtons_Active", 555, 115, 0);
    Put(canvas, menu, "StartGameBackground", 14, 115);
    const int carX[] = {41, 162, 282, 406};
    for (int i = 0; i < 4; ++i) {
      // Gives "Car1", "Car2_Active", "Car3" and "Car4", so only the second car looks selected.
      std::string name = "Car" + std::to_string(i + 1) + (i == 1 ? "_Active" : "");
      Put(canvas, menu, name, carX[i], 161);
    }
    Save(canvas, dir + "/mockup-car-select.png");
  }
  {
    Canvas canvas(800, 600);
    frame(canvas, true);
    // Cell 2 is drawn at y 238, the third slot, matching the high-scores button.
    Put(canvas, menu, "MainMenuButtons_Active", 555, 238, 2);
    Put(canvas, menu, "HighScoresBackground", 14, 115);
    Put(canvas, menu, "ClearHighScores", 27, 412, 1);
    Put(canvas, menu, "ViewHighScores", 283, 412, 0);
    for (int n = 1; n <= 10; ++n) {
      // Rows start at 126 + 26 = 152 and end at 126 + 260 = 386 for n = 10.
      int y = 126 + 26 * n;
      DrawBitmapText(canvas, active, std::to_string(n), 53, y);
      DrawBitmapText(canvas, active, n == 3 ? "SPEEDY" : "ANONYMOUS", 126, y);
      // Scores fall from (11 - 1) * 200 = 2000 to 200.
      DrawBitmapText(canvas, active, std::to_string((11 - n) * 200), 377, y);
    }
    Save(canvas, dir + "/mockup-high-scores.png");
  }
  {
    // The four help pages are cropped to 530x370 and tiled two by two, which is why the canvas is
    // 1060x740.
    Canvas canvas(1060, 740);
    for (int page = 0; page < 4; ++page) {
      Canvas one(800, 600);
      frame(one, false);
      Put(one, menu, "Help" + std::to_string(page + 1), 14, 115);
      Put(one, menu, "Previous", 36, 428, page == 2 ? 1 : 0);
      Put(one, menu, "Next", 462, 428, 0);
      const int column = page % 2;
      const int row = page / 2;
      // The source is shifted by -14, -115, the spot where the help picture was placed, so that
      // spot lands on the tile's corner. The rectangle then clips the tile. Example: page 3 has
      // column 1 and row 1, so the source sits at (516, 255) and fills x 530..1060, y 370..740.
      cairo_set_source_surface(canvas.Cr(), one.Surface(), -14 + column * 530, -115 + row * 370);
      cairo_rectangle(canvas.Cr(), column * 530, row * 370, 530, 370);
      cairo_fill(canvas.Cr());
    }
    Save(canvas, dir + "/mockup-help-pages.png");
  }
  {
    Canvas canvas(800, 600);
    frame(canvas, false);
    Put(canvas, menu, "EnterYourName", 200, 160);
    int end = DrawBitmapText(canvas, big, "NONAME", 400, 243);
    // As on the options screen, the cursor goes at the pen after the name and never left of 398.
    Put(canvas, menu, "Cursor", std::max(end, 398), 265);
    Save(canvas, dir + "/mockup-name-entry.png");
  }
}

// Composes a race frame from back to front: ground, roadside scenery, obstacles and traffic, side
// panels, the player's car with its gun, the rotated needle, and HUD digits from the menu's small
// font.
void WriteRaceMockup(const PictureSet& menu, const PictureSet& race, const std::string& path) {
  Canvas canvas(800, 600);
  cairo_t* cr = canvas.Cr();
  SetColor(cr, Hex(0x000000));
  cairo_paint(cr);
  const int scroll = 190;
  // Ground tiles are 512 px tall and start at 190 - 512 = -322. Two copies, at -322 and at 190,
  // cover the whole 600 px height.
  for (int y = scroll - 512; y < 600; y += 512) Put(canvas, race, "GroundLeft", 124, y);

  // Centres a sprite's cell between two lane boundaries, numbered 1 to 4. Example: a 52 px cell in
  // lane 3 sits at 392 + (502 - 392 - 52) / 2 = 421.
  auto laneX = [&](int lane, std::string_view name) {
    const int bounds[] = {170, 283, 392, 502, 615};
    const Picture& p = FindPicture(race, name);
    return bounds[lane - 1] + (bounds[lane] - bounds[lane - 1] - p.CellWidth()) / 2.0;
  };
  Put(canvas, race, "SignLeftBlue", 140, 60);
  Put(canvas, race, "WallRight", 630, 250);
  Put(canvas, race, "SignRightRed", 630, 40);
  Put(canvas, race, "Water10", laneX(4, "Water10"), 330, 1);
  Put(canvas, race, "Spike10", laneX(2, "Spike10"), 70);
  Put(canvas, race, "Bonus50", laneX(3, "Bonus50"), 250, 1);
  Put(canvas, race, "Stone05", laneX(4, "Stone05"), 150);
  Put(canvas, race, "Rabbit", laneX(2, "Rabbit"), 190, 2);
  Put(canvas, race, "Crack", laneX(3, "Crack"), 400);
  // The explosion is centred by the width of Wall05 rather than its own, so it lines up as if
  // placed over that sprite.
  Put(canvas, race, "ExplosionSmall", laneX(3, "Wall05"), 140, 2);
  Put(canvas, race, "Car7", laneX(4, "Car7"), 10);
  Put(canvas, race, "Car8_Inv", laneX(2, "Car8_Inv"), 300);

  Put(canvas, race, "LeftPanel", 0, 0);
  Put(canvas, race, "RightPanel", 679, 0);
  Put(canvas, race, "CarSmall", 726, 180);
  Put(canvas, race, "GunSmall", 692, 426);

  const double carX = laneX(3, "Car1"), carY = 469;
  Put(canvas, race, "Car1", carX, carY);
  // Places the gun from fixed sizes: car cell 52 wide and 96 tall, gun 16 wide. That puts it (52 -
  // 16) / 2 = 18 px right of the car and 0.3 * 96 = 28.8 px down.
  const double gunX = carX + (52 - 16) / 2.0, gunY = carY + 0.3 * 96;
  Put(canvas, race, "Gun", gunX, gunY);
  // The muzzle flash sits 5 px left of the gun and 24 px above it.
  Put(canvas, race, "GunFire", gunX - 5, gunY - 24, 0);
  Put(canvas, race, "ExplosionMicro", carX + 26, 172);

  // The needle turns about its pivot (20, 4), which stays on the dial centre.
  const Picture& needle = FindPicture(race, "Pointer");
  // Integer arithmetic: 200.0 / 14 * 10 = 142.86, truncated to 142. The rotation below treats this
  // value as 1/256 of a turn, so 142 gives about 3.49 radians.
  const int angle = static_cast<int>(200.0 / 14 * 10);
  // This surface is created here and destroyed once the needle has been painted.
  cairo_surface_t* s = SurfaceFromImage(needle.image, true);
  cairo_save(cr);
  // The translate comes before the rotate, so the rotation turns about the dial centre. The source
  // offset then moves the pivot onto that point.
  cairo_translate(cr, 736, 537);
  cairo_rotate(cr, angle * 2 * M_PI / 256);
  cairo_set_source_surface(cr, s, -20, -4);
  // Nearest-neighbour sampling keeps the rotated needle's pixels hard-edged.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(s);

  const Picture& small = FindPicture(menu, "Font_small");
  DrawBitmapText(canvas, small, "3", 55, 90);
  DrawBitmapText(canvas, small, "12450", 25, 180);
  // The clock is drawn one character at a time at fixed x positions, so each digit stays in place
  // whatever its advance width.
  const char* clock[] = {"0", "1", ":", "2", "7"};
  const int clockX[] = {35, 50, 65, 75, 90};
  for (int i = 0; i < 5; ++i) DrawBitmapText(canvas, small, clock[i], clockX[i], 270);
  DrawBitmapText(canvas, small, "3", 55, 360);
  DrawBitmapText(canvas, small, "7", 764, 430);
  Save(canvas, path);
}

}  // namespace brakkon::bake

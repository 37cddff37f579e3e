// The options screen: display mode, music and sound toggles and the country field.
#include "screens/options_screen.h"

#include "platform/platform.h"
#include "screens/main_menu.h"
#include "screens/widgets.h"
#include "world/bitmap_text.h"
#include "world/caption_sprite.h"
#include "world/world.h"

namespace brakkon::screens {
namespace {

// The Options entry (slot 2) stays lit, and Esc goes back by it. The four option rows take slots 7
// to 10.
constexpr int kOwnMenuSlot = kOptionsSlot;
constexpr int kDisplaySlot = 7;
constexpr int kMusicSlot = 8;
constexpr int kSoundSlot = 9;
constexpr int kCountrySlot = 10;

// Button rows are 48 px apart from y 140, so the Display slot (7) is at 140 and the Country slot
// (10) is at 284.
constexpr int kRowX = 22;            // px, option buttons
constexpr int kFirstRowY = 140;      // px
constexpr int kRowPitch = 48;        // px
constexpr int kLabelX = 35;          // px
constexpr int kValueX = 265;         // px, first value and the country
constexpr int kCountryY = 289;       // px, country text top
constexpr int kCursorMinX = 264;     // px
constexpr int kCursorY = 312;        // px, just under the country text
constexpr int kCountryRightX = 500;  // px, typing stops once the text ends here less the cursor
constexpr int kBlinkMs = 500;

// Text sits 5 px below its button row: row 1 gives 140 + 5 + 48 = 193.
int RowY(int row) {
  return kFirstRowY + 5 + kRowPitch * row;
}

// Draws `text` in the active medium font when `chosen`, otherwise in the inactive one.
void DrawValue(world::TWorld& world, const char* text, bool chosen, int x, int y) {
  // Switches the font on every call and leaves it switched, so callers must reselect the big font
  // before drawing labels.
  if (chosen) {
    world::UseMediumActiveFont(world);
  } else {
    world::UseMediumFont(world);
  }
  world::DrawText(world, text, x, y);
}

// The chosen word is drawn in the active font: with on true, "ON" at x 265 is lit and "OFF" at x
// 312 is not.
void DrawOnOff(world::TWorld& world, bool on, int y) {
  DrawValue(world, "ON", on, kValueX, y);
  DrawValue(world, "/", false, 299, y);
  DrawValue(world, "OFF", !on, 312, y);
}

// Leaves TextEndX behind the country text (or its label when it is empty), which
// places the cursor and limits typing.
void DrawOptionTexts(world::TWorld& world) {
  const auto& options = world.Records.Options;
  // The labels use the big font.
  world::UseBigFont(world);
  world::DrawText(world, "DISPLAY:", kLabelX, RowY(0));
  world::DrawText(world, "MUSIC:", kLabelX, RowY(1));
  world::DrawText(world, "SOUND:", kLabelX, RowY(2));
  DrawValue(world, "WINDOW", !options.FullScreen, kValueX, RowY(0));
  DrawValue(world, "/", false, 367, RowY(0));
  DrawValue(world, "FULL SCREEN", options.FullScreen, 379, RowY(0));
  DrawOnOff(world, options.Music, RowY(1));
  DrawOnOff(world, options.Sound, RowY(2));
  // The big font is selected again because the DrawValue calls above left a medium font active.
  world::UseBigFont(world);
  world::DrawText(world, "YOUR COUNTRY:", kLabelX, kCountryY);
  // This must stay the last draw: its end is the TextEndX that PlaceCountryCursor and
  // CountryKeyPress read.
  world::DrawText(world, options.Country, kValueX, kCountryY);
}

// The text may end no further right than 500 minus the cursor width; a 10 px cursor gives 490.
int CountryLimitX(const world::TWorld& world) {
  return kCountryRightX - world.Screens.CursorSprite->Width;
}

// Past the limit only spaces can be typed; the cursor then stays where it was.
void PlaceCountryCursor(world::TWorld& world) {
  auto& s = world.Screens;
  if (s.TextEndX > CountryLimitX(world)) return;
  // The cursor follows the text end but never sits left of x 264: an end at 300 puts it at 300,
  // and an end at 200 puts it at 264.
  s.CursorSprite->X = s.TextEndX >= kCursorMinX ? s.TextEndX : kCursorMinX;
}

// Each half of the blink lasts 500 ms of timer intervals; with a 20 ms interval that is 25 ticks.
// The hidden half starts counting in the same tick as the hide.
void BlinkCursor(world::TWorld& world) {
  auto& s = world.Screens;
  const int interval = static_cast<int>(world.MDXTimer.Interval());
  if (s.CursorSprite->Visible) {
    s.CursorBlink -= interval;
    if (s.CursorBlink <= 0) {
      s.CursorSprite->Visible = false;
      s.CursorBlink = kBlinkMs;
    }
  }
  if (!s.CursorSprite->Visible) {
    s.CursorBlink -= interval;
    if (s.CursorBlink <= 0) {
      s.CursorSprite->Visible = true;
      s.CursorBlink = kBlinkMs;
    }
  }
}

// Backspace removes the last character, and a space is always appended. The letter test uses
// TextEndX from the last drawn frame.
void CountryKeyPress(world::TWorld& world, char key) {
  std::string& country = world.Records.Options.Country;
  if (key == platform::vk::kBack) {
    if (!country.empty()) country.pop_back();
    return;
  }
  if (key == ' ') {
    country += ' ';
    return;
  }
  // Only a to z are uppercased; digits and other characters fail the A to Z test and are dropped.
  const char upper = key >= 'a' && key <= 'z' ? static_cast<char>(key - 'a' + 'A') : key;
  if (upper >= 'A' && upper <= 'Z' && world.Screens.TextEndX < CountryLimitX(world))
    country += upper;
}

}  // namespace

void OpenOptions(world::TWorld& world) {
  auto& s = world.Screens;
  s.GameState = world::TGameState::Options;
  // The count is the highest slot in use, with slots 1 to 6 still holding the main menu's buttons.
  s.ButtonCount = kCountrySlot;
  s.ActiveButton = kDisplaySlot;
  s.FirstButton = kDisplaySlot;
  s.LastButton = kCountrySlot;
  s.ScreenCaption->Visible = false;
  world.MDXTimer.SetEnabled(true);
  engine::TSpriteEngine& root = world.MDXSpriteEngine.Engine();
  for (int slot = kDisplaySlot; slot <= kCountrySlot; ++slot) {
    s.Buttons[slot] = new TMenuButton(&root, world, "OptionButton_Active", "OptionButton_Inactive",
                                      0, 0, kRowX, kFirstRowY + kRowPitch * (slot - kDisplaySlot));
  }
  s.OptionsBackgroundSprite =
      new world::TCaptionSprite(&root, world, world.MDXImageList, "OptionsBackground");
  s.OptionsBackgroundSprite->X = 14;
  s.OptionsBackgroundSprite->Y = 115;
  s.OptionsBackgroundSprite->SetZ(2);
  s.CursorSprite = new world::TCaptionSprite(&root, world, world.MDXImageList, "Cursor");
  // The cursor stays hidden with no countdown until StartCountryEdit; it only shows when
  // BlinkCursor runs its hidden half.
  s.CursorBlink = 0;
  s.CursorSprite->Visible = false;
  s.CursorSprite->X = kCursorMinX;
  s.CountryEditing = false;
}

void CloseOptions(world::TWorld& world) {
  auto& s = world.Screens;
  // Frees only slots 7 to 10 plus this screen's two sprites.
  FreeButtons(world, kDisplaySlot, kCountrySlot);
  delete s.OptionsBackgroundSprite;
  s.OptionsBackgroundSprite = nullptr;
  delete s.CursorSprite;
  s.CursorSprite = nullptr;
  s.CountryEditing = false;
  world.MDXTimer.SetEnabled(false);
}

void OptionsTick(world::TWorld& world, const world::TickInput& input) {
  auto& s = world.Screens;
  RefreshButtons(world);
  NavigateVertical(world, input.states, true);
  s.Buttons[kOwnMenuSlot]->Activate();
  const int active = s.ActiveButton;
  // A highlight on any other main-menu slot closes this screen and re-enters the menu without a
  // rebuild.
  if (active != 0 && active != kOwnMenuSlot && (active < kDisplaySlot || active > kCountrySlot)) {
    CloseOptions(world);
    ShowMainMenu(world, false, 0);
  }
  world.BeginFrame(input.lagCount, true);
  // Runs before DrawOptionTexts, so the cursor is placed from the text end of the previous frame.
  if (s.CountryEditing) {
    PlaceCountryCursor(world);
    BlinkCursor(world);
  }
  // Drawn also in the tick that closed the screen, like the other sub-screens.
  DrawOptionTexts(world);
  world.EndFrame();
}

void StartCountryEdit(world::TWorld& world) {
  auto& s = world.Screens;
  // Visible is left false here, so the cursor first appears when the 500 ms hidden half runs out.
  PlaceCountryCursor(world);
  s.CursorSprite->Y = kCursorY;
  s.CursorBlink = kBlinkMs;
  s.CountryEditing = true;
}

void StopCountryEdit(world::TWorld& world) {
  world.Screens.CountryEditing = false;
  // Hides the cursor at once, since BlinkCursor only runs while editing.
  world.Screens.CursorSprite->Visible = false;
}

void OptionsClick(world::TWorld& world) {
  auto& s = world.Screens;
  auto& options = world.Records.Options;
  switch (s.ActiveButton) {
    case kDisplaySlot:
      // The flag is flipped before ApplyDisplayMode is called.
      options.FullScreen = !options.FullScreen;
      world.Services().ApplyDisplayMode();
      PlayPressSound(world);
      break;
    case kMusicSlot: {
      const bool wasOn = options.Music;
      options.Music = !options.Music;
      // Exactly one of stop or start runs per click, because the value flips between the two
      // checks.
      if (wasOn) world.Services().StopMusic();
      if (options.Music) world.Services().StartMusic();
      PlayPressSound(world);
      break;
    }
    case kSoundSlot:
      options.Sound = !options.Sound;
      // Heard only when sound is now on: the toggle's own confirmation.
      PlayPressSound(world);
      break;
    case kCountrySlot:
      // Clicking Country toggles editing; the press sound plays only when editing starts.
      if (s.CountryEditing) {
        StopCountryEdit(world);
      } else {
        StartCountryEdit(world);
        PlayPressSound(world);
      }
      break;
    default:
      break;
  }
  // A click on any other slot ends editing, so typed keys stop reaching the country.
  if (s.ActiveButton != kCountrySlot) StopCountryEdit(world);
  // Esc in OptionsKeyPress puts the highlight here, so its click closes the screen; this slot
  // reaches the switch's default first.
  if (s.ActiveButton == kOwnMenuSlot) {
    CloseOptions(world);
    ShowMainMenu(world, false, 0);
  }
}

void OptionsKeyPress(world::TWorld& world, char key) {
  auto& s = world.Screens;
  // With no keysClick on this state, Return clicks the highlighted button through this handler.
  if (key == platform::vk::kReturn) world.Services().Click();
  // Esc selects this screen's own menu slot, then clicks it, and OptionsClick closes the screen.
  if (key == platform::vk::kEscape) {
    s.ActiveButton = kOwnMenuSlot;
    world.Services().Click();
    return;
  }
  // Typed keys reach the country only while editing with the highlight on Country.
  if (s.ActiveButton == kCountrySlot && s.CountryEditing) CountryKeyPress(world, key);
}

// Neither keysClick nor escSlot is set; Return and Esc are handled in OptionsKeyPress.
const world::StateEntry kOptionsState = {
    .tick = &OptionsTick,
    .click = &OptionsClick,
    .keyPress = &OptionsKeyPress,
};

}  // namespace brakkon::screens

// The scrolling background sprite.
#include "world/scroll_background.h"

#include "world/world.h"

namespace brakkon::world {

TScrollBackground::TScrollBackground(engine::TSprite* parent, TWorld& world,
                                     engine::TDXImageList& images, std::string_view imageName)
    : engine::TBackgroundSprite(parent), world_(world) {
  ResizeMap(1, 1);
  Image = &images.Items().ItemByName(imageName);
  X = 0;
  Y = 0;
  SetZ(1);
  Tiled = true;
}

void TScrollBackground::MoveSelf(int moveAmount) {
  engine::TSprite::MoveSelf(moveAmount);
  // The move amount is not used: the race sets the speed per pass itself.
  Y += world_.Race.ScrollSpeed;
  if (Y > 600) Y -= 512;
}

}  // namespace brakkon::world

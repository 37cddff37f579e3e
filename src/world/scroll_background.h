// The tiled picture behind every screen; scrolls down during the race.
#pragma once

#include <string_view>

#include "engine/picture_collection.h"
#include "engine/sprite.h"

namespace brakkon::world {
class TWorld;
}

namespace brakkon::world {

class TScrollBackground : public engine::TBackgroundSprite {
 public:
  // Starts with `imageName` of `images`.
  TScrollBackground(engine::TSprite* parent, TWorld& world, engine::TDXImageList& images,
                    std::string_view imageName);
  // Moves down by the world's ScrollSpeed per pass, wrapping by 512 px past 600.
  void MoveSelf(int moveAmount) override;

 private:
  TWorld& world_;
};

}  // namespace brakkon::world

// Pictures shown whole: captions, panels, dialogs and the race's head-up parts.
#pragma once

#include <string_view>

#include "engine/picture_collection.h"
#include "engine/sprite.h"

namespace brakkon::world {

class TWorld;

// A picture centred on the display; several patterns play once and stop on the last.
class TCaptionSprite : public engine::TImageSprite {
 public:
  // Shows `imageName` of `images`, at the world's frame rate.
  TCaptionSprite(engine::TSprite* parent, const TWorld& world, engine::TDXImageList& images,
                 std::string_view imageName);
  void MoveSelf(int moveAmount) override;
};

}  // namespace brakkon::world

// The centred caption picture.
#include "world/caption_sprite.h"

#include "world/world.h"

namespace brakkon::world {

TCaptionSprite::TCaptionSprite(engine::TSprite* parent, const TWorld& world,
                               engine::TDXImageList& images, std::string_view imageName)
    : engine::TImageSprite(parent) {
  Image = &images.Items().ItemByName(imageName);
  Width = Image->Width();
  Height = Image->Height();
  // Centres the picture on the surface. An 800-wide surface and a 200-wide picture give X = 300.
  X = world.MDXDraw.SurfaceWidth() / 2.0 - Width / 2.0;
  Y = world.MDXDraw.SurfaceHeight() / 2.0 - Height / 2.0;
  SetZ(3);
  AnimPosition = 0;
  AnimFrames = Image->PatternCount();
  AnimLoop = false;
  // The timer interval in ms, turned into seconds and tripled: an interval of 20 gives 0.06.
  AnimRate = world.MDXTimer.Interval() / 1000.0 * 3;
}

void TCaptionSprite::MoveSelf(int moveAmount) {
  engine::TImageSprite::MoveSelf(moveAmount);
}

}  // namespace brakkon::world
